#pragma once

#include "Lv2Host.h"

#include <lv2/atom/atom.h>

#include <string>
#include <vector>

/** One patch:Set message: a property's URI and the value it carries. */
struct PatchSet
{
    std::string property;
    float value;
};

/** One instance of the host's plug-in with every port connected, driven as a host's audio engine drives
    it: its control port takes patch:Set messages, and what it writes to its notify port is read back after
    each block. Its state goes through the plug-in's state interface, as when a host saves and reopens a
    project. */
class Lv2Instance
{
public:
    explicit Lv2Instance (Lv2Host& host);
    ~Lv2Instance();

    bool isValid() const { return instance != nullptr; }

    void activate();

    /** Sends the value to the plug-in with the next block. */
    void setProperty (const std::string& property, float value);

    /** Runs one block of silence and returns the patch:Set messages the plug-in sent with it. */
    std::vector<PatchSet> runBlock();

    /** The instance's state as a host writes it into a project; empty when the plug-in gave none. */
    std::string saveState();

    /** False when lilv could not read the text as a state. */
    bool restoreState (const std::string& text);

private:
    using AtomBuffer = std::vector<uint64_t>; // 64-bit units keep the atoms aligned

    void connectPorts();
    void writeControlInput();
    std::vector<PatchSet> readNotifications() const;

    Lv2Host& host;
    LilvInstance* instance = nullptr;
    bool isActive = false;

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    AtomBuffer controlInput, notifyOutput;
    std::vector<PatchSet> pending;

    const LV2_URID atomChunk, atomFloat, atomObject, atomUrid, patchSet, patchProperty, patchValue;
};

#pragma once

#include "Lv2MessageThread.h"
#include "Lv2Ports.h"
#include "plugin/PluginProcessor.h"

#include <lv2/ui/ui.h>

#include <array>
#include <memory>

/** The effect's editor in an LV2 host's window. An LV2 UI talks to its plug-in only through the host's
    ports, so the editor edits a processor of its own that holds the parameters and never processes: a
    knob turned in the editor is written to its port through the host, inside begin and end of a gesture
    where the host offers them (so the host can record it), and a port value the host changes is set on
    that processor, which moves the knob. The theme button sets its parameter without telling anyone, as
    in every format; its port is written when the host next gives the editor time, so that the host
    keeps the theme for the next window. */
class Lv2Ui : private juce::AudioProcessorListener
{
public:
    Lv2Ui (LV2UI_Write_Function writeFunction, LV2UI_Controller controller, void* parentWindow,
           const LV2UI_Resize* resize, const LV2UI_Touch* touch);
    ~Lv2Ui() override;

    LV2UI_Widget getWidget() const;

    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);

    /** Gives the editor time: dispatches the framework's messages and writes a changed theme. */
    int idle();

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    juce::RangedAudioParameter& parameter (size_t index) const;
    void write (size_t index, float plainValue);
    void grab (size_t index, bool isGrabbed);

    juce::SharedResourcePointer<Lv2HostDrivenLoop> loop; // first: the editor lives on this thread
    VacilloAudioProcessor parameters;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    const LV2UI_Write_Function writeFunction;
    const LV2UI_Controller controller;
    const LV2UI_Touch* const touch;

    /** While a port value from the host is being set, the change it causes is not written back. */
    bool isSettingHostValue = false;

    /** While the user holds a knob, the host's echoes of earlier values would pull it back. */
    std::array<bool, Lv2Ports::numControls> isGrabbed {};

    /** The theme switch's value as the host last knew it, normalised. */
    float darkModeAtHost = 0.0f;
};

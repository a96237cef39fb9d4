#pragma once

#include "JackClient.h"

#include <array>

/** A JACK client with two outputs, out_1 and out_2, that play the test signal from the moment it
    starts, frame by frame of the server's clock. */
class SignalPlayer
{
public:
    SignalPlayer (const std::string& serverName, const std::string& clientName);

    /** Registers the ports and starts playing; false when the server refused. */
    bool start();

private:
    static int process (jack_nframes_t numFrames, void* self);

    std::array<jack_port_t*, 2> ports {};

public:
    // Last, so that it closes, and its callback stops, before the ports above go.
    JackClient client;
};

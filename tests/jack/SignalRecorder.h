#pragma once

#include "JackClient.h"

#include <array>
#include <atomic>
#include <vector>

/** A JACK client with two inputs, in_1 and in_2, that records what reaches them, with the server's
    frame time of every sample. It waits for sound (any sample not zero) and then records until full. */
class SignalRecorder
{
public:
    SignalRecorder (const std::string& serverName, const std::string& clientName, int capacity);

    /** Registers the ports and starts listening; false when the server refused. */
    bool start();

    bool isFull() const { return count.load (std::memory_order_acquire) == capacity; }

    /** Once full: whether every recorded sample is a finite number. */
    bool isFinite() const;

    /** Once full: the lag, from 0 to maximumLag frames, at which every sample from the given one on
        equals the test signal bit for bit; -1 when there is none. */
    int findLag (int from, int maximumLag) const;

private:
    static int process (jack_nframes_t numFrames, void* self);
    bool matchesAt (int from, int lag) const;

    const int capacity;
    std::vector<jack_nframes_t> frames;
    std::array<std::vector<float>, 2> samples;
    std::atomic<int> count { 0 };
    std::array<jack_port_t*, 2> ports {};

public:
    // Last, so that it closes, and its callback stops, before the buffers above go.
    JackClient client;
};

/*
 * Captures two inputs with the frame time of each sample, then checks the capture against the test
 * signal. The callback writes the buffers and publishes its progress through count; the checks
 * read the buffers whole, so they wait for isFull.
 */
#include "SignalRecorder.h"

#include "TestSignal.h"

#include <cmath>

SignalRecorder::SignalRecorder (const std::string& serverName, const std::string& clientName, int capacityToUse)
    : capacity (capacityToUse),
      frames ((size_t) capacityToUse), samples { std::vector<float> ((size_t) capacityToUse),
                                                 std::vector<float> ((size_t) capacityToUse) },
      client (serverName, clientName)
{
}

bool SignalRecorder::start()
{
    ports = { client.addAudioPort ("in_1", JackPortIsInput), client.addAudioPort ("in_2", JackPortIsInput) };
    return ports[0] != nullptr && ports[1] != nullptr && client.activate (process, this);
}

int SignalRecorder::process (jack_nframes_t numFrames, void* self)
{
    auto& recorder = *static_cast<SignalRecorder*> (self);
    const auto firstFrame = jack_last_frame_time (recorder.client.get());
    const auto* left = static_cast<const float*> (jack_port_get_buffer (recorder.ports[0], numFrames));
    const auto* right = static_cast<const float*> (jack_port_get_buffer (recorder.ports[1], numFrames));
    int n = recorder.count.load (std::memory_order_relaxed);

    for (jack_nframes_t i = 0; i < numFrames && n < recorder.capacity; ++i)
    {
        // Silence is skipped only before the first stored frame; zeros after it are kept, so a
        // later gap shows as a mismatch.
        if (n == 0 && left[i] == 0.0f && right[i] == 0.0f)
            continue;

        recorder.frames[(size_t) n] = firstFrame + i;
        recorder.samples[0][(size_t) n] = left[i];
        recorder.samples[1][(size_t) n] = right[i];
        ++n;
    }

    // Pairs with the acquire load in isFull: whoever sees the full count also sees the samples and
    // frames stored before it.
    recorder.count.store (n, std::memory_order_release);
    return 0;
}

bool SignalRecorder::isFinite() const
{
    for (const auto& channel : samples)
        for (const float sample : channel)
            if (! std::isfinite (sample))
                return false;
    return true;
}

int SignalRecorder::findLag (int from, int maximumLag) const
{
    for (int lag = 0; lag <= maximumLag; ++lag)
        if (matchesAt (from, lag))
            return lag;
    return -1;
}

// A sample stamped 1000 matches at lag 256 when it equals the signal of frame 744. The subtraction
// is unsigned, so it wraps as the frame clock does.
bool SignalRecorder::matchesAt (int from, int lag) const
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = from; i < capacity; ++i)
            if (samples[(size_t) channel][(size_t) i] !=
                testSignal (channel, frames[(size_t) i] - (jack_nframes_t) lag))
                return false;
    return true;
}

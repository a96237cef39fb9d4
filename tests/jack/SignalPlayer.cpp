/*
 * Feeds the test signal into a JACK graph: start registers two output ports and then activates the
 * callback, which fills both from the server's frame clock.
 */
#include "SignalPlayer.h"

#include "TestSignal.h"

SignalPlayer::SignalPlayer (const std::string& serverName, const std::string& clientName)
    : client (serverName, clientName)
{
}

bool SignalPlayer::start()
{
    ports = { client.addAudioPort ("out_1", JackPortIsOutput), client.addAudioPort ("out_2", JackPortIsOutput) };
    return ports[0] != nullptr && ports[1] != nullptr && client.activate (process, this);
}

int SignalPlayer::process (jack_nframes_t numFrames, void* self)
{
    auto& player = *static_cast<SignalPlayer*> (self);
    // Values follow the clock rather than a private counter, so a recorder can recompute them from
    // its own frame times.
    const auto firstFrame = jack_last_frame_time (player.client.get());

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (player.ports[(size_t) channel], numFrames));
        for (jack_nframes_t i = 0; i < numFrames; ++i)
            out[i] = testSignal (channel, firstFrame + i);
    }

    return 0;
}

// Proves that processBlock allocates nothing and takes no lock.

#include "AudioThreadCounter.h"
#include "HostSimulation.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace
{
// The MIDI buffer is built before counting starts, so the counts cover the processBlock call and
// nothing of the setup.
AudioThreadCounts countDuring (VacilloAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    return countOnThisThread ([&] { processor.processBlock (buffer, midi); });
}
} // namespace

TEST (AudioThread, CountingSeesAllocationsAndLocks)
{
    // The volatile pointers keep the compiler from dropping the unused allocations. The new and
    // the malloc make the 2 expected; the delete and the free add nothing.
    const auto counts = countOnThisThread (
        []
        {
            int* volatile object = new int (1);
            delete object;
            void* volatile block = std::malloc (16);
            std::free (block);
            std::mutex mutex;
            const std::lock_guard<std::mutex> guard (mutex);
        });

    EXPECT_EQ (counts.allocations, 2);
    EXPECT_GE (counts.locks, 1);
}

TEST (AudioThread, ProcessBlockNeitherAllocatesNorLocks)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels == 1 ? "mono" : "stereo");
        VacilloAudioProcessor processor;
        auto& parameters = processor.getParameters();
        juce::AudioBuffer<float> buffer (channels, 512);

        prepareAsHost (processor, channels, 44100.0);
        // Work put off until the first block would show up here, so this block is counted on its
        // own, before any parameter moves.
        auto first = countDuring (processor, buffer);
        EXPECT_EQ (first.allocations, 0) << "first block after prepareToPlay";
        EXPECT_EQ (first.locks, 0) << "first block after prepareToPlay";

        prepareAsHost (processor, channels, 96000.0);
        auto afterRateChange = countDuring (processor, buffer);
        EXPECT_EQ (afterRateChange.allocations, 0) << "after a sample-rate change";
        EXPECT_EQ (afterRateChange.locks, 0) << "after a sample-rate change";

        for (int block = 0; block < 400; ++block)
        {
            // Each parameter steps by its own stride, i + 3, through 0 to 1: at block 50 the first
            // is at 150 % 101 = 49, so 0.49. As 101 is prime, each one visits all 101 values. The
            // changes are made outside the counted call.
            for (int i = 0; i < 6; ++i)
                parameters[i]->setValueNotifyingHost ((float) ((block * (i + 3)) % 101) / 100.0f);

            // The sine's phase runs on from block to block, so the input has no jump at block
            // edges.
            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < 512; ++j)
                    buffer.setSample (c, j, std::sin ((float) (block * 512 + j) * 0.01f));

            const auto automated = countDuring (processor, buffer);
            ASSERT_EQ (automated.allocations, 0) << "automated block " << block;
            ASSERT_EQ (automated.locks, 0) << "automated block " << block;
        }
    }
}

// Proves that the LV2 bundle's run allocates nothing and takes no lock, with the host changing control
// ports between blocks: the bundle is loaded from disk by lilv into an executable that counts both.

#include "AudioThreadCounter.h"
#include "Lv2Instance.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (Lv2AudioThread, RunNeitherAllocatesNorLocks)
{
    Lv2Host host (VACILLO_LV2_FOLDER, VACILLO_LV2_URI);
    ASSERT_NE (host.plugin, nullptr);
    Lv2Instance instance (host, 44100.0, 512);
    ASSERT_TRUE (instance.isValid());
    instance.activate();

    const auto first = countOnThisThread ([&] { instance.run(); });
    EXPECT_EQ (first.allocations, 0) << "first block after activate";
    EXPECT_EQ (first.locks, 0) << "first block after activate";

    const auto symbols = host.controlSymbols();

    for (int block = 0; block < 400; ++block)
    {
        // Every control moves, the theme switch included; now and then one is NaN.
        for (size_t k = 0; k < symbols.size(); ++k)
            instance.setControl (symbols[k], block % 37 == 5 ? NAN : (float) ((block * (int) (k + 3)) % 101));

        const auto counts = countOnThisThread ([&] { instance.run(); });
        ASSERT_EQ (counts.allocations, 0) << "block " << block;
        ASSERT_EQ (counts.locks, 0) << "block " << block;
    }
}

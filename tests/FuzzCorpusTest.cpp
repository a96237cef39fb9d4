#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Replays a fuzz target's corpus (its seeds and what fuzzing has found) through the target's own checks,
// which abort on a fault. Built once per target, with VACILLO_FUZZ_CORPUS naming the corpus.
TEST (FuzzCorpus, EveryInputPassesTheTargetsChecks)
{
    const auto files = juce::File (VACILLO_FUZZ_CORPUS).findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (files.size(), 5);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));
        EXPECT_EQ (LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (block.getData()), block.getSize()), 0);
    }
}

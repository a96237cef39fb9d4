#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Replays the state fuzzer's corpus (valid states, every kind of block the loader ignores, and what
// fuzzing has found) through the fuzz target's checks.
TEST (StateCorpus, EveryBlockLoadsOrIsIgnoredAndSavesBackSoundly)
{
    const auto files = juce::File (VACILLO_STATE_CORPUS).findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (files.size(), 10);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));
        EXPECT_EQ (LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (block.getData()), block.getSize()), 0);
    }
}

/*
 * Checks that ContainerLayout::findAudio reports where a container's audio starts and how many
 * bytes it announces, or else refuses the data. The table pairs functions that build a layout in
 * memory with the size to expect, and one parameterised test runs the search over each entry. The
 * builders also record the right start, so the test needs no offsets of its own.
 */
#include "input/ContainerLayout.h"
#include "ContainerFiles.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ContainerFiles;

namespace
{
/** The walk on its own, also over forms of the containers that the library does not read (BW64, sizes left
    open in RF64's ds64 and in CAF), and over layouts it must refuse rather than guess at. */
struct LayoutCase
{
    const char* name;
    std::function<Layout()> make;
    juce::int64 announcedBytes; // ContainerLayout::unknownSize for a size left open; 0 for a refusal
};

// googletest finds this by its name and signature and prints the case's name in its messages.
void PrintTo (const LayoutCase& layoutCase, std::ostream* stream) { *stream << layoutCase.name; }

Layout withoutAudioChunk()
{
    auto layout = makeRiff ("RIFF", false, metadataBefore);
    // The audio chunk's id and size take the 8 bytes before its data, so the cut removes the whole
    // chunk.
    layout.bytes.resize (layout.audioStart - 8);
    return layout;
}

Layout withAChunkPastTheEnd()
{
    auto layout = makeRiff ("RIFF", false, metadataBefore);
    // The size is little-endian, so this sets its lowest byte to 255.
    layout.bytes[40] = 0xff; // the size of the chunk after the format chunk
    return layout;
}

Layout withoutDs64()
{
    auto layout = makeRiff ("RF64", false, {});
    // A size of 0xffffffff just before the audio refers the reader to the ds64 chunk, which this
    // layout lacks.
    std::fill_n (layout.bytes.begin() + (long) layout.audioStart - 4, 4, 0xff);
    return layout;
}

const LayoutCase layoutCases[] = {
    { "Wav", [] { return makeRiff ("RIFF", false, metadataAround); }, audioBytes },
    { "Rifx", [] { return makeRiff ("RIFX", true, metadataAround); }, audioBytes },
    { "Rf64", [] { return makeRf64 ("RF64", metadataAround); }, audioBytes },
    { "Bw64", [] { return makeRf64 ("BW64", metadataAround); }, audioBytes },
    { "Rf64SizeLeftOpen", [] { return makeRf64 ("RF64", recordedAfterMetadata); }, ContainerLayout::unknownSize },
    { "WavSizeLeftOpen", [] { return makeRiff ("RIFF", false, recordedAfterMetadata); }, ContainerLayout::unknownSize },
    { "Wave64", [] { return makeWave64 (metadataAround); }, audioBytes },
    { "Aiff", [] { return makeAiff (false, metadataAround); }, audioBytes },
    { "AiffC", [] { return makeAiff (true, metadataAround); }, audioBytes },
    { "Caf", [] { return makeCaf (metadataAround); }, audioBytes },
    { "CafSizeLeftOpen", [] { return makeCaf (recordedAfterMetadata); }, ContainerLayout::unknownSize },
    { "NoAudioChunk", withoutAudioChunk, 0 },
    { "ChunkPastTheEnd", withAChunkPastTheEnd, 0 },
    { "Rf64WithoutDs64", withoutDs64, 0 },
    { "NotAContainer",
      [] {
          return Layout { Bytes (100, 'f'), 0 };
      },
      0 },
    { "TooShortForAHeader",
      [] {
          // Ten bytes end before the 12 that a RIFF or AIFF header takes.
          return Layout { Bytes (10, 0), 0 };
      },
      0 },
};

} // namespace

class ContainerLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (ContainerLayoutTest, PlacesTheAudioOrRefuses)
{
    const auto layout = GetParam().make();
    // The false keeps the stream from copying the bytes, so layout has to outlive it.
    juce::MemoryInputStream stream (layout.bytes.data(), layout.bytes.size(), false);
    ContainerLayout::Audio audio;
    const auto result = ContainerLayout::findAudio (stream, audio);

    if (GetParam().announcedBytes == 0)
    {
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        return;
    }

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (audio.start, (juce::int64) layout.audioStart);
    EXPECT_EQ (audio.announcedBytes, GetParam().announcedBytes);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P (Layouts, ContainerLayoutTest, ::testing::ValuesIn (layoutCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

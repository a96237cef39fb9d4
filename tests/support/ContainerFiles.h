#pragma once

#include "Bytes.h"

/** Files in the chunked containers written byte by byte, as taggers, recorders and other tools leave them:
    4410 frames of 16-bit stereo at 44.1 kHz, with metadata before or after the audio, chunks of odd sizes
    with their pad byte, sizes a recorder could not go back to fill in. */
namespace ContainerFiles
{
constexpr int frames = 4410;
constexpr int channels = 2;
constexpr int audioBytes = frames * channels * 2;

/** Where a file's audio lies, so that a test can cut it there. */
struct Layout
{
    Bytes bytes;
    size_t audioStart = 0;
};

struct Shape
{
    bool metadataBefore = false;
    bool metadataAfter = false;
    bool sizeLeftOpen = false; // the audio's size as a recorder that cannot go back leaves it
};

const Shape metadataBefore { true, false, false };
const Shape metadataAround { true, true, false };
const Shape recordedAfterMetadata { true, false, true };

/** RIFF or RIFX WAV; without unknown chunks, only what RF64's reader also reads past. */
Layout makeRiff (const char* magic, bool bigEndian, const Shape& shape, bool withUnknownChunks = true);

/** RF64 and BW64: the sizes in a ds64 chunk, all ones where the RIFF sizes would be. */
Layout makeRf64 (const char* magic, const Shape& shape);

Layout makeWave64 (const Shape& shape);
Layout makeAiff (bool compressedType, const Shape& shape);
Layout makeCaf (const Shape& shape);
} // namespace ContainerFiles

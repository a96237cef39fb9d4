/*
 * Builds each damaged or whole input inside the scratch directory and renders it once, expecting
 * either a refusal that names the damage or a WAV of a known length. The helpers return file names
 * so that they nest: one runs a tool or assembles bytes, `edited` writes a changed copy, and a
 * table row joins the two. Edits address bytes at fixed places in each format, so a helper that
 * changes a header's layout moves what the rows hit. Sizes and checksums are mostly put right
 * after an edit, which leaves a single contradiction for the renderer to find. A tool that fails
 * is caught in the test body before anything is rendered.
 */
#include "Bytes.h"
#include "RenderFixture.h"

#include <sndfile.h>

#include <cmath>
#include <functional>

// Inputs made by the tools studios use (sox, flac, oggenc, opusenc) and then damaged, a few bytes at a time,
// where the damage keeps the file's length: a file that carries a way to tell (FLAC's frame numbers and MD5
// signature, Ogg's page numbers and checksums, a container's own chunks) is refused with what was found, and
// never rendered as if whole. Whole files of the same shapes render at the length their own header gives.

namespace
{
/** One input: how it is made, and what the renderer must make of it. */
struct IntegrityCase
{
    const char* name;
    // Called from the test body, since the table is built during static initialization, when no
    // fixture or scratch directory exists yet.
    std::function<juce::String (const RenderFixture&)> make; // the input's file name in the scratch directory
    const char* message;                                     // refused with status 1 and this, or rendered
    // The sign picks the branch in the test. A negative value expects a refusal, while 0 is a real
    // expectation: an empty input that renders to an empty output.
    juce::int64 frames = -1;                                 // ... at this length, with status 0
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IntegrityCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const IntegrityCase& integrityCase, std::ostream* stream) { *stream << integrityCase.name; }

/** The bytes of a file the fixture made, changed by `edit`, as a file of its own. */
juce::String edited (const RenderFixture& fixture, const juce::String& made, const juce::String& name,
                     const std::function<void (Bytes&)>& edit)
{
    auto bytes = readBytesOf (fixture.file (made));
    edit (bytes);
    // EXPECT, because an ASSERT returns without a value and compiles only in a void function. The
    // name is returned even if the write failed.
    EXPECT_TRUE (writeBytesTo (fixture.file (name), bytes));
    return name;
}

// Returns void so that ASSERT_EQ can be used. A failure leaves only this function and its caller
// carries on, which is why the test asks HasFatalFailure() after making the input.
void runTool (const RenderFixture& fixture, const juce::StringArray& commandLine)
{
    const auto run = fixture.tool (commandLine);
    ASSERT_EQ (run.exitCode, 0) << commandLine.joinIntoString (" ") << "\n" << run.output;
}

/** Two seconds of two tones at 44.1 kHz in 16 bits, which sox writes in any of its types and encodings. */
juce::String sox (const RenderFixture& fixture, const juce::String& name, const juce::StringArray& options = {},
                  double seconds = 2.0)
{
    juce::StringArray commandLine { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16" };
    // Options come after the defaults, and sox takes the last one given: "-b 24" overrides "-b
    // 16", and "-r 48000" overrides 44100.
    commandLine.addArray (options);
    commandLine.addArray ({ name, "synth", juce::String (seconds), "sine", "440", "sine", "550", "gain", "-6" });
    runTool (fixture, commandLine);
    return name;
}

// The output name depends only on "--ogg", so a row may call this and then name "made.flac"
// directly. The audio is 2 s at 44100 Hz, which is 88200 frames.
juce::String flac (const RenderFixture& fixture, const juce::StringArray& options = {})
{
    const auto source = sox (fixture, "flac-source.wav");
    juce::StringArray commandLine { "flac", "-s", "-f" };
    commandLine.addArray (options);
    const auto name = options.contains ("--ogg") ? "made.oga" : "made.flac";
    commandLine.addArray ({ "-o", name, source });
    runTool (fixture, commandLine);
    return name;
}

/** Where `flac -a` says each frame of the file starts. */
std::vector<size_t> flacFrameOffsets (const RenderFixture& fixture, const juce::String& name)
{
    // The offsets are indexed by frame: frame 5 occupies the bytes from offsets[5] up to, but not
    // including, offsets[6].
    runTool (fixture, { "flac", "-a", "-s", "-o", "analysis.txt", name });
    std::vector<size_t> offsets;

    // The analysis also lists subframes on indented lines, which the test for "frame=" at the
    // line's start skips. The number is read up to the first character that is not a digit.
    for (const auto& line : juce::StringArray::fromLines (fixture.file ("analysis.txt").loadFileAsString()))
        if (line.startsWith ("frame="))
            offsets.push_back ((size_t) line.fromFirstOccurrenceOf ("offset=", false, false).getLargeIntValue());

    return offsets;
}

/** STREAMINFO follows "fLaC" and its block header; its 36-bit total of frames ends at its 18th byte. */
void editFlacTotal (Bytes& bytes, const std::function<juce::uint64 (juce::uint64)>& change)
{
    // Bytes 18 to 25 are read as one big-endian number. Its upper 28 bits hold the sample rate,
    // channels and bit depth, and its lower 36 the total.
    juce::uint64 field = 0;

    for (size_t i = 18; i < 26; ++i)
        field = field << 8 | bytes[i];

    // The first mask keeps the upper 28 bits as they were. The last one stops a result wider than
    // 36 bits from spilling into the bit depth.
    constexpr juce::uint64 totalBits = ((juce::uint64) 1 << 36) - 1;
    field = (field & ~totalBits) | (change (field & totalBits) & totalBits);

    // Written back from the last byte to the first, the field losing its lowest 8 bits on each
    // pass.
    for (size_t i = 25; i >= 18; --i, field >>= 8)
        bytes[i] = (juce::uint8) field;
}

// Eight seconds give 352800 frames and enough pages to edit in the middle. The serial number is
// fixed because oggenc would otherwise pick a random one, and a row that mixes two streams needs
// them to differ.
juce::String oggVorbis (const RenderFixture& fixture, const juce::String& name = "made.ogg", int serial = 1)
{
    const auto source = sox (fixture, "ogg-source.wav", {}, 8.0);
    runTool (fixture, { "oggenc", "-Q", "--serial", juce::String (serial), "-o", name, source });
    return name;
}

juce::String opus (const RenderFixture& fixture)
{
    // Opus decodes at 48 kHz, so the source is made at that rate and the expected length is simply
    // 8 × 48000 = 384000 frames.
    const auto source = sox (fixture, "opus-source.wav", { "-r", "48000" }, 8.0);
    runTool (fixture, { "opusenc", "--quiet", source, "made.opus" });
    return "made.opus";
}

/** An Ogg file's pages: where each starts, and how long it is. */
struct Page
{
    size_t start, size;
};

std::vector<Page> oggPages (const Bytes& bytes)
{
    std::vector<Page> pages;

    // The walk ends where fewer than 27 bytes are left or no "OggS" follows, so a tag appended to
    // the stream is not taken for a page. It expects whole pages, as the tools write them.
    for (size_t start = 0; start + 27 <= bytes.size() && std::memcmp (&bytes[start], "OggS", 4) == 0;)
    {
        // Byte 26 counts the segments and the table after it gives each one's length. Three
        // segments of 255, 255 and 10 bytes make a page of 27 + 3 + 520 = 550 bytes.
        const size_t numSegments = bytes[start + 26];
        size_t size = 27 + numSegments;

        for (size_t i = 0; i < numSegments; ++i)
            size += bytes[start + 27 + i];

        pages.push_back ({ start, size });
        start += size;
    }

    return pages;
}

// Returns a copy, so the page's bytes outlive an erase or insert in the buffer they came from.
Bytes pageBytes (const Bytes& bytes, const Page& page)
{
    return Bytes (bytes.begin() + (long) page.start, bytes.begin() + (long) (page.start + page.size));
}

/** Ogg's checksum of a page, recomputed after an edit, so that only the edit is wrong. */
void setOggChecksum (Bytes& bytes, const Page& page)
{
    // Ogg defines the checksum over the page with its own four checksum bytes set to zero, so they
    // are cleared before the sum is taken.
    std::memset (&bytes[page.start + 22], 0, 4);
    juce::uint32 crc = 0;

    for (size_t i = page.start; i < page.start + page.size; ++i)
    {
        // A CRC that takes the highest bit first, starts from 0 and has no final inversion. The
        // more common reflected CRC-32 would give another value, and the page would be refused for
        // its checksum instead of for the edit.
        crc ^= (juce::uint32) bytes[i] << 24;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }

    // Stored with the lowest byte first, in bytes 22 to 25 of the page.
    for (size_t i = 0; i < 4; ++i)
        bytes[page.start + 22 + i] = (juce::uint8) (crc >> (8 * i));
}

/** A WAV file of sox's with a chunk put before its audio. */
juce::String wavWithChunkBefore (const RenderFixture& fixture, int bits, const Bytes& extra, const juce::String& name)
{
    const auto made = sox (fixture, "made-" + juce::String (bits) + ".wav", { "-b", juce::String (bits) }, 1.0);
    return edited (fixture, made, name,
                   [&extra] (Bytes& bytes)
                   {
                       // The first "data" in the file is taken as the audio chunk's ID, and the
                       // extra chunk goes right in front of it.
                       const auto data =
                           (size_t) (std::search (bytes.begin(), bytes.end(), "data", "data" + 4) - bytes.begin());
                       bytes.insert (bytes.begin() + (long) data, extra.begin(), extra.end());
                       // The RIFF size leaves out its own 8-byte header: a file grown to 1000
                       // bytes gets 992. It is set after the insertion, so the size is right and
                       // only the inserted chunk lies.
                       const auto riffSize = (juce::uint32) bytes.size() - 8;
                       std::memcpy (&bytes[4], &riffSize, 4);
                   });
}

/** A cue chunk that counts `count` points and holds one. */
Bytes lyingCueChunk (juce::uint32 count)
{
    // A cue point takes 24 bytes. With a count of 2 the chunk claims 4 + 2 × 24 = 52 bytes of
    // content but holds 28, so a reader that follows the count runs 24 bytes into what comes next.
    Bytes body;
    appendNumber (body, count, 4, false);
    append (body, Bytes (24, 1));
    return chunk ("cue ", body);
}

/** An AIFF file of COMM and SSND chunks, and what comes before and after them, in 16-bit stereo. */
Bytes aiff (juce::uint32 announcedFrames, juce::uint32 heldFrames, const Bytes& rate, const Bytes& before = {},
            const Bytes& after = {})
{
    // COMM is 18 bytes: channels, frames, bits per sample and the 10-byte rate. Its frame count is
    // separate from the audio actually written, so a row can make the two disagree.
    Bytes comm;
    appendNumber (comm, 2, 2, true);
    appendNumber (comm, announcedFrames, 4, true);
    appendNumber (comm, 16, 2, true);
    append (comm, rate);

    // SSND starts with two 4-byte fields, the offset and the block size, both 0 here, so the
    // samples follow at once.
    Bytes ssnd (8, 0);

    // Two samples per frame, for stereo. The cast through int16 keeps the two's complement bits of
    // negative samples.
    for (juce::uint32 i = 0; i < heldFrames * 2; ++i)
        appendNumber (ssnd, (juce::uint16) (juce::int16) (8000.0 * std::sin (0.05 * i)), 2, true);

    Bytes body;
    append (body, "AIFF");
    append (body, chunk ("COMM", comm, true));
    append (body, before);
    append (body, chunk ("SSND", ssnd, true));
    append (body, after);

    Bytes file;
    append (file, "FORM");
    // The FORM size counts "AIFF" and all the chunks but not its own 8 bytes, so it is taken from
    // the finished body.
    appendNumber (file, body.size(), 4, true);
    append (file, body);
    return file;
}

/** An 80-bit extended number as AIFF writes a rate: 44100, or the raw bits of NaN, infinity or 0. */
Bytes extended (double value)
{
    Bytes bytes (10, 0);

    if (std::isnan (value) || std::isinf (value))
    {
        // An exponent of all ones marks both special values. The top mantissa byte tells them
        // apart: 0xc0 for NaN, 0x80 for infinity.
        bytes[0] = 0x7f;
        bytes[1] = 0xff;
        bytes[2] = std::isnan (value) ? 0xc0 : 0x80;
        return bytes;
    }

    if (std::fpclassify (value) == FP_ZERO)
        return bytes;

    int exponent = 0;
    // frexp gives a fraction from 0.5 up to 1, so scaling by 2^64 sets the top bit, which this
    // format stores explicitly. This line must run before `exponent` is read. The value has to be
    // positive; a row that needs a negative rate sets the sign itself.
    const auto mantissa = (juce::uint64) std::ldexp (std::frexp (value, &exponent), 64);
    // The fraction is below 1 where the format wants 1 or more, hence the -1. For 44100 frexp
    // gives exponent 16, so the biased one is 15 + 16383 = 0x400e and the mantissa starts with
    // 0xac44.
    const auto biased = (juce::uint16) (exponent - 1 + 16383);
    bytes[0] = (juce::uint8) (biased >> 8);
    bytes[1] = (juce::uint8) biased;

    for (int i = 0; i < 8; ++i)
        bytes[(size_t) (2 + i)] = (juce::uint8) (mantissa >> (56 - 8 * i));

    return bytes;
}

juce::String write (const RenderFixture& fixture, const juce::String& name, const Bytes& bytes)
{
    EXPECT_TRUE (writeBytesTo (fixture.file (name), bytes));
    return name;
}

/** A WAV file of 16-bit stereo: a data chunk of `dataBytes` of audio, and the chunks after it. */
Bytes wav (juce::uint32 rate, size_t dataBytes, const Bytes& after = {})
{
    // PCM, two channels, the rate, bytes per second, 4 bytes per frame, 16 bits. A `dataBytes` of
    // 400 is therefore 100 frames, and a length that is no multiple of 4 would end inside a frame.
    Bytes format;
    appendNumber (format, 1, 2, false);
    appendNumber (format, 2, 2, false);
    appendNumber (format, rate, 4, false);
    appendNumber (format, rate * 4, 4, false);
    appendNumber (format, 4, 2, false);
    appendNumber (format, 16, 2, false);

    Bytes body;
    append (body, "WAVE");
    append (body, chunk ("fmt ", format));
    append (body, chunk ("data", Bytes (dataBytes, 3)));
    append (body, after);

    Bytes file;
    append (file, "RIFF");
    appendNumber (file, body.size(), 4, false);
    append (file, body);
    return file;
}

Bytes listChunk() { return chunk ("LIST", Bytes { 'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 2, 0, 0, 0, 'x', 0 }); }

/** The same audio as a file libsndfile writes, for the types sox does not write (Wave64's and CAF's empty
    audio, AIFF-C in IMA ADPCM). */
juce::String sndfile (const RenderFixture& fixture, const juce::String& name, int format, int frames)
{
    SF_INFO info {};
    info.format = format;
    info.channels = 2;
    info.samplerate = 44100;
    SNDFILE* handle = sf_open (fixture.file (name).getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    EXPECT_NE (handle, nullptr) << sf_strerror (nullptr);
    // Interleaved stereo, so two floats per frame. With 0 frames nothing is written and the file
    // holds only its headers.
    std::vector<float> samples ((size_t) frames * 2);

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * std::sin (0.01f * (float) i);

    // The count is in frames, not samples: 6400 here takes 12800 floats. Closing the handle
    // completes the header with the final length.
    sf_writef_float (handle, samples.data(), frames);
    sf_close (handle);
    return name;
}

/** An Ogg stream whose fourth page comes twice, as a bad copy can leave it. */
void repeatFourthPage (Bytes& bytes)
{
    // Index 3 is the fourth page, so its copy becomes page 5, the number the refusal names. The
    // copy keeps a valid checksum and serial number, which leaves only the repeated page number to
    // give it away.
    const auto page = oggPages (bytes)[3];
    const auto copy = pageBytes (bytes, page);
    bytes.insert (bytes.begin() + (long) (page.start + page.size), copy.begin(), copy.end());
}

/** The ID3v1 tag some programs append to a file: 128 bytes after its end. */
void appendId3v1 (Bytes& bytes)
{
    append (bytes, "TAG");
    append (bytes, Bytes (125, ' '));
}

/** An Ogg stream whose last page gives another length, its checksum made right again. */
void changeLastGranule (Bytes& bytes, const std::function<juce::uint64 (juce::uint64)>& change)
{
    const auto last = oggPages (bytes).back();
    juce::uint64 granule;
    // The granule position, bytes 6 to 13 of the page header, tells how far the stream has got by
    // the end of that page. On the last page it gives the length.
    std::memcpy (&granule, &bytes[last.start + 6], 8);
    granule = change (granule);
    std::memcpy (&bytes[last.start + 6], &granule, 8);
    // Without this the page would fail its checksum, and the renderer would never get to judge the
    // length.
    setOggChecksum (bytes, last);
}

/** Changes the first 8 bytes after `id`'s first appearance, e.g. a CAF's rate in its desc chunk. */
void setAfter (Bytes& bytes, const char* id, size_t offset, const Bytes& value)
{
    // `offset` counts from the first byte of the ID itself, so it includes the ID and the chunk's
    // size: 8 reaches the content of a WAV chunk, 12 that of a CAF chunk, whose size takes 8
    // bytes. `id` must have four characters, and as many bytes as `value` holds are overwritten.
    const auto at = (size_t) (std::search (bytes.begin(), bytes.end(), id, id + 4) - bytes.begin()) + offset;
    std::copy (value.begin(), value.end(), bytes.begin() + (long) at);
}

Bytes littleEndian32 (juce::uint32 value)
{
    Bytes bytes;
    appendNumber (bytes, value, 4, false);
    return bytes;
}

/** An empty stream, as sox finishes one: no frame, no length, the MD5 signature of nothing. */
juce::String emptyFlac (const RenderFixture& fixture)
{
    write (fixture, "empty-source.wav", wav (44100, 0));
    runTool (fixture, { "sox", "empty-source.wav", "empty.flac" });
    return "empty.flac";
}

/** libsndfile's AIFF-C in IMA ADPCM, 100 packets of 64 frames, with COMM counting `packets`. */
juce::String ima4WithPackets (const RenderFixture& fixture, juce::uint32 packets)
{
    // The count decides the outcome. 100 packets match the 6400 frames, and 50, the same count
    // divided by the two channels, is accepted as well. 99 announces 99 × 64 = 6336 frames and 101
    // announces 6464, and both are refused.
    const auto made = sndfile (fixture, "ima4.aifc", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 6400);
    return edited (fixture, made, "ima4-" + juce::String (packets) + ".aifc",
                   [packets] (Bytes& b)
                   {
                       Bytes count;
                       appendNumber (count, packets, 4, true);
                       // Ten bytes from the ID: 4 of ID, 4 of size and 2 of channel count, after
                       // which comes COMM's frame count.
                       setAfter (b, "COMM", 10, count);
                   });
}

Bytes bigEndianDouble (double value)
{
    // Copies the bits unchanged, then stores them highest byte first, as a CAF file keeps its
    // sample rate.
    juce::uint64 bits;
    std::memcpy (&bits, &value, 8);
    Bytes bytes;
    appendNumber (bytes, bits, 8, true);
    return bytes;
}

// Rows with a length expect a render, the others a refusal containing the message. The inner
// lambdas may capture by reference because `edited` calls them before it returns.
const IntegrityCase integrityCases[] = {
    // FLAC, by its frame numbers and its MD5 signature.
    { "FlacWhole", [] (const RenderFixture& f) { return flac (f); }, "", 88200 },
    { "FlacFrameDropped",
      [] (const RenderFixture& f)
      {
          const auto offsets = flacFrameOffsets (f, flac (f));
          // Frame 5 is cut out exactly at its bounds, so every frame left is intact with a valid
          // checksum. The numbers then jump from 4 to 6.
          return edited (f, "made.flac", "dropped.flac",
                         [&] (Bytes& b) { b.erase (b.begin() + (long) offsets[5], b.begin() + (long) offsets[6]); });
      },
      "a frame is missing or repeated there" },
    { "FlacFrameRepeated",
      [] (const RenderFixture& f)
      {
          const auto offsets = flacFrameOffsets (f, flac (f));
          return edited (f, "made.flac", "repeated.flac",
                         [&] (Bytes& b)
                         {
                             // Copied out first, since a vector cannot insert a range of itself.
                             // The frames then run 5, 5, 6.
                             const Bytes frame (b.begin() + (long) offsets[5], b.begin() + (long) offsets[6]);
                             b.insert (b.begin() + (long) offsets[6], frame.begin(), frame.end());
                         });
      },
      "a frame is missing or repeated there" },
    { "FlacTotalHalved",
      [] (const RenderFixture& f)
      {
          // The header now announces 44100 frames while the stream still holds 88200.
          return edited (f, flac (f), "halved.flac",
                         [] (Bytes& b) { editFlacTotal (b, [] (auto total) { return total / 2; }); });
      },
      "the stream holds more" },
    { "FlacSignatureWrong",
      [] (const RenderFixture& f) { return edited (f, flac (f), "signed.flac", [] (Bytes& b) { b[26] ^= 0x01; }); },
      "its audio does not match its MD5 signature" },
    { "FlacUnsignedFrameDropped",
      [] (const RenderFixture& f)
      {
          const auto offsets = flacFrameOffsets (f, flac (f));
          return edited (f, "made.flac", "unsigned.flac",
                         [&] (Bytes& b)
                         {
                             // Bytes 26 to 41 are the MD5 signature. With it blank, the frame
                             // numbers are what can show the gap.
                             std::fill (b.begin() + 26, b.begin() + 42, 0); // no signature, as some encoders leave it
                             b.erase (b.begin() + (long) offsets[5], b.begin() + (long) offsets[6]);
                         });
      },
      "a frame is missing or repeated there" },
    { "OggFlac", [] (const RenderFixture& f) { return flac (f, { "--ogg" }); }, "cannot read this Ogg FLAC file" },
    { "FlacEmpty", [] (const RenderFixture& f) { return emptyFlac (f); }, "", 0 },
    { "FlacEmptyUnsigned",
      [] (const RenderFixture& f)
      {
          // A total of 0 also stands for an unknown length in FLAC. The signature of no audio is
          // what marks the stream as truly empty, so the same file without it is refused.
          return edited (f, emptyFlac (f), "unsigned-empty.flac",
                         [] (Bytes& b) { std::fill (b.begin() + 26, b.begin() + 42, 0); });
      },
      "its header gives no length" },

    // Ogg, page by page.
    { "OggVorbisWhole", [] (const RenderFixture& f) { return oggVorbis (f); }, "", 352800 },
    { "OggVorbisPageRepeated",
      [] (const RenderFixture& f) { return edited (f, oggVorbis (f), "repeated.ogg", repeatFourthPage); },
      "damaged: page 5 is repeated or out of order" },
    { "OpusPageRepeated",
      [] (const RenderFixture& f) { return edited (f, opus (f), "repeated.opus", repeatFourthPage); },
      "damaged: page 5 is repeated or out of order" },
    { "OpusPagesSwapped",
      [] (const RenderFixture& f)
      {
          return edited (f, opus (f), "swapped.opus",
                         [] (Bytes& b)
                         {
                             const auto pages = oggPages (b);
                             // Both pages are copied before the erase. The names follow the
                             // zero-based indexes, so these are the fourth and fifth pages of the
                             // file.
                             auto third = pageBytes (b, pages[3]);
                             auto fourth = pageBytes (b, pages[4]);
                             b.erase (b.begin() + (long) pages[3].start,
                                      b.begin() + (long) (pages[4].start + pages[4].size));
                             fourth.insert (fourth.end(), third.begin(), third.end());
                             // The start of pages[3] still holds after the erase, because nothing
                             // before it moved. Position 4 now has the page numbered one too high,
                             // which is why the refusal speaks of a missing page there.
                             b.insert (b.begin() + (long) pages[3].start, fourth.begin(), fourth.end());
                         });
      },
      "damaged: page 4 follows a missing page" },
    { "OggVorbisChained",
      [] (const RenderFixture& f)
      { return edited (f, oggVorbis (f), "chained.ogg", [] (Bytes& b) { append (b, Bytes (b)); }); },
      "holds 2 chained streams; the renderer reads one" },
    { "OggForeignEndPage",
      [] (const RenderFixture& f)
      {
          const auto other = readBytesOf (f.file (oggVorbis (f, "other.ogg", 7)));
          return edited (f, oggVorbis (f), "foreign.ogg",
                         [&] (Bytes& b)
                         {
                             const auto pages = oggPages (b);
                             // Everything from the middle page on is dropped, and the other
                             // stream's last page closes the file. That page is valid and marked
                             // as an end, so its serial number, 7 against 1, has to give it away.
                             b.resize (pages[pages.size() / 2].start);
                             append (b, pageBytes (other, oggPages (other).back()));
                         });
      },
      "belongs to another stream" },
    { "OggVorbisWithId3v1",
      [] (const RenderFixture& f) { return edited (f, oggVorbis (f), "tagged.ogg", appendId3v1); }, "", 352800 },
    { "OpusWithId3v1", [] (const RenderFixture& f) { return edited (f, opus (f), "tagged.opus", appendId3v1); }, "",
      384000 },
    { "OggImpossibleLength",
      [] (const RenderFixture& f)
      {
          return edited (f, oggVorbis (f), "long.ogg",
                         [] (Bytes& b) { changeLastGranule (b, [] (auto) { return (juce::uint64) 1 << 62; }); });
      },
      "its last page gives an impossible length" },
    { "OggLastPageLonger",
      [] (const RenderFixture& f)
      {
          // 352800 + 44100 gives the 396900 frames in the expected message, one second more than
          // the stream decodes to.
          return edited (f, oggVorbis (f), "longer.ogg",
                         [] (Bytes& b) { changeLastGranule (b, [] (auto granule) { return granule + 44100; }); });
      },
      "cut short or damaged: its last page announces 396900 frames, the decoder reads" },

    // The audio where the container's own chunks put it.
    { "Wav24CueCountsTwoHoldsOne",
      [] (const RenderFixture& f) { return wavWithChunkBefore (f, 24, lyingCueChunk (2), "cue24.wav"); },
      "its header and its audio chunk disagree" },
    { "Wav16CueCountsHundred",
      [] (const RenderFixture& f) { return wavWithChunkBefore (f, 16, lyingCueChunk (100), "cue16.wav"); },
      "its header and its audio chunk disagree" },
    { "AiffMarkerNameLies",
      [] (const RenderFixture& f)
      {
          Bytes mark;
          appendNumber (mark, 1, 2, true); // one marker: its ID, position and a name that claims 40 bytes
          appendNumber (mark, 1, 2, true);
          appendNumber (mark, 0, 4, true);
          // The name claims 40 bytes but only the 4 of "Take" follow, so a reader that believes it
          // runs 36 bytes too far. Both frame counts are 4410, which leaves the marker as the only
          // lie.
          mark.push_back (40);
          append (mark, "Take");
          return write (f, "marked.aiff", aiff (4410, 4410, extended (44100), chunk ("MARK", mark, true)));
      },
      "its header and its audio chunk disagree" },
    { "AiffCommLongerThanSsnd",
      [] (const RenderFixture& f) { return write (f, "long.aiff", aiff (1000, 100, extended (44100))); },
      "cut short: its header announces 1000 frames, the file holds 100" },
    { "AiffCIma4CommLonger",
      [] (const RenderFixture& f)
      {
          const auto made = sndfile (f, "ima4.aifc", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 6400);
          return edited (f, made, "ima4-long.aifc",
                         [] (Bytes& b) {
                             // 65536 packets in big-endian order, where the file holds 100.
                             setAfter (b, "COMM", 10, { 0x00, 0x01, 0x00, 0x00 });
                         });
      },
      "frames, the decoder finds" },
    { "AiffCIma4ByItsPackets", [] (const RenderFixture& f) { return ima4WithPackets (f, 100); }, "", 6400 },
    { "AiffCIma4CountedPerChannel", [] (const RenderFixture& f) { return ima4WithPackets (f, 50); }, "", 6400 },
    { "AiffCIma4PacketMissing", [] (const RenderFixture& f) { return ima4WithPackets (f, 99); },
      "its header and its audio chunk disagree: the header announces 6336 frames, the decoder finds 6400" },
    { "AiffCIma4PacketMore", [] (const RenderFixture& f) { return ima4WithPackets (f, 101); },
      "its header and its audio chunk disagree: the header announces 6464 frames, the decoder finds 6400" },
    { "WavImaAdpcmFactFarShort",
      [] (const RenderFixture& f)
      {
          // The fact chunk's count of frames comes right after its ID and size. The audio is 1.5
          // s, or 66150 frames, far more than the 1000 written here.
          return edited (f, sox (f, "ima.wav", { "-e", "ima-adpcm" }, 1.5), "short-fact.wav",
                         [] (Bytes& b) { setAfter (b, "fact", 8, littleEndian32 (1000)); });
      },
      "its header and its audio chunk disagree: the header announces 1000 frames" },
    { "WavMsAdpcmFactZero",
      [] (const RenderFixture& f)
      {
          return edited (f, sox (f, "ms.wav", { "-e", "ms-adpcm" }, 1.5), "zero-fact.wav",
                         [] (Bytes& b) { setAfter (b, "fact", 8, littleEndian32 (0)); });
      },
      "its header and its audio chunk disagree: the header announces 0 frames" },
    { "WavMsAdpcmByItsFactChunk",
      [] (const RenderFixture& f) {
          // The expected 66150 frames are 1.5 × 44100, the fact chunk's count. The whole blocks
          // the encoder fills may decode to more.
          return sox (f, "ms.wav", { "-e", "ms-adpcm" }, 1.5);
      },
      "", 66150 },
    { "WavImaAdpcmByItsFactChunk",
      [] (const RenderFixture& f) {
          return sox (f, "ima.wav", { "-e", "ima-adpcm" }, 1.5);
      },
      "", 66150 },
    { "WavGsm",
      [] (const RenderFixture& f)
      {
          // 1.52 s at 8000 Hz is 12160 samples, exactly 38 of the 320-sample blocks that GSM uses
          // in WAV, so no padding blurs the length.
          runTool (f, { "sox", "-n", "-r", "8000", "-c", "1", "-e", "gsm-full-rate", "gsm.wav", "synth", "1.52", "sine",
                        "440" });
          return juce::String ("gsm.wav");
      },
      "", 12160 },
    { "WavEmptyThenList", [] (const RenderFixture& f) { return write (f, "empty.wav", wav (44100, 0, listChunk())); },
      "", 0 },
    { "AiffEmptyThenId3",
      [] (const RenderFixture& f)
      { return write (f, "empty.aiff", aiff (0, 0, extended (44100), {}, chunk ("ID3 ", Bytes (70, 0), true))); },
      "", 0 },
    { "Wave64EmptyThenChunk",
      [] (const RenderFixture& f)
      {
          // libsndfile writes an empty Wave64 file; a list chunk goes after its audio, and the file's size
          // (after the file's own GUID) counts it.
          const auto made = sndfile (f, "made.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 0);
          return edited (f, made, "empty.w64",
                         [] (Bytes& b)
                         {
                             append (b, Bytes { 'l', 'i', 's', 't', 0x2f, 0x81, 0xd1, 0x11, 0xac, 0x03, 0x00, 0xa0,
                                                0xc9, 0x0c, 0xe0, 0x1a });
                             // Wave64 counts a chunk's 24-byte header, a 16-byte GUID and this
                             // 8-byte size, in the size itself, unlike WAV.
                             appendNumber (b, 24 + 8, 8, false);
                             append (b, Bytes (8, 0));

                             // Done last, so that the size in bytes 16 to 23 covers the appended
                             // chunk too.
                             for (size_t i = 0; i < 8; ++i)
                                 b[16 + i] = (juce::uint8) ((juce::uint64) b.size() >> (8 * i));
                         });
      },
      "", 0 },
    { "CafEmptyThenChunk",
      [] (const RenderFixture& f)
      {
          const auto made = sndfile (f, "made.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 0);
          return edited (f, made, "empty.caf",
                         [] (Bytes& b)
                         {
                             append (b, "info");
                             // The chunk's size is 8 bytes wide and covers only its content, here
                             // a 4-byte entry count of 0. CAF has no size for the whole file, so
                             // nothing else needs correcting.
                             appendNumber (b, 4, 8, true);
                             appendNumber (b, 0, 4, true);
                         });
      },
      "", 0 },

    // True reasons.
    { "AiffRateNaN", [] (const RenderFixture& f) { return write (f, "nan.aiff", aiff (4410, 4410, extended (NAN))); },
      "its sample rate is not a finite positive number" },
    { "AiffRateInfinite",
      [] (const RenderFixture& f) { return write (f, "inf.aiff", aiff (4410, 4410, extended (INFINITY))); },
      "its sample rate is not a finite positive number" },
    { "AiffRateNegative",
      [] (const RenderFixture& f)
      {
          auto rate = extended (44100);
          // The top bit of the first byte, above the 15 bits of exponent, which makes the rate
          // -44100.
          rate[0] |= 0x80; // the sign
          return write (f, "negative.aiff", aiff (4410, 4410, rate));
      },
      "its sample rate is not a finite positive number" },
    { "AiffRateZero", [] (const RenderFixture& f) { return write (f, "zero.aiff", aiff (4410, 4410, extended (0.0))); },
      "its sample rate is not a finite positive number" },
    { "AiffRateHuge",
      [] (const RenderFixture& f) { return write (f, "huge.aiff", aiff (4410, 4410, extended (1e300))); },
      "its sample rate, 1e+300 Hz, is outside the rates the effect runs at" },
    { "AiffRateJustBelow",
      [] (const RenderFixture& f) { return write (f, "below.aiff", aiff (4410, 4410, extended (999.9))); },
      "its sample rate, 999.9 Hz, is outside the rates the effect runs at" },
    { "CafRateJustBelow",
      [] (const RenderFixture& f)
      {
          const auto made = sndfile (f, "made.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 4410);
          return edited (f, made, "below.caf", [] (Bytes& b) { setAfter (b, "desc", 12, bigEndianDouble (999.99)); });
      },
      "its sample rate, 999.99 Hz, is outside the rates the effect runs at" },
    { "CafRateBelowByAHair",
      [] (const RenderFixture& f)
      {
          const auto made = sndfile (f, "made.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 4410);
          // The message must show all ten digits: rounded to fewer, the rate would read as 1000
          // and the refusal would make no sense.
          return edited (f, made, "hair.caf",
                         [] (Bytes& b) { setAfter (b, "desc", 12, bigEndianDouble (999.9999999)); });
      },
      "its sample rate, 999.9999999 Hz, is outside the rates the effect runs at" },
    { "AiffRateJustAbove",
      [] (const RenderFixture& f) { return write (f, "above.aiff", aiff (4410, 4410, extended (1000000.5))); },
      "its sample rate, 1000000.5 Hz, is outside the rates the effect runs at" },
    { "WavTwoDataChunks",
      [] (const RenderFixture& f) { return write (f, "two.wav", wav (44100, 400, chunk ("data", Bytes (400, 5)))); },
      "audio chunks" },
    { "WavRateNegative",
      [] (const RenderFixture& f) { return write (f, "negative.wav", wav ((juce::uint32) -100, 400)); },
      "its sample rate" },
    { "KernelFileOfNoSize", [] (const RenderFixture&) { return juce::String ("/proc/cpuinfo"); },
      "it is not a regular file of known size" },
};

class RenderIntegrityTest : public RenderFixture, public ::testing::WithParamInterface<IntegrityCase>
{
};
} // namespace

TEST_P (RenderIntegrityTest, RefusedWithWhatWasFoundOrRenderedWhole)
{
    const auto& integrityCase = GetParam();
    const auto input = integrityCase.make (*this);
    // A tool that failed ended only its own helper, and `make` still returned a name. Stopping
    // here reports the tool rather than a misleading render result.
    ASSERT_FALSE (HasFatalFailure());

    const auto run = render ({ "--quiet", input, "out.wav" });

    if (integrityCase.frames < 0)
    {
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (integrityCase.message)) << run.output;
        EXPECT_FALSE (file ("out.wav").exists()) << "a refused input leaves no output";
        return;
    }

    // ASSERT here, since the checks below need the output file to exist.
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto reader = openReader (file ("out.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, integrityCase.frames);
}

// The case name becomes part of the test's name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Inputs, RenderIntegrityTest, ::testing::ValuesIn (integrityCases),
                          [] (const auto& testParam) { return std::string (testParam.param.name); });

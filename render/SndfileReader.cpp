#include "SndfileReader.h"

#include "SndfileLog.h"

namespace
{
constexpr int framesPerRead = 4096;
constexpr size_t logSize = 16384;

const char* const typesRead = "WAV, RF64, Wave64, AIFF, AIFF-C, CAF, FLAC, Ogg Vorbis and Opus";

/** The type a file's first bytes claim, for saying what a file is that the library refused. */
juce::String identifyType (const juce::File& file)
{
    juce::MemoryBlock start;
    juce::FileInputStream stream (file);

    if (stream.openedOk())
        stream.readIntoMemoryBlock (start, 12);

    const auto magic = [&start] (size_t offset, const char* text)
    {
        const auto length = strlen (text);
        return start.getSize() >= offset + length && memcmp (start.begin() + offset, text, length) == 0;
    };

    if (magic (0, "RIFF") && magic (8, "WAVE"))
        return "WAV";
    if (magic (0, "RF64"))
        return "RF64";
    if (magic (0, "riff"))
        return "Wave64";
    if (magic (0, "FORM") && magic (8, "AIFF"))
        return "AIFF";
    if (magic (0, "FORM") && magic (8, "AIFC"))
        return "AIFF-C";
    if (magic (0, "caff"))
        return "CAF";
    if (magic (0, "fLaC"))
        return "FLAC";
    if (magic (0, "OggS"))
        return "Ogg";

    return {};
}

juce::String describeRefusal (const juce::File& file, int error)
{
    if (file.getSize() == 0)
        return "cannot read it as audio: the file is empty";

    const auto type = identifyType (file);

    if (type.isEmpty())
        return juce::String ("cannot read it as audio: it is none of the types read (") + typesRead + ")";

    // The library says "not recognised" both of foreign files and of known ones in an encoding it lacks.
    const juce::String reason =
        error == SF_ERR_UNRECOGNISED_FORMAT ? "its encoding is not supported" : sf_error_number (error);
    return "cannot read this " + type + " file: " + reason;
}

/** The bytes one frame takes in an encoding whose frames are all alike; 0 for block codecs. */
int getBytesPerFrame (const SF_INFO& info)
{
    switch (info.format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return info.channels;
    case SF_FORMAT_PCM_16:
        return 2 * info.channels;
    case SF_FORMAT_PCM_24:
        return 3 * info.channels;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4 * info.channels;
    case SF_FORMAT_DOUBLE:
        return 8 * info.channels;
    default:
        return 0;
    }
}

/** The library's names for the file's type and encoding, e.g. "WAV (Microsoft) 24 bit PCM". */
juce::String describeFormat (int format)
{
    juce::StringArray names;

    for (const auto part : { format & SF_FORMAT_TYPEMASK, format & SF_FORMAT_SUBMASK })
    {
        SF_FORMAT_INFO formatInfo {};
        formatInfo.format = part;

        if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &formatInfo, sizeof (formatInfo)) == 0 &&
            formatInfo.name != nullptr)
            names.add (formatInfo.name);
    }

    return names.joinIntoString (" ");
}
} // namespace

std::unique_ptr<SndfileReader> SndfileReader::open (const juce::File& file, juce::Result& result)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (handle == nullptr)
    {
        result = juce::Result::fail (describeRefusal (file, sf_error (nullptr)));
        return nullptr;
    }

    std::unique_ptr<SndfileReader> reader (new SndfileReader (handle, info, file));
    result = reader->checkLength();
    return result.wasOk() ? std::move (reader) : nullptr;
}

SndfileReader::SndfileReader (SNDFILE* file, const SF_INFO& fileInfo, const juce::File& sourceFile)
    : juce::AudioFormatReader (nullptr, describeFormat (fileInfo.format)), handle (file), info (fileInfo),
      source (sourceFile), interleaved ((size_t) framesPerRead * (size_t) fileInfo.channels)
{
    sampleRate = info.samplerate;
    numChannels = (unsigned int) info.channels;
    lengthInSamples = info.frames;
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

SndfileReader::~SndfileReader() { sf_close (handle); }

juce::Result SndfileReader::checkLength()
{
    // An Ogg stream's length is the position its last page gives; without that page the library knows none.
    if (info.frames == SF_COUNT_MAX)
        return juce::Result::fail ("cut short: the stream ends without its last page, so its length is unknown");

    std::vector<char> log (logSize, 0);
    sf_command (handle, SFC_GET_LOG_INFO, log.data(), (int) log.size() - 1);
    const auto missingBytes = SndfileLog (log.data()).getMissingBytes();

    if (missingBytes > 0)
    {
        if (const auto bytesPerFrame = getBytesPerFrame (info); bytesPerFrame > 0)
            return juce::Result::fail (
                describeShortfall (info.frames + (missingBytes + bytesPerFrame - 1) / bytesPerFrame, info.frames));

        return juce::Result::fail ("cut short: its header announces " + juce::String (missingBytes) +
                                   " more bytes of audio than the file holds, which has " + juce::String (info.frames) +
                                   " frames");
    }

    // A compressed stream's header gives the length the encoder wrote; the decoder shows how much arrived,
    // stopping at a cut or at a damaged frame alike.
    if (info.frames > 0 && readFrames (info.frames - 1, 1) < 1)
        return juce::Result::fail (describeDecoderStop (countFramesDecoded()));

    return juce::Result::ok();
}

juce::int64 SndfileReader::countFramesDecoded() const
{
    // A decoder that failed to seek may not seek again, so the count comes from a reading of its own.
    SF_INFO fresh {};
    auto* counter = sf_open (source.getFullPathName().toRawUTF8(), SFM_READ, &fresh);

    if (counter == nullptr)
        return 0;

    std::vector<float> frames ((size_t) framesPerRead * (size_t) fresh.channels);
    juce::int64 count = 0;

    for (sf_count_t got = framesPerRead; got == framesPerRead; count += got)
        got = juce::jmax ((sf_count_t) 0, sf_readf_float (counter, frames.data(), framesPerRead));

    sf_close (counter);
    return count;
}

int SndfileReader::readFrames (juce::int64 start, int numFrames)
{
    if (start != position && sf_seek (handle, start, SEEK_SET) != start)
    {
        position = -1; // unknown: the next read seeks again
        return 0;
    }

    const auto got = (int) sf_readf_float (handle, interleaved.data(), numFrames);
    position = start + got;
    return got;
}

bool SndfileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples, lengthInSamples);

    for (int done = 0; done < numSamples;)
    {
        const auto wanted = juce::jmin (framesPerRead, numSamples - done);
        const auto got = juce::jmax (0, readFrames (startSampleInFile + done, wanted));

        for (int c = 0; c < numDestChannels; ++c)
            if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                for (int i = 0; i < got; ++i)
                    dest[startOffsetInDestBuffer + done + i] = interleaved[(size_t) (i * info.channels + c)];

        done += got;

        if (got < wanted)
        {
            // The decoder stopped before the announced end: no silence stands in for what is missing.
            problem = source.getFullPathName() + ": " + describeDecoderStop (startSampleInFile + done);
            return false;
        }
    }

    return true;
}

juce::String SndfileReader::describeShortfall (juce::int64 framesAnnounced, juce::int64 framesHeld) const
{
    return "cut short: its header announces " + juce::String (framesAnnounced) + " frames, the file holds " +
           juce::String (framesHeld);
}

juce::String SndfileReader::describeDecoderStop (juce::int64 framesRead) const
{
    return "cut short or damaged: its header announces " + juce::String (info.frames) + " frames, the decoder reads " +
           juce::String (framesRead);
}

#pragma once

#include "InputReader.h"

#include <FLAC/stream_decoder.h>

#include <vector>

/** A native FLAC file, decoded by libFLAC, which checks the stream by what it carries as it decodes: each
    frame's checksum, and, once the last frame is decoded, the MD5 signature of the whole audio against the
    one the encoder wrote into the header (when it wrote one: an encoder that could not leaves zeros). Each
    frame's number must follow the one before, without a gap or a repeat, and the stream must hold the
    frames its header announces, no fewer and no more. Opening checks what can be told without decoding
    it all: a header that gives the length, and a decoder that reaches the last frame. */
class FlacReader : public InputReader
{
public:
    /** Opens the file's stream, unchecked; null, with `result` saying why, if the decoder refuses it. */
    static std::unique_ptr<InputReader> open (std::unique_ptr<InputFile> opened, const juce::File& sourceFile,
                                              juce::Result& result);

    ~FlacReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    FlacReader (std::unique_ptr<InputFile> opened, const juce::File& source, FLAC__StreamDecoder* decoder);

    juce::Result checkWhole() override;

    /** Decodes the next frame into `frame`; false at the stream's end or when it is damaged. */
    bool decodeFrame();
    /** After the announced frames, the stream must end, and its audio match its signature. */
    bool checkEnd();
    juce::int64 countFramesDecodable();
    void noteDamage (const juce::String& reason);

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte[], size_t*, void*);
    static FLAC__StreamDecoderSeekStatus seekTo (const FLAC__StreamDecoder*, FLAC__uint64, void*);
    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64*, void*);
    static FLAC__StreamDecoderLengthStatus getLength (const FLAC__StreamDecoder*, FLAC__uint64*, void*);
    static FLAC__bool isAtEnd (const FLAC__StreamDecoder*, void*);
    static FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame*,
                                                     const FLAC__int32* const[], void*);
    static void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void*);
    static void noteError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*);

    FLAC__StreamDecoder* const decoder;
    bool hasStreamInfo = false;
    juce::int64 announcedFrames = 0;
    bool isSignedEmpty = false; // its signature is the MD5 of no audio at all

    /** The frames of the last frame decoded, interleaved, and the stream's position of the first. */
    std::vector<float> frame;
    juce::int64 frameStart = 0;
    int frameLength = 0;
    juce::int64 nextFrameStart = 0; // where the next frame must start
    FLAC__uint64 lastFrameEnd = 0;  // the stream's byte where the last frame decoded ended
    juce::String damage;            // the first damage the decoder met
    bool isInOrder = true;          // every frame so far decoded in order from the start
    bool endChecked = false;
};

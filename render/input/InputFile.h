#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <limits>
#include <utility>
#include <vector>

/** A file the renderer reads, open for as long as this object lives, read through a large buffer. It
    keeps what the file was when it was opened, so that a later opening can tell whether it still names
    the same file, unchanged. Every failure keeps the system's own reason. */
class InputFile : public juce::InputStream
{
public:
    /** What an open file is on disk: which file, how large and when it last changed. */
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        juce::int64 size = 0;
        juce::int64 modifiedNanoseconds = 0;

        bool operator== (const Stamp& other) const noexcept;
        bool operator!= (const Stamp& other) const noexcept { return ! operator== (other); }
    };

    InputFile() = default;
    ~InputFile() override;

    /** Opens a file for reading, following links. A folder is refused ("Is a directory"); anything else that
        can be read (a pipe, a device, a file of the kernel's that has no size) is opened, and isRegularFile()
        tells a regular file of known size from the rest. */
    juce::Result open (const juce::File& file);

    bool isRegularFile() const noexcept { return regularFile; }
    const Stamp& getStamp() const noexcept { return stamp; }

    /** Reads stop at this position: no more is ever asked of the system. */
    void setReadLimit (juce::int64 limit) noexcept { readLimit = limit; }

    /** Where the first setPosition since the last call asked to go, -1 if none has: after a decoder's seek to
        its first frame, where it takes the audio to start. */
    juce::int64 takeFirstPositionAsked() noexcept { return std::exchange (firstPositionAsked, -1); }

    /** Why the last read failed, in the system's words; empty while none has. */
    const juce::String& getReadFailure() const noexcept { return readFailure; }

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    bool fillBuffer();

    int descriptor = -1;
    bool regularFile = false;
    Stamp stamp;
    juce::int64 position = 0;
    std::vector<char> buffer;
    juce::int64 bufferStart = 0; // the file's position of the buffer's first byte
    size_t bufferFilled = 0;
    size_t readSize = 0; // of the next read: larger while the file is read in order
    juce::int64 readLimit = std::numeric_limits<juce::int64>::max();
    bool reachedEnd = false;
    juce::int64 firstPositionAsked = -1;
    juce::String readFailure;

    JUCE_DECLARE_NON_COPYABLE (InputFile)
};

#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Large reads where the file is read in order: a few hundred system calls for a long file instead of one per
// block. A read elsewhere (a decoder seeking, a walk over chunks) starts small again.
constexpr size_t largestRead = 256 * 1024;
constexpr size_t smallestRead = 16 * 1024;

juce::String describeErrno (int error) { return std::strerror (error); }

juce::int64 getModifiedNanoseconds (const struct stat& info)
{
#if JUCE_MAC
    const auto& time = info.st_mtimespec;
#else
    const auto& time = info.st_mtim;
#endif
    return (juce::int64) time.tv_sec * 1000000000 + (juce::int64) time.tv_nsec;
}
} // namespace

bool InputFile::Stamp::operator== (const Stamp& other) const noexcept
{
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNanoseconds == other.modifiedNanoseconds;
}

InputFile::~InputFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

juce::Result InputFile::open (const juce::File& file)
{
    jassert (descriptor < 0);

    // A pipe with no writer would hold the opening until one came, past any signal to stop: opened without
    // waiting, it reads as empty instead, and a pipe with a writer reads as ever.
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);

    if (descriptor < 0)
        return juce::Result::fail (describeErrno (errno));

    if (::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
        return juce::Result::fail (describeErrno (errno));

    struct stat info;

    if (::fstat (descriptor, &info) != 0)
        return juce::Result::fail (describeErrno (errno));

    if (S_ISDIR (info.st_mode))
        return juce::Result::fail (describeErrno (EISDIR));

    // A file of the kernel's (/proc, /sys) says it is empty and yet gives bytes: it has no size to check
    // anything against, as a pipe has none.
    char first;
    regularFile = S_ISREG (info.st_mode) && (info.st_size > 0 || ::pread (descriptor, &first, 1, 0) == 0);
    stamp = { info.st_dev, info.st_ino, regularFile ? (juce::int64) info.st_size : -1, getModifiedNanoseconds (info) };
    buffer.resize (largestRead);
    return juce::Result::ok();
}

juce::int64 InputFile::getTotalLength() { return stamp.size; }

bool InputFile::isExhausted()
{
    if (regularFile)
        return position >= stamp.size;

    return reachedEnd && position >= bufferStart + (juce::int64) bufferFilled;
}

int InputFile::read (void* destBuffer, int maxBytesToRead)
{
    auto* dest = static_cast<char*> (destBuffer);
    int done = 0;

    while (done < maxBytesToRead)
    {
        const auto bufferEnd = bufferStart + (juce::int64) bufferFilled;

        if (position >= bufferStart && position < bufferEnd)
        {
            const auto count = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), bufferEnd - position);
            std::memcpy (dest + done, buffer.data() + (position - bufferStart), (size_t) count);
            position += count;
            done += count;
        }
        else if (! fillBuffer())
        {
            break;
        }
    }

    return done;
}

bool InputFile::fillBuffer()
{
    if (descriptor < 0 || readFailure.isNotEmpty())
        return false;

    // A regular file is read from wherever the stream stands, up to the size it had when it was opened; a
    // pipe or a device in order, to its end.
    if (regularFile ? position >= stamp.size : (reachedEnd || position != bufferStart + (juce::int64) bufferFilled))
        return false;

    const bool continues = position == bufferStart + (juce::int64) bufferFilled;
    readSize = continues ? juce::jlimit (smallestRead, largestRead, 2 * readSize) : smallestRead;

    for (;;)
    {
        const auto size = (size_t) juce::jmin ((juce::int64) readSize, readLimit - position);

        if (size == 0)
            return false;

        const auto got = regularFile ? ::pread (descriptor, buffer.data(), size, (off_t) position)
                                     : ::read (descriptor, buffer.data(), size);

        // A signal breaks a wait on a pipe or a device, which may be endless; a file's reads only pause.
        if (got < 0 && errno == EINTR && regularFile)
            continue;

        if (got < 0)
        {
            readFailure = describeErrno (errno);
            return false;
        }

        bufferStart = position;
        bufferFilled = (size_t) got;
        reachedEnd = got == 0;
        return got > 0;
    }
}

bool InputFile::setPosition (juce::int64 newPosition)
{
    if (firstPositionAsked < 0)
        firstPositionAsked = newPosition;

    if (newPosition < 0 || (! regularFile && newPosition != position))
        return false;

    position = newPosition;
    return true;
}

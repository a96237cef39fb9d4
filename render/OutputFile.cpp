#include "OutputFile.h"

#include "OutputFileStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Writes reach the system in pieces of this size: a few thousand calls for a long render, not one per block.
constexpr size_t bufferSize = 256 * 1024;

constexpr int attemptsAtATemporaryName = 16;

juce::Result failToWrite (const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail ("cannot write " + file.getFullPathName() + ": " + reason);
}

/** A name beside the target's that no file has yet: "out_temp1a2b3c4d.wav" for "out.wav". */
juce::File makeTemporaryName (const juce::File& target, juce::Random& random)
{
    return target.getSiblingFile (target.getFileNameWithoutExtension() + "_temp" +
                                  juce::String::toHexString (random.nextInt()) + target.getFileExtension());
}
} // namespace

OutputFile::OutputFile (const juce::File& targetFile) : target (targetFile) {}

OutputFile::~OutputFile()
{
    if (descriptor >= 0)
        ::close (descriptor);

    if (temporaryExists)
        ::unlink (temporary.getFullPathName().toRawUTF8());
}

juce::Result OutputFile::checkTarget (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info;

    if (::stat (path.toRawUTF8(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return failToWrite (file, std::strerror (EISDIR));

        if (::access (path.toRawUTF8(), W_OK) != 0)
            return failToWrite (file, std::strerror (errno));
    }
    else if (errno != ENOENT)
    {
        return failToWrite (file, std::strerror (errno));
    }

    // The file is written beside its target and moved into place, in the target's folder.
    if (::access (file.getParentDirectory().getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return failToWrite (file, std::strerror (errno));

    return juce::Result::ok();
}

juce::Result OutputFile::open()
{
    juce::Random random;
    random.setSeedRandomly();

    for (int attempt = 0; attempt < attemptsAtATemporaryName && descriptor < 0; ++attempt)
    {
        temporary = makeTemporaryName (target, random);
        descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (descriptor < 0 && errno != EEXIST)
            break;
    }

    if (descriptor < 0)
    {
        fail();
        return getResult();
    }

    temporaryExists = true;
    takeOverPermissionsOfTarget();
    buffer.resize (bufferSize);
    return getResult();
}

void OutputFile::takeOverPermissionsOfTarget()
{
    struct stat info;

    if (::stat (target.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return;

    // The group only where the user may set it; the permission bits always, set after the group, which
    // may clear some of them.
    if (::fchown (descriptor, (uid_t) -1, info.st_gid) != 0)
        errno = 0;

    if (::fchmod (descriptor, info.st_mode & 0777) != 0)
        fail();
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream() { return std::make_unique<OutputFileStream> (*this); }

juce::Result OutputFile::write (const juce::MemoryBlock& data)
{
    if (open().wasOk())
        writeBytes (data.getData(), data.getSize());

    return close();
}

bool OutputFile::writeBytes (const void* data, size_t numBytes)
{
    if (! isWritable())
        return false;

    const auto* bytes = static_cast<const char*> (data);

    if (buffered + numBytes > buffer.size() && ! flush())
        return false;

    position += (juce::int64) numBytes;

    if (numBytes >= buffer.size())
        return writeToSystem (bytes, numBytes);

    std::memcpy (buffer.data() + buffered, bytes, numBytes);
    buffered += numBytes;
    return true;
}

bool OutputFile::flush()
{
    const auto count = buffered;
    buffered = 0;
    return writeToSystem (buffer.data(), count);
}

bool OutputFile::writeToSystem (const char* bytes, size_t numBytes)
{
    // The system may take part of a write, for instance up to a file-size limit, and refuse the rest.
    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, bytes, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return fail();

        bytes += written;
        numBytes -= (size_t) written;
        systemPosition += written;
    }

    return true;
}

bool OutputFile::seek (juce::int64 newPosition)
{
    // Once a write has failed (the one this seek makes included) the file is lost, and that failure is what
    // close() reports: a writer that goes back to complete its header meets no second one.
    if (! isWritable() || ! flush())
        return true;

    if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
        return fail();

    position = systemPosition = newPosition;
    return true;
}

juce::Result OutputFile::close()
{
    if (descriptor >= 0)
    {
        if (failure.isEmpty())
            flush();

        // A disk may refuse data only as it stores it; fsync reports that, and close what is left.
        if (failure.isEmpty() && ::fsync (descriptor) != 0)
            fail();

        if (::close (descriptor) != 0 && failure.isEmpty())
            fail();

        descriptor = -1;
    }

    return getResult();
}

juce::Result OutputFile::commit()
{
    jassert (descriptor < 0 && temporaryExists);

    if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("cannot replace " + target.getFullPathName() + ": " +
                                   juce::String (std::strerror (errno)));

    temporaryExists = false;
    return juce::Result::ok();
}

bool OutputFile::isWritable()
{
    if (descriptor < 0 && failure.isEmpty())
        failure = "the file is not open";

    return failure.isEmpty();
}

bool OutputFile::fail()
{
    if (failure.isEmpty())
        failure = std::strerror (errno);

    return false;
}

juce::Result OutputFile::getResult() const
{
    return failure.isNotEmpty() ? failToWrite (target, failure) : juce::Result::ok();
}

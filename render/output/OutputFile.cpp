#include "OutputFile.h"

#include "FileIdentity.h"
#include "OutputFileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Writes reach the system in pieces of this size: a few thousand calls for a long render, not one per block.
constexpr size_t bufferSize = 256 * 1024;

constexpr int attemptsAtATemporaryName = 16;

// The longest name a folder holds, as most file systems have it.
constexpr int longestNameBytes = 255;

juce::Result failToWrite (const juce::File& file, const juce::String& reason)
{
    return juce::Result::fail ("cannot write " + file.getFullPathName() + ": " + reason);
}

juce::String describeErrno (int error) { return std::strerror (error); }

/** A name beside the target's that no file has yet: "out_temp1a2b3c4d.wav" for "out.wav", the target's own
    name shortened where the whole would be too long for the folder. */
juce::String makeTemporaryName (const juce::File& target, juce::Random& random)
{
    const auto suffix =
        "_temp" + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8) + target.getFileExtension();
    auto stem = target.getFileNameWithoutExtension();

    while (stem.isNotEmpty() && stem.getNumBytesAsUTF8() + suffix.getNumBytesAsUTF8() > longestNameBytes)
        stem = stem.dropLastCharacters (1);

    return stem + suffix;
}

/** Whether the sticky bit of the target's folder keeps the user from replacing another user's file there. */
bool isGuardedByItsFolder (const struct stat& file, const juce::File& folder)
{
    struct stat info;
    const auto user = ::geteuid();

    return user != 0 && file.st_uid != user && ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0 &&
           (info.st_mode & S_ISVTX) != 0 && info.st_uid != user;
}
} // namespace

OutputFile::OutputFile (const juce::File& targetFile) : target (FileIdentity::followLinks (targetFile)) {}

OutputFile::~OutputFile()
{
    if (descriptor >= 0)
        ::close (descriptor);

    if (temporaryExists)
        ::unlinkat (folder, temporaryName.toRawUTF8(), 0);

    if (folder >= 0)
        ::close (folder);
}

juce::Result OutputFile::checkTarget (const juce::File& path)
{
    const auto file = FileIdentity::followLinks (path);
    const auto folder = file.getParentDirectory();

    if (file.getFileName().getNumBytesAsUTF8() > longestNameBytes)
        return failToWrite (file, describeErrno (ENAMETOOLONG));

    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return failToWrite (file, describeErrno (EISDIR));

        // Replaced by a file of the render, a pipe or a device would be lost: only files are written.
        if (! S_ISREG (info.st_mode))
            return failToWrite (file, "it is not a regular file");

        if (::access (file.getFullPathName().toRawUTF8(), W_OK) != 0)
            return failToWrite (file, describeErrno (errno));

        if (isGuardedByItsFolder (info, folder))
            return failToWrite (file, describeErrno (EPERM) +
                                          juce::String (" (another user's file, in a folder where only its owner "
                                                        "may replace it)"));
    }
    else if (errno != ENOENT)
    {
        return failToWrite (file, describeErrno (errno));
    }

    // The file is written beside its target and moved into place, in the target's folder.
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return failToWrite (file, describeErrno (errno));

    return juce::Result::ok();
}

juce::Result OutputFile::open()
{
    folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder < 0)
    {
        fail();
        return getResult();
    }

    juce::Random random;
    random.setSeedRandomly();

    for (int attempt = 0; attempt < attemptsAtATemporaryName && descriptor < 0; ++attempt)
    {
        temporaryName = makeTemporaryName (target, random);
        descriptor = ::openat (folder, temporaryName.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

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

    if (::fstatat (folder, target.getFileName().toRawUTF8(), &info, 0) != 0 || ! S_ISREG (info.st_mode))
        return;

    // The group only where the user may set it; the permission bits (read, write, execute) always, set after
    // the group, which may clear some of them. A file made by a render is never set-user-ID.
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

    position = newPosition;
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

    if (::renameat (folder, temporaryName.toRawUTF8(), folder, target.getFileName().toRawUTF8()) != 0)
        return juce::Result::fail ("cannot replace " + target.getFullPathName() + ": " + describeErrno (errno));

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
        failure = describeErrno (errno);

    return false;
}

juce::Result OutputFile::getResult() const
{
    return failure.isNotEmpty() ? failToWrite (target, failure) : juce::Result::ok();
}

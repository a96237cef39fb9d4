#include "OutputFile.h"

#include "OutputFileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

OutputFile::OutputFile (const juce::File& targetFile) : target (targetFile), temporary (targetFile) {}

OutputFile::~OutputFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

juce::Result OutputFile::open()
{
    descriptor =
        ::open (temporary.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);

    if (descriptor < 0)
        fail();

    return getResult();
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
        position += written;
    }

    return true;
}

bool OutputFile::seek (juce::int64 newPosition)
{
    if (! isWritable())
        return false;

    if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
        return fail();

    position = newPosition;
    return true;
}

juce::Result OutputFile::close()
{
    if (descriptor >= 0)
    {
        // A disk may refuse data only as it stores it; fsync reports that, and close what is left.
        if (failure.isEmpty() && ::fsync (descriptor) != 0)
            fail();

        if (::close (descriptor) != 0 && failure.isEmpty())
            fail();

        descriptor = -1;
    }

    return getResult();
}

juce::Result OutputFile::commit() const
{
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + target.getFullPathName());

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
        failure = std::generic_category().message (errno);

    return false;
}

juce::Result OutputFile::getResult() const
{
    if (failure.isNotEmpty())
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + failure);

    return juce::Result::ok();
}

#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** A file written under a temporary name beside its target and moved into place only by commit(), so a
    failed render never leaves a partial file nor replaces an existing one. Writes go through a large
    buffer, and every write of it to the system is checked, through to the data reaching the disk and the
    file's closing: the first failure is kept with the system's reason (a full disk, a file-size limit) and
    close() reports it. The temporary file is deleted unless commit() moved it into place, also when its
    folder has been moved meanwhile: the folder is held open. A target that is a link is written where the
    link leads. A file it replaces keeps its permission bits, and its group where the user may set it. */
class OutputFile
{
public:
    explicit OutputFile (const juce::File& target);
    ~OutputFile();

    /** Fails, with the system's reason, when the target cannot be written and moved into place: it is a
        folder or anything but a regular file, a file the user may not write or may not replace, or in a
        folder the user may not write to, or its name is too long. */
    static juce::Result checkTarget (const juce::File& target);

    /** Creates the temporary file. */
    juce::Result open();

    /** A stream onto the open file for a writer, which may own and delete it; what fails there fails here. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Opens, writes all of `data` and closes. */
    juce::Result write (const juce::MemoryBlock& data);

    /** Sends everything to the disk and closes the file. Fails with the first failure of any write, of that
        flush or of the close. */
    juce::Result close();

    /** Replaces the target with the closed temporary file. */
    juce::Result commit();

    const juce::File& getTarget() const noexcept { return target; }

    /** The stream's operations. Once a write has failed, every write fails and seeks do nothing. */
    bool writeBytes (const void* data, size_t numBytes);
    bool seek (juce::int64 newPosition);
    juce::int64 getPosition() const noexcept { return position; }

private:
    /** Writes out what the buffer holds. */
    bool flush();
    bool writeToSystem (const char* bytes, size_t numBytes);
    void takeOverPermissionsOfTarget();

    /** Whether writing may go on: the file is open and nothing has failed yet. */
    bool isWritable();

    /** Keeps the reason of the first failure, from errno. */
    bool fail();
    juce::Result getResult() const;

    juce::File target; // links followed
    int folder = -1;   // the target's folder, in which the temporary file is made, moved and removed
    juce::String temporaryName;
    bool temporaryExists = false;
    int descriptor = -1;
    juce::int64 position = 0; // where the next byte goes, buffered bytes included
    std::vector<char> buffer;
    size_t buffered = 0;
    juce::String failure;
};

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A file written under a temporary name beside its target and moved into place only by commit(), so a
    failed render never leaves a partial file nor replaces an existing one. Every write is checked, through
    to the data reaching the disk and the file's closing: the first failure is kept with the system's
    reason (a full disk, a file-size limit) and close() reports it. The temporary file is deleted unless
    commit() moved it into place. */
class OutputFile
{
public:
    explicit OutputFile (const juce::File& target);
    ~OutputFile();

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
    juce::Result commit() const;

    const juce::File& getTarget() const noexcept { return target; }

    /** The stream's operations. Each write is complete or fails; after a failure, everything fails. */
    bool writeBytes (const void* data, size_t numBytes);
    bool seek (juce::int64 newPosition);
    juce::int64 getPosition() const noexcept { return position; }

private:
    /** Whether writing may go on: the file is open and nothing has failed yet. */
    bool isWritable();

    /** Keeps the reason of the first failure, from errno. */
    bool fail();
    juce::Result getResult() const;

    juce::File target;
    juce::TemporaryFile temporary;
    int descriptor = -1;
    juce::int64 position = 0;
    juce::String failure;
};

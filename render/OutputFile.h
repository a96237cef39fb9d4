#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A file written under a temporary name beside its target and moved into place only by commit(), so a
    failed render never leaves a partial file nor replaces an existing one. The temporary file is deleted
    if commit() is never reached. */
class OutputFile
{
public:
    explicit OutputFile (const juce::File& target);

    /** A stream to the temporary file; null, with `result` describing why, if it cannot be created. */
    std::unique_ptr<juce::FileOutputStream> createStream (juce::Result& result) const;

    /** Writes the whole temporary file at once. */
    juce::Result write (const juce::MemoryBlock& data) const;

    /** Replaces the target with the finished temporary file. */
    juce::Result commit() const;

    const juce::File& getTarget() const noexcept { return target; }

private:
    juce::File target;
    juce::TemporaryFile temporary;
};

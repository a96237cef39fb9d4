#include "OutputFile.h"

OutputFile::OutputFile (const juce::File& targetFile) : target (targetFile), temporary (targetFile) {}

std::unique_ptr<juce::FileOutputStream> OutputFile::createStream (juce::Result& result) const
{
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (stream->failedToOpen())
    {
        result = juce::Result::fail ("cannot write " + target.getFullPathName() + ": " +
                                     stream->getStatus().getErrorMessage());
        return nullptr;
    }

    result = juce::Result::ok();
    return stream;
}

juce::Result OutputFile::write (const juce::MemoryBlock& data) const
{
    auto result = juce::Result::ok();
    const auto stream = createStream (result);

    if (stream == nullptr)
        return result;

    stream->write (data.getData(), data.getSize());
    stream->flush();

    if (stream->getStatus().failed())
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " +
                                   stream->getStatus().getErrorMessage());

    return juce::Result::ok();
}

juce::Result OutputFile::commit() const
{
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + target.getFullPathName());

    return juce::Result::ok();
}

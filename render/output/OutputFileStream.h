#pragma once

#include "OutputFile.h"

/** The stream a format writer writes an OutputFile through. The writer owns and deletes the stream, but the
    file and its record of failures stay with the OutputFile, which is checked after the writer has
    completed the file (its last flush, header rewrite or encoder finish). The OutputFile buffers and checks
    every write it makes to the system. */
class OutputFileStream : public juce::OutputStream
{
public:
    explicit OutputFileStream (OutputFile& fileToWrite) : file (fileToWrite) {}

    void flush() override {}
    bool setPosition (juce::int64 newPosition) override { return file.seek (newPosition); }
    juce::int64 getPosition() override { return file.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return file.writeBytes (data, numBytes); }

private:
    OutputFile& file;
};

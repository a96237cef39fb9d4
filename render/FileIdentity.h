#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** What a path names on disk, whatever its spelling. A file that exists is its device and inode, so that
    links to it, hard links and every spelling of its folder are all the same file. One that does not exist
    yet is its folder with every link and ".." resolved, and its name: what it will be once written. */
class FileIdentity
{
public:
    explicit FileIdentity (const juce::File& file);

    bool operator<(const FileIdentity& other) const noexcept;

private:
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    juce::String resolvedPath; // of a file that does not exist yet
};

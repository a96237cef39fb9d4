#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** What a path names on disk, whatever its spelling. A file that exists is its device and inode, so that
    links to it, hard links and every spelling of its folder are all the same file. One that does not exist
    yet is its folder's device and inode and its name: what it will be once written, however the folder is
    reached (a link, a bind mount). */
class FileIdentity
{
public:
    explicit FileIdentity (const juce::File& file);

    bool operator<(const FileIdentity& other) const noexcept;

    /** The file a path leads to with every link followed, a dangling one too: where writing to the path
        puts the data. */
    static juce::File followLinks (const juce::File& file);

private:
    dev_t device = 0;
    ino_t inode = 0;
    juce::String name;         // in the folder that device and inode name, for a file that does not exist yet
    juce::String resolvedPath; // where even the folder cannot be reached
};

/*
 * Reduces a path to an ordered key: links are followed, then the system is asked for the file,
 * failing that its folder, and the path's text serves last.
 */
#include "FileIdentity.h"

#include <climits>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{
// As many links as the system itself follows in one path.
constexpr int mostLinksFollowed = 40;
} // namespace

FileIdentity::FileIdentity (const juce::File& path)
{
    const auto file = followLinks (path);
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        device = info.st_dev;
        inode = info.st_ino;
        return;
    }

    if (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info) == 0)
    {
        device = info.st_dev;
        inode = info.st_ino;
        name = file.getFileName();
        return;
    }

    resolvedPath = file.getFullPathName();
}

bool FileIdentity::operator<(const FileIdentity& other) const noexcept
{
    // The name keeps a missing file (inode 7, "out.wav") apart from its own folder (inode 7, empty
    // name).
    return std::tie (device, inode, name, resolvedPath) <
           std::tie (other.device, other.inode, other.name, other.resolvedPath);
}

juce::File FileIdentity::followLinks (const juce::File& path)
{
    auto file = path;

    for (int i = 0; i < mostLinksFollowed; ++i)
    {
        char target[PATH_MAX];
        const auto length = ::readlink (file.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);

        // Where the path is no link, or nothing is there, readlink fails and the chain ends.
        if (length < 0)
            return file;

        const auto text = juce::String::fromUTF8 (target, (int) length);
        // A relative target counts from the link's own folder: /a/l pointing to ../b/x gives /b/x.
        file = text.startsWithChar ('/') ? juce::File (text) : file.getParentDirectory().getChildFile (text);
    }

    return file;
}

#include "FileIdentity.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <tuple>

namespace
{
/** The folder's path with every link and ".." resolved by the system, or its own path where it cannot be. */
juce::String resolveFolder (const juce::File& folder)
{
    const std::unique_ptr<char, decltype (&std::free)> resolved (
        realpath (folder.getFullPathName().toRawUTF8(), nullptr), &std::free);
    return resolved != nullptr ? juce::String::fromUTF8 (resolved.get()) : folder.getFullPathName();
}
} // namespace

FileIdentity::FileIdentity (const juce::File& file)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        exists = true;
        device = info.st_dev;
        inode = info.st_ino;
        return;
    }

    resolvedPath = resolveFolder (file.getParentDirectory()) + "/" + file.getFileName();
}

bool FileIdentity::operator<(const FileIdentity& other) const noexcept
{
    return std::tie (exists, device, inode, resolvedPath) <
           std::tie (other.exists, other.device, other.inode, other.resolvedPath);
}

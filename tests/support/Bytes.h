#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <vector>

/** Files written byte by byte in the tests: what a container holds, as another tool or a damaged copy left it. */
using Bytes = std::vector<juce::uint8>;

inline void append (Bytes& bytes, const void* data, size_t size)
{
    const auto* begin = static_cast<const juce::uint8*> (data);
    bytes.insert (bytes.end(), begin, begin + size);
}

inline void append (Bytes& bytes, const char* text) { append (bytes, text, strlen (text)); }

inline void append (Bytes& bytes, const Bytes& more) { append (bytes, more.data(), more.size()); }

inline void appendNumber (Bytes& bytes, juce::uint64 value, int size, bool bigEndian)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back ((juce::uint8) (value >> (8 * (bigEndian ? size - 1 - i : i))));
}

/** A chunk of a 4-byte name and a 4-byte size, with the pad byte an odd size takes. */
inline Bytes chunk (const char* id, const Bytes& body, bool bigEndian, juce::uint64 size)
{
    Bytes bytes;
    append (bytes, id);
    appendNumber (bytes, size, 4, bigEndian);
    append (bytes, body);

    if (body.size() % 2 != 0)
        bytes.push_back (0);

    return bytes;
}

inline Bytes chunk (const char* id, const Bytes& body, bool bigEndian = false)
{
    return chunk (id, body, bigEndian, body.size());
}

inline Bytes readBytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

inline bool writeBytesTo (const juce::File& file, const Bytes& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

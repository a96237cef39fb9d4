#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string_view>

/** Restores a parameter tree from a saved state block: the framework's binary XML wrapper around the tree
    as XML text. A block comes from outside (a project, a preset, a copied instance, a file), so its text
    is screened first (XmlScreen, which says why). Turned away besides: elements nested deeper, elements with
    more attributes and text longer than any save writes, and a non-finite value for a parameter. None of
    these is in a block the plug-in saved.

    The framework's parser is given exactly the span that expat read, as a string built from its first and
    last byte: the framework's own reading of a block passes a byte count where some versions take a count
    of characters, and would read past the block when its text holds multi-byte characters. */
class StateLoader
{
public:
    /** A saved state is a few hundred bytes. The cap keeps the framework's parsing, whose cost grows
        faster than the text for some documents, far below a host's patience. */
    static constexpr int largestTextBytes = 64 * 1024;

    /** Saves nest elements two deep. */
    static constexpr int deepestNesting = 32;

    /** Saves write at most two attributes per element. The framework writes each attribute of a save
        after searching those already written, so thousands on one element would slow every later save. */
    static constexpr int mostAttributesPerElement = 64;

    explicit StateLoader (juce::AudioProcessorValueTreeState& parameterTree);

    /** Replaces the tree's state with the block's, or leaves it untouched and says why not. */
    juce::Result load (const void* data, int sizeInBytes) const;

    /** Reads the block's state for this tree without touching it, or says why it is not one. */
    juce::Result parse (const void* data, int sizeInBytes, juce::ValueTree& state) const;

    /** The XML text of a block as the framework reads it: from byte 8, at most as many bytes as the
        length field gives and the block holds, ending early at a zero byte. Empty when the header is
        not the framework's. */
    static std::string_view textOf (const void* data, int sizeInBytes);

private:
    static void removeText (juce::XmlElement& element);
    juce::Result checkValues (const juce::ValueTree& state) const;

    juce::AudioProcessorValueTreeState& tree;
};

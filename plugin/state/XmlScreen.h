#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

/** Reads XML text that comes from outside with expat, a conforming parser that does not recurse, so that
    the framework's own parser, which recurses per level and trusts its input, only ever sees text that
    passed. Turned away: what is not well-formed XML (broken UTF-8 and repeated attributes included),
    document type and entity declarations, processing instructions other than the leading XML declaration,
    and elements nested deeper or with more attributes than the limits. */
class XmlScreen
{
public:
    struct Limits
    {
        int deepestNesting;
        int mostAttributesPerElement;
    };

    /** Succeeds when the text passes; otherwise says why not. The text is read as UTF-8, whatever its
        declaration says, as the framework reads it. */
    static juce::Result screen (std::string_view text, const Limits& limits);
};

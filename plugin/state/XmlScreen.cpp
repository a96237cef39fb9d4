/*
 * Runs expat over the text purely to judge it: nothing is built from what is read. The handlers
 * share one Screening, reached through expat's user data pointer, which counts the depth and keeps
 * the reason for a refusal. A handler that meets something forbidden records the reason and stops
 * the parser, which makes XML_Parse report an error. The result is then success, that reason, or
 * expat's own error with its position.
 */
#include "XmlScreen.h"

#include <expat.h>

#include <memory>

namespace
{
/** What the expat handlers share while they read one document. */
struct Screening
{
    Screening (XML_Parser parserToStop, const XmlScreen::Limits& limitsToApply)
        : parser (parserToStop), limits (limitsToApply)
    {
    }

    XML_Parser parser;
    const XmlScreen::Limits limits;
    int depth = 0;
    juce::String refusal;

    void refuse (const juce::String& why)
    {
        // The reason has to be kept here: after the stop, expat itself only reports that parsing
        // was aborted.
        refusal = why;
        XML_StopParser (parser, XML_FALSE);
    }
};

Screening& screeningOf (void* userData) { return *static_cast<Screening*> (userData); }

int countAttributes (const XML_Char** attributes)
{
    // Expat passes names and values in turn, with a null at the end: for two attributes, entries 0
    // and 2 are names and entry 4 is the null, so the count is 2.
    int count = 0;

    while (attributes[2 * count] != nullptr)
        ++count;

    return count;
}

void onStartElement (void* userData, const XML_Char*, const XML_Char** attributes)
{
    auto& screening = screeningOf (userData);

    // The root is at depth 1, so a limit of 32 admits 32 levels and refuses the 33rd.
    if (++screening.depth > screening.limits.deepestNesting)
        screening.refuse ("elements nest more than " + juce::String (screening.limits.deepestNesting) + " deep");
    else if (countAttributes (attributes) > screening.limits.mostAttributesPerElement)
        screening.refuse ("an element has more than " + juce::String (screening.limits.mostAttributesPerElement) +
                          " attributes");
}

void onEndElement (void* userData, const XML_Char*) { --screeningOf (userData).depth; }

// Expat reports the leading XML declaration elsewhere: every instruction that arrives here is another one.
void onProcessingInstruction (void* userData, const XML_Char*, const XML_Char*)
{
    screeningOf (userData).refuse ("it holds a processing instruction");
}

// Entity declarations can only stand inside a document type declaration, so this turns both away.
void onDocumentType (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    screeningOf (userData).refuse ("it declares a document type");
}
} // namespace

juce::Result XmlScreen::screen (std::string_view text, const Limits& limits)
{
    // The declared encoding is overridden: the framework reads every text as UTF-8.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                XML_ParserFree);
    if (parser == nullptr)
        return juce::Result::fail ("out of memory");

    Screening screening (parser.get(), limits);
    XML_SetUserData (parser.get(), &screening);
    XML_SetElementHandler (parser.get(), onStartElement, onEndElement);
    XML_SetProcessingInstructionHandler (parser.get(), onProcessingInstruction);
    XML_SetStartDoctypeDeclHandler (parser.get(), onDocumentType);

    // XML_TRUE marks this as the last piece, so text that ends inside an open element is an error
    // too. The length is cast to int, so the caller must bound it beforehand, as StateLoader does.
    if (XML_Parse (parser.get(), text.data(), (int) text.size(), XML_TRUE) == XML_STATUS_OK)
        return juce::Result::ok();

    if (screening.refusal.isNotEmpty())
        return juce::Result::fail (screening.refusal);

    return juce::Result::fail (juce::String (XML_ErrorString (XML_GetErrorCode (parser.get()))) + " at line " +
                               juce::String ((juce::int64) XML_GetCurrentLineNumber (parser.get())) + ", column " +
                               juce::String ((juce::int64) XML_GetCurrentColumnNumber (parser.get())));
}

#include "StateLoader.h"

#include <expat.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
constexpr uint32_t xmlMagicNumber = 0x21324356; // the framework's marker for XML in a memory block
constexpr int headerBytes = 8;

juce::Result notAState (const juce::String& why)
{
    return juce::Result::fail ("not a saved Vacillo state" + (why.isEmpty() ? juce::String() : ": " + why));
}

/** What the expat handlers share while they read one document. */
struct Screening
{
    explicit Screening (XML_Parser parserToStop) : parser (parserToStop) {}

    XML_Parser parser;
    int depth = 0;
    juce::String refusal;

    void refuse (const juce::String& why)
    {
        refusal = why;
        XML_StopParser (parser, XML_FALSE);
    }
};

Screening& screeningOf (void* userData) { return *static_cast<Screening*> (userData); }

int countAttributes (const XML_Char** attributes)
{
    int count = 0;

    while (attributes[2 * count] != nullptr)
        ++count;

    return count;
}

void onStartElement (void* userData, const XML_Char*, const XML_Char** attributes)
{
    auto& screening = screeningOf (userData);

    if (++screening.depth > StateLoader::deepestNesting)
        screening.refuse ("elements nest more than " + juce::String (StateLoader::deepestNesting) + " deep");
    else if (countAttributes (attributes) > StateLoader::mostAttributesPerElement)
        screening.refuse ("an element has more than " + juce::String (StateLoader::mostAttributesPerElement) +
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

StateLoader::StateLoader (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree) {}

juce::Result StateLoader::load (const void* data, int sizeInBytes) const
{
    const auto text = textOf (data, sizeInBytes);

    if (text.empty())
        return notAState ({});

    if (text.size() > (size_t) largestTextBytes)
        return notAState ("its text is longer than " + juce::String (largestTextBytes) + " bytes");

    if (const auto screened = screen (text); screened.failed())
        return screened;

    const auto xml = juce::parseXML (
        juce::String (juce::CharPointer_UTF8 (text.data()), juce::CharPointer_UTF8 (text.data() + text.size())));

    if (xml == nullptr)
        return notAState ({});

    if (! xml->getTagName().equalsIgnoreCase (tree.state.getType().toString()))
        return notAState ("its root element is <" + xml->getTagName() + ">");

    removeText (*xml);
    const auto state = juce::ValueTree::fromXml (*xml);

    if (const auto checked = checkValues (state); checked.failed())
        return checked;

    tree.replaceState (state);
    return juce::Result::ok();
}

std::string_view StateLoader::textOf (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (juce::ByteOrder::littleEndianInt (bytes) != xmlMagicNumber || length <= 0)
        return {};

    const auto* text = bytes + headerBytes;
    return { text, strnlen (text, (size_t) juce::jmin (length, sizeInBytes - headerBytes)) };
}

juce::Result StateLoader::screen (std::string_view text)
{
    // The declared encoding is overridden: the framework reads every block as UTF-8.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                XML_ParserFree);
    if (parser == nullptr)
        return juce::Result::fail ("out of memory");

    Screening screening (parser.get());
    XML_SetUserData (parser.get(), &screening);
    XML_SetElementHandler (parser.get(), onStartElement, onEndElement);
    XML_SetProcessingInstructionHandler (parser.get(), onProcessingInstruction);
    XML_SetStartDoctypeDeclHandler (parser.get(), onDocumentType);

    if (XML_Parse (parser.get(), text.data(), (int) text.size(), XML_TRUE) == XML_STATUS_OK)
        return juce::Result::ok();

    if (screening.refusal.isNotEmpty())
        return notAState (screening.refusal);

    return notAState (juce::String (XML_ErrorString (XML_GetErrorCode (parser.get()))) + " at line " +
                      juce::String ((juce::int64) XML_GetCurrentLineNumber (parser.get())) + ", column " +
                      juce::String ((juce::int64) XML_GetCurrentColumnNumber (parser.get())));
}

/** A value tree has no place for text between elements, and the framework's conversion asserts on it: it is
    dropped, as the tree would drop it. No save writes any. */
void StateLoader::removeText (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeText (*child);
}

/** A value the framework reads as NaN or infinity ("nan", "inf", "1e39") would reach the host, the editor
    and the sound as it is, and no save writes one. */
juce::Result StateLoader::checkValues (const juce::ValueTree& state) const
{
    static const juce::Identifier id ("id"), value ("value");

    for (const auto& child : state)
    {
        const auto parameterID = child.getProperty (id).toString();

        if (tree.getParameter (parameterID) != nullptr && child.hasProperty (value) &&
            ! std::isfinite ((float) child.getProperty (value)))
            return notAState ("parameter '" + parameterID + "' has the value '" + child.getProperty (value).toString() +
                              "'");
    }

    return juce::Result::ok();
}

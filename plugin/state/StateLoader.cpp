#include "StateLoader.h"

#include "XmlScreen.h"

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

} // namespace

StateLoader::StateLoader (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree) {}

juce::Result StateLoader::load (const void* data, int sizeInBytes) const
{
    juce::ValueTree state;
    const auto parsed = parse (data, sizeInBytes, state);

    if (parsed.wasOk())
        tree.replaceState (state);

    return parsed;
}

juce::Result StateLoader::parse (const void* data, int sizeInBytes, juce::ValueTree& state) const
{
    const auto text = textOf (data, sizeInBytes);

    if (text.empty())
        return notAState ({});

    if (text.size() > (size_t) largestTextBytes)
        return notAState ("its text is longer than " + juce::String (largestTextBytes) + " bytes");

    if (const auto screened = XmlScreen::screen (text, { deepestNesting, mostAttributesPerElement }); screened.failed())
        return notAState (screened.getErrorMessage());

    const auto xml = juce::parseXML (
        juce::String (juce::CharPointer_UTF8 (text.data()), juce::CharPointer_UTF8 (text.data() + text.size())));

    if (xml == nullptr)
        return notAState ({});

    if (! xml->getTagName().equalsIgnoreCase (tree.state.getType().toString()))
        return notAState ("its root element is <" + xml->getTagName() + ">");

    removeText (*xml);
    auto parsed = juce::ValueTree::fromXml (*xml);

    if (const auto checked = checkValues (parsed); checked.failed())
        return checked;

    state = std::move (parsed);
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

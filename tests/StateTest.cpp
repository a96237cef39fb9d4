#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
const std::string defaultDocument =
    R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS><PARAM id="dynamics amount" value="40.0"/>)"
    R"(<PARAM id="dynamics speed" value="2.0"/><PARAM id="dynamics stereo" value="50.0"/>)"
    R"(<PARAM id="pitch amount" value="20.0"/><PARAM id="pitch speed" value="2.0"/>)"
    R"(<PARAM id="pitch stereo" value="50.0"/><PARAM id="ui dark mode" value="0.0"/></PARAMETERS>)";

/** A state block as the host stores it: magic, text length, text, zero byte. */
juce::MemoryBlock makeBlock (const std::string& text, int lengthField, uint32_t magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (lengthField);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock makeBlock (const std::string& text) { return makeBlock (text, (int) text.size()); }

std::string savedText (VacilloAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

void load (VacilloAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

float plainValue (VacilloAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.parameterTree.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

/** A document with the given children inside the usual root. */
std::string document (const std::string& children, const std::string& root = "PARAMETERS")
{
    return R"(<?xml version="1.0" encoding="UTF-8"?> <)" + root + ">" + children + "</" + root + ">";
}
} // namespace

TEST (State, FreshInstanceSavesTheDefaultBlock)
{
    VacilloAudioProcessor processor;
    juce::MemoryBlock block;
    block.append ("stale data that must go", 23);

    processor.getStateInformation (block);

    ASSERT_EQ (block.getSize(), 350u);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const uint8_t header[] = { 0x56, 0x43, 0x32, 0x21, 0x55, 0x01, 0x00, 0x00 };
    EXPECT_EQ (std::memcmp (bytes, header, 8), 0);
    EXPECT_EQ (std::string ((const char*) bytes + 8, 341), defaultDocument);
    EXPECT_EQ (bytes[349], 0);
}

TEST (State, SaveAndLoadRestoresEveryValue)
{
    VacilloAudioProcessor source;
    const std::pair<const char*, float> values[] = { { "pitch speed", 13.37f },     { "pitch amount", 71.25f },
                                                     { "pitch stereo", 0.0f },      { "dynamics speed", 0.1f },
                                                     { "dynamics amount", 100.0f }, { "dynamics stereo", 3.5f },
                                                     { "ui dark mode", 1.0f } };
    for (const auto& [id, value] : values)
    {
        auto* parameter = source.parameterTree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::MemoryBlock block;
    source.getStateInformation (block);
    VacilloAudioProcessor restored;
    load (restored, block);

    for (const auto& [id, value] : values)
    {
        EXPECT_EQ (restored.parameterTree.getParameter (id)->getValue(),
                   source.parameterTree.getParameter (id)->getValue())
            << id;
        EXPECT_NEAR (plainValue (restored, id), value, 1e-4f) << id;
    }
    EXPECT_EQ (savedText (restored), savedText (source));
}

TEST (State, IgnoresBlocksItCannotRead)
{
    const std::string changed = document (R"(<PARAM id="pitch amount" value="90.0"/>)");

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };

    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (makeBlock ("").getData(), 8) },
        { "other magic", makeBlock (changed, (int) changed.size(), 0x22324356) },
        { "length zero", makeBlock (changed, 0) },
        { "negative length", makeBlock (changed, -5) },
        { "not XML", makeBlock ("this is not a document") },
        { "XML cut inside an attribute", makeBlock (changed.substr (0, changed.find ("90.0"))) },
        { "other root tag", makeBlock (document (R"(<PARAM id="pitch amount" value="90.0"/>)", "SETTINGS")) },
        { "repeated attribute", makeBlock (document (R"(<PARAM id="pitch amount" value="90.0" value="10.0"/>)")) },
        { "instruction inside the root", makeBlock (document (R"(<?x?>text<PARAM id="pitch amount" value="90.0"/>)")) },
        { "nested deeper than any saved state",
          []
          {
              std::string nested;
              for (int level = 0; level < 40; ++level)
                  nested = "<a>" + nested + "</a>";
              return makeBlock (document (nested));
          }() },
        { "broken UTF-8", makeBlock (document ("<PARAM id=\"pitch amount\xcb\xcb\" value=\"90.0\"/>")) },
        { "UTF-8 cut at the end", makeBlock (document (R"(<PARAM id="pitch amount" value="90.0"/>)") + "\xe2\x82") },
    };

    for (const auto& c : cases)
    {
        VacilloAudioProcessor processor;
        load (processor, c.block);
        EXPECT_EQ (savedText (processor), defaultDocument) << c.name;
    }
}

TEST (State, LengthBeyondTheDataUsesTheTextPresent)
{
    VacilloAudioProcessor processor;
    const std::string text = document (R"(<PARAM id="pitch amount" value="90.0"/>)");

    load (processor, makeBlock (text, (int) text.size() + 1000));

    EXPECT_FLOAT_EQ (plainValue (processor, "pitch amount"), 90.0f);
}

TEST (State, RootTagMatchesIgnoringCaseAndIsKept)
{
    VacilloAudioProcessor processor;
    load (processor, makeBlock (document (R"(<PARAM id="pitch speed" value="5.0"/>)", "parameters")));

    EXPECT_FLOAT_EQ (plainValue (processor, "pitch speed"), 5.0f);
    const auto saved = savedText (processor);
    EXPECT_EQ (saved.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <parameters>", 0), 0u) << saved;
}

TEST (State, MissingChildrenGetDefaultsAndAreAppendedLast)
{
    VacilloAudioProcessor processor;
    auto* amount = processor.parameterTree.getParameter ("pitch amount");
    amount->setValueNotifyingHost (amount->convertTo0to1 (80.0f));

    load (processor, makeBlock (document (R"(<PARAM id="dynamics amount" value="10.0"/>)"
                                          R"(<PARAM id="dynamics speed" value="3.0"/>)"
                                          R"(<PARAM id="dynamics stereo" value="20.0"/>)"
                                          R"(<PARAM id="pitch speed" value="4.0"/>)"
                                          R"(<PARAM id="pitch stereo" value="30.0"/>)"
                                          R"(<PARAM id="ui dark mode" value="1.0"/>)")));

    EXPECT_FLOAT_EQ (plainValue (processor, "pitch amount"), 20.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "dynamics amount"), 10.0f);
    EXPECT_EQ (savedText (processor),
               document (R"(<PARAM id="dynamics amount" value="10.0"/><PARAM id="dynamics speed" value="3.0"/>)"
                         R"(<PARAM id="dynamics stereo" value="20.0"/><PARAM id="pitch speed" value="4.0"/>)"
                         R"(<PARAM id="pitch stereo" value="30.0"/><PARAM id="ui dark mode" value="1.0"/>)"
                         R"(<PARAM id="pitch amount" value="20.0"/>)"));
}

TEST (State, UnknownChildrenAndAttributesSurviveARoundTrip)
{
    VacilloAudioProcessor processor;
    const std::string text =
        document (R"(<PARAM id="dynamics amount" value="40"/><PARAM id="old" value="1.0"/>)"
                  R"(<PARAM id="dynamics speed" value="2.0"/><PARAM id="dynamics stereo" value="50.0"/>)"
                  R"(<PARAM id="pitch amount"/><PARAM id="pitch speed" value="2.0"/>)"
                  R"(<PARAM id="pitch stereo" value="33.333"/><PARAM id="ui dark mode" value="0.0"/>)",
                  R"(PARAMETERS extra="kept")");

    auto* amount = processor.parameterTree.getParameter ("pitch amount");
    amount->setValueNotifyingHost (amount->convertTo0to1 (80.0f));
    load (processor, makeBlock (text));

    // A child without a value resets its parameter; a value between steps is snapped and rewritten.
    EXPECT_FLOAT_EQ (plainValue (processor, "pitch amount"), 20.0f);
    EXPECT_EQ (savedText (processor),
               R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS extra="kept">)"
               R"(<PARAM id="dynamics amount" value="40"/><PARAM id="old" value="1.0"/>)"
               R"(<PARAM id="dynamics speed" value="2.0"/><PARAM id="dynamics stereo" value="50.0"/>)"
               R"(<PARAM id="pitch amount" value="20.0"/><PARAM id="pitch speed" value="2.0"/>)"
               R"(<PARAM id="pitch stereo" value="33.32999801635742"/><PARAM id="ui dark mode" value="0.0"/>)"
               R"(</PARAMETERS>)");
}

/*
 * Checks how the processor writes its parameters into a host's state block and reads them back,
 * byte for byte where the format matters. The helpers build a document as text, wrap it in a block
 * whose header can be made to lie, and hand it to a processor; the tests then read parameter
 * values in plain units or the text of a new save. Refusals are checked twice, first through the
 * loader for its message, then through the processor for its unchanged state. Tests create their
 * own processors, so no values carry over between them.
 */
#include "ProcessorTestHelpers.h"

#include "plugin/PluginProcessor.h"
#include "plugin/state/StateLoader.h"

#include <gtest/gtest.h>

namespace
{
// What a fresh processor saves, and so also the proof that a refused load changed nothing. The
// children stand in alphabetical order of their ids and the numbers carry a decimal point; a new
// default, order or number format breaks the comparison.
const std::string defaultDocument =
    R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS><PARAM id="dynamics amount" value="40.0"/>)"
    R"(<PARAM id="dynamics speed" value="2.0"/><PARAM id="dynamics stereo" value="50.0"/>)"
    R"(<PARAM id="pitch amount" value="20.0"/><PARAM id="pitch speed" value="2.0"/>)"
    R"(<PARAM id="pitch stereo" value="50.0"/><PARAM id="ui dark mode" value="0.0"/></PARAMETERS>)";

/** A state block as the host stores it: magic, text length, text, zero byte. */
juce::MemoryBlock makeBlock (const std::string& text, int lengthField, uint32_t magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    // writeInt puts the low byte first, so 0x21324356 becomes 56 43 32 21, the order the
    // default-block test looks for.
    out.writeInt ((int) magic);
    // The length is the caller's and isn't checked against the text, so a test can claim zero, a
    // negative number or 1000 bytes too many.
    out.writeInt (lengthField);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The honest variant: the length field counts the text's bytes, without the header or the closing
// zero byte.
juce::MemoryBlock makeBlock (const std::string& text) { return makeBlock (text, (int) text.size()); }

/** A block that ends with its text's last byte, as a host may hand it: no zero byte, nothing after it.
    The memory block is exactly that long, so the sanitizers see any read past it. */
juce::MemoryBlock makeUnterminatedBlock (const std::string& text, int lengthField)
{
    const auto terminated = makeBlock (text, lengthField);
    // Copies all but the last byte, which is the zero byte makeBlock added. The length field stays
    // as given.
    return { terminated.getData(), terminated.getSize() - 1 };
}

std::string savedText (VacilloAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Skips the 8 header bytes and leaves out the closing zero byte, 9 bytes in all: a 350-byte
    // block gives 341 characters. The block must hold at least 9 bytes, or the unsigned
    // subtraction wraps.
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

void load (VacilloAudioProcessor& processor, const juce::MemoryBlock& block)
{
    // Takes the host's route, which returns nothing. Tests that need the reason for a refusal call
    // StateLoader directly.
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

float plainValue (VacilloAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.parameterTree.getParameter (id);
    // getValue is normalised to 0 to 1, so it is converted back to the units the document uses.
    // The id must name an existing parameter, because the pointer is used unchecked.
    return parameter->convertFrom0to1 (parameter->getValue());
}

/** A document with the given children inside the usual root; `root` may carry attributes after its tag. */
std::string document (const std::string& children, const std::string& root = "PARAMETERS")
{
    // The closing tag must not repeat the attributes: a root of PARAMETERS extra="kept" closes
    // with </PARAMETERS>. Without a space, find returns npos and substr keeps the whole name.
    const auto tag = root.substr (0, root.find (' '));
    // The space after the declaration matches what a save writes, so the result can be compared
    // directly with savedText.
    return R"(<?xml version="1.0" encoding="UTF-8"?> <)" + root + ">" + children + "</" + tag + ">";
}

/** `levels` elements nested in one another, each opened with `opening` and closed with "</a>". */
std::string nested (int levels, const std::string& opening)
{
    std::string text;
    // Wraps from the inside out: two levels of "<a>" give <a><a></a></a>. The document's root adds
    // one more level, so 31 levels here make 32 in all and 32 make 33.
    for (int level = 0; level < levels; ++level)
        text = opening + text + "</a>";
    return text;
}

/** The child that sets "pitch amount" to 90, with extra attributes up to `count` in all. */
std::string withAttributes (int count)
{
    std::string child = R"(<PARAM id="pitch amount" value="90.0")";
    // Starts at 2 because id and value already count. For 64 it adds a2 to a63, which is 62 more.
    // The numbered names keep the attributes distinct, so the duplicate check can't refuse the
    // document first.
    for (int i = 2; i < count; ++i)
        child += " a" + std::to_string (i) + "=\"\"";
    return child + "/>";
}

/** A document that sets "pitch amount" to 90, padded with a comment to exactly `bytes` bytes. */
std::string paddedDocument (int bytes)
{
    // Measures the document with an empty comment; the missing bytes are then filled with spaces
    // inside that comment. The requested size must not be smaller than this one, or the unsigned
    // subtraction wraps.
    const auto unpadded = document (R"(<PARAM id="pitch amount" value="90.0"/><!---->)");
    return document (R"(<PARAM id="pitch amount" value="90.0"/><!--)" +
                     std::string ((size_t) bytes - unpadded.size(), ' ') + "-->");
}
} // namespace

TEST (State, FreshInstanceSavesTheDefaultBlock)
{
    VacilloAudioProcessor processor;
    juce::MemoryBlock block;
    // Fills the block beforehand, so a save that appends instead of replacing gives a wrong size
    // and header.
    block.append ("stale data that must go", 23);

    processor.getStateInformation (block);

    // 8 header bytes, 341 bytes of text and the zero byte.
    ASSERT_EQ (block.getSize(), 350u);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // The magic number, then the text length, both low byte first: 0x55 0x01 is 0x0155, or 341.
    const uint8_t header[] = { 0x56, 0x43, 0x32, 0x21, 0x55, 0x01, 0x00, 0x00 };
    EXPECT_EQ (std::memcmp (bytes, header, 8), 0);
    EXPECT_EQ (std::string ((const char*) bytes + 8, 341), defaultDocument);
    EXPECT_EQ (bytes[349], 0);
}

TEST (State, SaveAndLoadRestoresEveryValue)
{
    VacilloAudioProcessor source;
    // Each value differs from its default, so a load that does nothing can't pass.
    const std::pair<const char*, float> values[] = { { "pitch speed", 13.37f },     { "pitch amount", 71.25f },
                                                     { "pitch stereo", 0.0f },      { "dynamics speed", 0.1f },
                                                     { "dynamics amount", 100.0f }, { "dynamics stereo", 3.5f },
                                                     { "ui dark mode", 1.0f } };
    for (const auto& [id, value] : values)
        setPlain (source, id, value);

    juce::MemoryBlock block;
    source.getStateInformation (block);
    VacilloAudioProcessor restored;
    load (restored, block);

    for (const auto& [id, value] : values)
    {
        // The normalised values must match exactly. The plain value below gets a small tolerance,
        // because it has been converted to 0 to 1 and back.
        EXPECT_EQ (restored.parameterTree.getParameter (id)->getValue(),
                   source.parameterTree.getParameter (id)->getValue())
            << id;
        EXPECT_NEAR (plainValue (restored, id), value, 1e-4f) << id;
    }
    // Saving the restored instance must give the same text, so repeated saves and loads don't
    // drift.
    EXPECT_EQ (savedText (restored), savedText (source));
}

TEST (State, RefusesBlocksNoSaveHoldsAndSaysWhy)
{
    const std::string amount = R"(<PARAM id="pitch amount" value="90.0"/>)";
    // Moves "pitch amount" from its default of 20 to 90, so a block that is refused too late would
    // show in the next save.
    const std::string changed = document (amount);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        const char* reason; // a part of the loader's message
    };

    // The limits are tried one step beyond what the acceptance test below allows: 33 levels with
    // the root, 65 attributes, one byte over the largest text. The cases with "/>" inside
    // attributes or text would mislead a depth count that takes those characters for the end of an
    // element. 1e39 is a finite number in the text but exceeds the largest float, about 3.4e38. In
    // the UTF-8 cases, a lead byte lacks its continuation byte, or a three-byte character stops
    // after two.
    const Case cases[] = {
        { "empty", {}, "not a saved Vacillo state" },
        { "eight bytes", juce::MemoryBlock (makeBlock ("").getData(), 8), "not a saved Vacillo state" },
        { "other magic", makeBlock (changed, (int) changed.size(), 0x22324356), "not a saved Vacillo state" },
        { "length zero", makeBlock (changed, 0), "not a saved Vacillo state" },
        { "negative length", makeBlock (changed, -5), "not a saved Vacillo state" },
        { "not XML", makeBlock ("this is not a document"), "syntax error" },
        { "XML cut inside an attribute", makeBlock (changed.substr (0, changed.find ("90.0"))), "unclosed token" },
        { "other root tag", makeBlock (document (amount, "SETTINGS")), "its root element is <SETTINGS>" },
        { "repeated attribute", makeBlock (document (R"(<PARAM id="pitch amount" value="90.0" value="10.0"/>)")),
          "duplicate attribute" },
        { "document type",
          makeBlock (R"(<?xml version="1.0"?><!DOCTYPE PARAMETERS><PARAMETERS>)" + amount + "</PARAMETERS>"),
          "document type" },
        { "entity declarations",
          makeBlock (R"(<?xml version="1.0"?><!DOCTYPE PARAMETERS [<!ENTITY a "90.0"><!ENTITY b "&a;&a;">]>)"
                     R"(<PARAMETERS><PARAM id="pitch amount" value="&a;"/></PARAMETERS>)"),
          "document type" },
        { "instruction inside the root", makeBlock (document ("<?x?>text" + amount)), "processing instruction" },
        { "instruction before the root",
          makeBlock (R"(<?xml version="1.0"?><?x?><PARAMETERS>)" + amount + "</PARAMETERS>"),
          "processing instruction" },
        { "nested deeper than any save", makeBlock (document (nested (32, "<a>"))), "nest more than 32 deep" },
        { "nested behind \"/>\" in attributes", makeBlock (document (nested (40, R"(<a b="/>/>">)"))),
          "nest more than 32 deep" },
        { "nested behind \"/>\" in text", makeBlock (document (nested (40, "<a>/>/>"))), "nest more than 32 deep" },
        { "more attributes than any save", makeBlock (document (withAttributes (65))),
          "an element has more than 64 attributes" },
        { "value nan", makeBlock (document (R"(<PARAM id="pitch amount" value="nan"/>)")),
          "parameter 'pitch amount' has the value 'nan'" },
        { "value inf", makeBlock (document (R"(<PARAM id="dynamics speed" value="inf"/>)")), "has the value 'inf'" },
        { "value -inf", makeBlock (document (R"(<PARAM id="ui dark mode" value="-inf"/>)")), "has the value '-inf'" },
        { "value beyond a float", makeBlock (document (R"(<PARAM id="pitch speed" value="1e39"/>)")),
          "has the value '1e39'" },
        { "broken UTF-8", makeBlock (document ("<PARAM id=\"pitch amount\xcb\xcb\" value=\"90.0\"/>")),
          "not well-formed" },
        { "UTF-8 cut at the end", makeBlock (changed + "\xe2\x82"), "partial character" },
        { "text longer than the cap", makeBlock (paddedDocument (StateLoader::largestTextBytes + 1)),
          "longer than 65536 bytes" },
    };

    for (const auto& c : cases)
    {
        VacilloAudioProcessor processor;
        // Asks the loader itself, since its result carries the message.
        const auto result = StateLoader (processor.parameterTree).load (c.block.getData(), (int) c.block.getSize());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << c.name << ": " << result.getErrorMessage();

        load (processor, c.block);
        // Both loads ran on this processor, so the default text shows that neither left a partial
        // change behind.
        EXPECT_EQ (savedText (processor), defaultDocument) << c.name;
    }
}

TEST (State, AcceptsWellFormedDocumentsBeyondWhatSavesWrite)
{
    const std::string amount = R"(<PARAM id="pitch amount" value="90.0"/>)";
    // Multi-byte characters make the text's byte count larger than its character count.
    const auto nonAscii =
        document (amount + "<PARAM id=\"Stimmung f\xc3\xbcr Gitarre \xe2\x80\x94 \xe2\x82\xac\" value=\"1\"/>");
    // Every case must end with "pitch amount" at 90, also where the text spells it differently:
    // 9&#48;.&#x30; reads as 90.0, since both references stand for the digit 0. A value of nan
    // passes here because no parameter has the id "old". The last three cases would lose the end
    // of the document if characters were counted instead of bytes.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "comments", makeBlock (R"(<!-- by hand --><PARAMETERS><!-- here too -->)" + amount + "</PARAMETERS>") },
        { "character data", makeBlock (document (amount + R"(<PARAM id="old" value="1"><![CDATA[<&>]]></PARAM>)")) },
        { "character references", makeBlock (document (R"(<PARAM id="pitch amount" value="9&#48;.&#x30;"/>)")) },
        { "spaces, line breaks and single quotes",
          makeBlock (document ("\n  <PARAM  id='pitch amount'\n value=' 90.0'  />\n")) },
        { "a non-finite value for no parameter", makeBlock (document (R"(<PARAM id="old" value="nan"/>)" + amount)) },
        { "nested as deep as allowed", makeBlock (document (amount + nested (31, "<a>"))) },
        { "as many attributes as allowed", makeBlock (document (withAttributes (64))) },
        { "text as long as allowed", makeBlock (paddedDocument (StateLoader::largestTextBytes)) },
        { "non-ASCII text with its zero byte", makeBlock (nonAscii) },
        { "non-ASCII text ending with the block", makeUnterminatedBlock (nonAscii, (int) nonAscii.size()) },
        { "non-ASCII text, length beyond the block", makeUnterminatedBlock (nonAscii, (int) nonAscii.size() + 1000) },
    };

    for (const auto& [name, block] : cases)
    {
        VacilloAudioProcessor processor;
        // Loads through the loader, so that a failure can print the reason.
        const auto result = StateLoader (processor.parameterTree).load (block.getData(), (int) block.getSize());

        EXPECT_TRUE (result.wasOk()) << name << ": " << result.getErrorMessage();
        EXPECT_FLOAT_EQ (plainValue (processor, "pitch amount"), 90.0f) << name;
    }
}

TEST (State, LengthBeyondTheDataUsesTheTextPresent)
{
    VacilloAudioProcessor processor;
    const std::string text = document (R"(<PARAM id="pitch amount" value="90.0"/>)");

    // Claims 1000 bytes more than the text has. The load must stop at the text that is there
    // instead of refusing the block.
    load (processor, makeBlock (text, (int) text.size() + 1000));

    EXPECT_FLOAT_EQ (plainValue (processor, "pitch amount"), 90.0f);
}

TEST (State, RootTagMatchesIgnoringCaseAndIsKept)
{
    VacilloAudioProcessor processor;
    load (processor, makeBlock (document (R"(<PARAM id="pitch speed" value="5.0"/>)", "parameters")));

    EXPECT_FLOAT_EQ (plainValue (processor, "pitch speed"), 5.0f);
    const auto saved = savedText (processor);
    // rfind with position 0 can match only at the very start, so this tests for a prefix. The root
    // keeps the lower-case spelling it was loaded with.
    EXPECT_EQ (saved.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <parameters>", 0), 0u) << saved;
}

TEST (State, MissingChildrenGetDefaultsAndAreAppendedLast)
{
    VacilloAudioProcessor processor;
    // Moves the value off its default first. Ending at 20 then shows that a missing child resets
    // its parameter instead of leaving the current 80.
    setPlain (processor, "pitch amount", 80.0f);

    load (processor, makeBlock (document (R"(<PARAM id="dynamics amount" value="10.0"/>)"
                                          R"(<PARAM id="dynamics speed" value="3.0"/>)"
                                          R"(<PARAM id="dynamics stereo" value="20.0"/>)"
                                          R"(<PARAM id="pitch speed" value="4.0"/>)"
                                          R"(<PARAM id="pitch stereo" value="30.0"/>)"
                                          R"(<PARAM id="ui dark mode" value="1.0"/>)")));

    EXPECT_FLOAT_EQ (plainValue (processor, "pitch amount"), 20.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "dynamics amount"), 10.0f);
    // The loaded children keep their order, and the one for "pitch amount" comes last although it
    // would sort before "pitch speed".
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

    setPlain (processor, "pitch amount", 80.0f);
    load (processor, makeBlock (text));

    // A child without a value resets its parameter; a value between steps is snapped and rewritten.
    EXPECT_FLOAT_EQ (plainValue (processor, "pitch amount"), 20.0f);
    // "40" stays without a decimal point because it already stands for the value. 33.333 snaps to
    // 33.33 and is written with the digits of the nearest float, 33.32999801635742.
    EXPECT_EQ (savedText (processor),
               R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS extra="kept">)"
               R"(<PARAM id="dynamics amount" value="40"/><PARAM id="old" value="1.0"/>)"
               R"(<PARAM id="dynamics speed" value="2.0"/><PARAM id="dynamics stereo" value="50.0"/>)"
               R"(<PARAM id="pitch amount" value="20.0"/><PARAM id="pitch speed" value="2.0"/>)"
               R"(<PARAM id="pitch stereo" value="33.32999801635742"/><PARAM id="ui dark mode" value="0.0"/>)"
               R"(</PARAMETERS>)");
}

TEST (State, LoadedTextIsKeptWhileItStandsForTheValue)
{
    // "33.33" reads as a float a few units in the last place from the step the parameter snaps it to:
    // JUCE 8 compares the two within float tolerance and keeps the text, JUCE 7 compares them exactly.
#if JUCE_MAJOR_VERSION >= 8
    const char* const nearStep = "33.33";
#else
    const char* const nearStep = "33.32999801635742";
#endif

    // "40" and "0.5" lie on a step and keep their text; "33.333" lies between steps and is
    // rewritten under either framework version.
    const struct
    {
        const char* loaded;
        const char* saved;
    } cases[] = { { "40", "40" }, { "33.33", nearStep }, { "33.333", "33.32999801635742" }, { "0.5", "0.5" } };

    for (const auto& c : cases)
    {
        VacilloAudioProcessor processor;
        load (processor,
              makeBlock (document (std::string (R"(<PARAM id="pitch stereo" value=")") + c.loaded + "\"/>")));

        const auto saved = savedText (processor);
        // The search text is 25 characters long, so start is the first character of the value; the
        // next quote ends it.
        const auto start = saved.find (R"(id="pitch stereo" value=")") + 25;
        EXPECT_EQ (saved.substr (start, saved.find ('"', start) - start), c.saved) << c.loaded;
    }
}

/*
 * Runs the built LV2 bundle as a host would and checks its description, controls, audio and saved
 * state. The fixture loads the bundle for each test, and start creates an instance, sets its
 * controls and only then activates it. Audio tests send seeded noise or steady levels through
 * process and compare the output with the input, bit for bit where the settings make the result
 * certain. State tests restore a saved document, a data file or a hand-written one, then judge by
 * the sound, the log or the XML decoded from the processor's block.
 */
#include "Lv2Instance.h"

#include <gtest/gtest.h>

#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;

/** A second of noise, the same on both channels. */
Stereo noise (double seconds = 1.0)
{
    // The fixed seed makes each call return the same sequence, so the outputs of different
    // instances and runs can be held against one known input.
    std::mt19937 engine (5);
    // The limit of 0.5 is also the peak that PortValuesNoParameterTakesAreSurvived allows in the
    // output, so the two change together.
    std::uniform_real_distribution<float> value (-0.5f, 0.5f);
    std::vector<float> samples ((size_t) (seconds * sampleRate));

    for (auto& sample : samples)
        sample = value (engine);

    return { samples, samples };
}

bool samePrefix (const std::vector<float>& a, const std::vector<float>& b, size_t length)
{
    // Comparing bytes tells 0.0 from -0.0, which == does not. The length is cut to the shorter
    // vector, so memcmp stays inside both.
    return std::memcmp (a.data(), b.data(), sizeof (float) * std::min ({ length, a.size(), b.size() })) == 0;
}

// Comparing vectors includes their lengths, so an output of the wrong length counts as different
// too.
bool same (const Stereo& a, const Stereo& b)
{
    return a[0] == b[0] && a[1] == b[1]; // bit for bit, for the finite signals here
}

/** Sets the controls a row lists, by symbol. */
using Settings = std::vector<std::pair<const char*, float>>;

// Rows are set in order, so when a symbol appears twice the later value stands; the helper named
// with depends on this.
void apply (Lv2Instance& instance, const Settings& settings)
{
    for (const auto& [symbol, value] : settings)
        instance.setControl (symbol, value);
}

// With both amounts at 0 the input comes back unchanged whatever the random modulation does, which
// makes this the reference the other settings are held against.
const Settings amountsZero = { { "pitch_amount", 0.0f }, { "dynamics_amount", 0.0f } };

class Lv2 : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests use host.plugin
        // without checking it again.
        ASSERT_NE (host.plugin, nullptr) << "no " << VACILLO_LV2_URI << " in " << VACILLO_LV2_FOLDER;
    }

    std::unique_ptr<Lv2Instance> start (const Settings& settings = {})
    {
        auto instance = std::make_unique<Lv2Instance> (host, sampleRate, blockLength);
        // EXPECT, because a fatal ASSERT can stand only in a function that returns void.
        EXPECT_TRUE (instance->isValid());
        // The controls are set before activation so that the first block already plays with them;
        // the rows of Lv2ControlHeard are judged from that block on.
        apply (*instance, settings);
        instance->activate();
        return instance;
    }

    // As a member of the fixture it outlives the instances a test body creates from it.
    Lv2Host host { VACILLO_LV2_FOLDER, VACILLO_LV2_URI };
};
} // namespace

//==============================================================================
// What hosts read before they load anything.

TEST_F (Lv2, DescriptionNamesTheEffectItsMakerAndItsKind)
{
    const auto uri = host.uri (VACILLO_LV2_URI);
    // lilv hands both of these nodes to the caller, so they are freed by hand once their text has
    // been compared.
    auto name = lilv_plugin_get_name (host.plugin);
    auto maker = lilv_plugin_get_author_name (host.plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "Vacillo");
    EXPECT_STREQ (lilv_node_as_string (maker), "Korvane");
    lilv_node_free (name);
    lilv_node_free (maker);

    // A plug-in can carry several types, so the wanted class is searched for among them rather
    // than compared with a single value.
    const auto types = host.values (uri.get(), LILV_NS_RDF "type");
    EXPECT_NE (std::find (types.begin(), types.end(), LV2_CORE__ModulatorPlugin), types.end())
        << "hosts file it with modulation effects";

    const auto description = host.values (uri.get(), "http://usefulinc.com/ns/doap#description");
    ASSERT_EQ (description.size(), 1u);
    EXPECT_NE (description[0].find ("unsteady"), std::string::npos);

    LilvUIs* uis = lilv_plugin_get_uis (host.plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    // The UI is borrowed from the collection, so the collection is freed after the last use of it.
    const LilvUI* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    EXPECT_TRUE (lilv_ui_is_a (ui, host.uri (LV2_UI__X11UI).get()));
    lilv_uis_free (uis);
}

TEST_F (Lv2, EveryPresetHasAName)
{
    const auto presetClass = host.uri (LV2_PRESETS__Preset);
    LilvNodes* presets = lilv_plugin_get_related (host.plugin, presetClass.get());

    LILV_FOREACH (nodes, i, presets)
    {
        const auto labels = host.values (lilv_nodes_get (presets, i), LILV_NS_RDFS "label");
        // Fatal, so that labels[0] below exists.
        ASSERT_EQ (labels.size(), 1u) << lilv_node_as_string (lilv_nodes_get (presets, i));
        EXPECT_FALSE (labels[0].empty()) << lilv_node_as_string (lilv_nodes_get (presets, i));
    }

    lilv_nodes_free (presets);
}

namespace
{
/** A control port as hosts must see it: the parameter's ID, name, range, default and unit. */
struct ExpectedControl
{
    const char* symbol;
    const char* name;
    float minimum, maximum, defaultValue;
    const char* unit; // null for the theme switch, which is toggled
};

// The order of the rows is part of the expectation: the test compares their symbols with the ports
// in index order, so moving a row is a failure just as a missing port is.
const ExpectedControl expectedControls[] = {
    { "pitch_speed", "Pitch speed", 0.1f, 20.0f, 2.0f, LV2_UNITS__hz },
    { "pitch_amount", "Pitch amount", 0.0f, 100.0f, 20.0f, LV2_UNITS__pc },
    { "pitch_stereo", "Pitch stereo", 0.0f, 100.0f, 50.0f, LV2_UNITS__pc },
    { "dynamics_speed", "Dynamics speed", 0.1f, 20.0f, 2.0f, LV2_UNITS__hz },
    { "dynamics_amount", "Dynamics amount", 0.0f, 100.0f, 40.0f, LV2_UNITS__pc },
    { "dynamics_stereo", "Dynamics stereo", 0.0f, 100.0f, 50.0f, LV2_UNITS__pc },
    { "ui_dark_mode", "UI Dark Mode", 0.0f, 1.0f, 0.0f, nullptr },
};
} // namespace

TEST_F (Lv2, ControlPortsAreTheParametersWithRangesAndUnits)
{
    std::vector<std::string> symbols;

    for (const auto& expected : expectedControls)
        symbols.emplace_back (expected.symbol);

    EXPECT_EQ (host.controlSymbols(), symbols) << "one control input per parameter, in the hosts' order";

    for (const auto& expected : expectedControls)
    {
        // Adds the symbol to any failure in this pass of the loop, as the checks below do not name
        // the port themselves.
        SCOPED_TRACE (expected.symbol);
        const LilvPort* port = host.port (expected.symbol);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (host.portIs (port, LV2_CORE__InputPort));

        LilvNode* name = lilv_port_get_name (host.plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), expected.name);
        lilv_node_free (name);

        LilvNode *defaultValue, *minimum, *maximum;
        // Fills three nodes that the caller owns, in the order default, minimum, maximum, which is
        // not the order of the fields in ExpectedControl.
        lilv_port_get_range (host.plugin, port, &defaultValue, &minimum, &maximum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), expected.minimum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), expected.maximum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (defaultValue), expected.defaultValue);
        lilv_node_free (defaultValue);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        // The unit's text compared below is borrowed from this collection, so it is freed only at
        // the end of the pass.
        LilvNodes* units = lilv_port_get_value (host.plugin, port, host.uri (LV2_UNITS__unit).get());

        if (expected.unit != nullptr)
        {
            ASSERT_EQ (lilv_nodes_size (units), 1u);
            EXPECT_STREQ (lilv_node_as_uri (lilv_nodes_get_first (units)), expected.unit);
        }
        else
        {
            EXPECT_EQ (lilv_nodes_size (units), 0u);
            EXPECT_TRUE (lilv_port_has_property (host.plugin, port, host.uri (LV2_CORE__toggled).get()));
        }

        lilv_nodes_free (units);
    }
}

//==============================================================================
// The maximum block length, as each host gives it.

namespace
{
// One way of telling the plug-in its maximum block length, together with the block length given to
// the host side of the test.
struct Layout
{
    const char* name;
    BlockLengthOption option;
    int hostBlockLength;
};

// PrintToStringParamName makes the test's name from this output, so names must be unique and hold
// only letters, digits and underscores.
std::ostream& operator<< (std::ostream& out, const Layout& layout) { return out << layout.name; }

class Lv2Options : public Lv2, public testing::WithParamInterface<Layout>
{
};
} // namespace

TEST_P (Lv2Options, InstantiatesAndPlays)
{
    // One second is 48000 samples: less than a single block of 1048576, but more than two blocks
    // of 20000.
    const auto input = noise();

    Lv2Instance passThrough (host, sampleRate, GetParam().hostBlockLength, GetParam().option);
    ASSERT_TRUE (passThrough.isValid()) << passThrough.logged;
    apply (passThrough, amountsZero);
    passThrough.activate();
    EXPECT_TRUE (same (passThrough.process (input), input)) << "both amounts at 0 give the input back";

    Lv2Instance defaults (host, sampleRate, GetParam().hostBlockLength, GetParam().option);
    ASSERT_TRUE (defaults.isValid()) << defaults.logged;
    defaults.activate();
    const auto output = defaults.process (input);
    // The first movement lasts half a cycle: at the default speed of 2 Hz that is 0.25 s, or 12000
    // samples, which must match bit for bit. The remaining 36000 have to show a change, which the
    // next line checks.
    EXPECT_TRUE (samePrefix (output[0], input[0], (size_t) (0.25 * sampleRate))) << "the first movement is flat";
    EXPECT_FALSE (same (output, input));
}

// Audacity's block length is a million samples, the others' a few hundred; without one the host here runs
// blocks longer than the plug-in's own pieces.
INSTANTIATE_TEST_SUITE_P (Lv2, Lv2Options,
                          testing::Values (Layout { "Int32", BlockLengthOption::int32, 512 },
                                           Layout { "AudacityInt64", BlockLengthOption::audacity, 1048576 },
                                           Layout { "Long", BlockLengthOption::int64, 1024 },
                                           Layout { "None", BlockLengthOption::none, 20000 }),
                          testing::PrintToStringParamName());

//==============================================================================
// Each control port's value is heard. The random modulation differs between instances, so each row looks
// for what its settings make certain: a speed of 0.1 Hz holds the first movement flat for 5 s, a stereo
// spread of 0 moves both channels alike.

namespace
{
enum class Heard
{
    inputBack,     // the output is the input, bit for bit
    inputChanged,  // it is not
    channelsAlike, // the left and right outputs are the same, bit for bit (the input's are)
    channelsApart, // they are not
};

struct HeardRow
{
    const char* name;
    Settings settings;
    Heard heard;
};

std::ostream& operator<< (std::ostream& out, const HeardRow& row) { return out << row.name; }

class Lv2ControlHeard : public Lv2, public testing::WithParamInterface<HeardRow>
{
};

// At 20 Hz the flat first movement is over after 0.025 s, or 1200 samples, so nearly all of a
// second of noise is open to the modulation. The other amount is 0, so a change can come from
// pitch alone.
const Settings fastPitchOnly = { { "pitch_amount", 100.0f }, { "pitch_speed", 20.0f }, { "dynamics_amount", 0.0f } };
const Settings fastDynamicsOnly = { { "dynamics_amount", 100.0f },
                                    { "dynamics_speed", 20.0f },
                                    { "pitch_amount", 0.0f } };

// Takes the settings by value, so the shared constant stays as it is, and appends rather than
// replaces. With pitch_speed at 20 and then at 0.1, apply leaves 0.1, which holds the output flat
// for 5 s and so through the whole second of noise.
Settings with (Settings settings, const char* symbol, float value)
{
    settings.emplace_back (symbol, value);
    return settings;
}
} // namespace

TEST_P (Lv2ControlHeard, AtTheFirstBlock)
{
    const auto instance = start (GetParam().settings);
    const auto input = noise();
    const auto output = instance->process (input);

    switch (GetParam().heard)
    {
    case Heard::inputBack:
        EXPECT_TRUE (same (output, input));
        break;
    case Heard::inputChanged:
        EXPECT_FALSE (same (output, input));
        break;
    case Heard::channelsAlike:
        EXPECT_EQ (output[0], output[1]);
        // An output with no modulation at all would have equal channels too, so it must also
        // differ from the input.
        EXPECT_FALSE (same (output, input));
        break;
    case Heard::channelsApart:
        // The input is the same on both channels, so a difference between the outputs can only
        // come from the plug-in.
        EXPECT_NE (output[0], output[1]);
        break;
    }
}

// The speed rows change one value of an amount row, and the result flips from inputChanged to
// inputBack. The stereo rows come in pairs that differ only in the spread. A port that was ignored
// would therefore fail at least one row.
INSTANTIATE_TEST_SUITE_P (
    Lv2, Lv2ControlHeard,
    testing::Values (
        HeardRow { "AmountsZero", amountsZero, Heard::inputBack },
        HeardRow { "PitchAmount", fastPitchOnly, Heard::inputChanged },
        HeardRow { "DynamicsAmount", fastDynamicsOnly, Heard::inputChanged },
        HeardRow { "PitchSpeedSlow", with (fastPitchOnly, "pitch_speed", 0.1f), Heard::inputBack },
        HeardRow { "DynamicsSpeedSlow", with (fastDynamicsOnly, "dynamics_speed", 0.1f), Heard::inputBack },
        HeardRow { "PitchStereoZero", with (fastPitchOnly, "pitch_stereo", 0.0f), Heard::channelsAlike },
        HeardRow { "PitchStereoFull", with (fastPitchOnly, "pitch_stereo", 100.0f), Heard::channelsApart },
        HeardRow { "DynamicsStereoZero", with (fastDynamicsOnly, "dynamics_stereo", 0.0f), Heard::channelsAlike },
        HeardRow { "DynamicsStereoFull", with (fastDynamicsOnly, "dynamics_stereo", 100.0f), Heard::channelsApart }),
    testing::PrintToStringParamName());

TEST_F (Lv2, AValueChangedWhileRunningIsHeardFromTheNextBlock)
{
    const auto instance = start (amountsZero);
    const auto input = noise (0.5);
    ASSERT_TRUE (same (instance->process (input), input));

    // Set without a new activation, so the running instance has to pick the values up from its
    // ports.
    apply (*instance, fastDynamicsOnly);
    EXPECT_FALSE (same (instance->process (input), input));
}

TEST_F (Lv2, PortValuesNoParameterTakesAreSurvived)
{
    const auto instance = start (amountsZero);
    const auto input = noise (0.5);
    ASSERT_TRUE (same (instance->process (input), input));

    // A NaN leaves the value as it was; a value out of range is taken as the nearest end of it.
    instance->setControl ("pitch_amount", NAN);
    // Each of these leaves the amounts at 0: the NaN keeps the 0 set at the start, and the huge
    // negative value is taken as the minimum, 0. The speeds end at 20 and 0.1 Hz, which cannot be
    // heard while both amounts are 0.
    instance->setControl ("dynamics_amount", -1.0e9f);
    instance->setControl ("pitch_speed", 1.0e30f);
    instance->setControl ("dynamics_speed", -INFINITY);
    EXPECT_TRUE (same (instance->process (input), input));

    // Taken as 100 %. The flat first movement ended in the first run, after 0.25 s at the default
    // 2 Hz, so the amount can be heard even though the speed is now the slowest.
    instance->setControl ("dynamics_amount", 1.0e9f);
    const auto output = instance->process (input);

    // Pitch is still at 0 and dynamics only lowers the level, so no sample may exceed the noise's
    // own peak of 0.5.
    for (const auto& channel : output)
        for (float sample : channel)
            ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 0.5f);

    EXPECT_FALSE (same (output, input));
}

//==============================================================================
// The buffers a host hands: the plug-in reads every input before it writes the output over it.

namespace
{
class Lv2Buffers : public Lv2, public testing::WithParamInterface<Lv2Instance::Buffers>
{
};

// The enumerator's value is the index, so the names must stand in the order in which
// Lv2Instance::Buffers declares them.
std::string nameOf (const testing::TestParamInfo<Lv2Instance::Buffers>& info)
{
    const char* names[] = { "Separate", "InPlace", "Crossed" };
    return names[(int) info.param];
}
} // namespace

TEST_P (Lv2Buffers, EachChannelKeepsItsOwnSignal)
{
    // A steady level on each channel stays that level however far back the delay reads, once the line has
    // filled: 20 ms.
    const auto instance = start (fastPitchOnly);
    const size_t length = (size_t) (0.5 * sampleRate);
    // The levels differ in size and sign, so a channel that was swapped, mixed or overwritten
    // before it was read shows at once.
    const Stereo input { std::vector<float> (length, 0.25f), std::vector<float> (length, -0.5f) };
    const auto output = instance->process (input, GetParam());

    // Skips about 1008 samples, 21 ms, which is just past the 960 that the line takes to fill. The
    // tolerance leaves room for rounding.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = (size_t) (0.021 * sampleRate); i < length; ++i)
            ASSERT_NEAR (output[c][i], input[c][i], 1.0e-6f) << "channel " << c << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Lv2, Lv2Buffers,
                          testing::Values (Lv2Instance::Buffers::separate, Lv2Instance::Buffers::inPlace,
                                           Lv2Instance::Buffers::crossed),
                          nameOf);

//==============================================================================
// Saved sessions and presets: the host keeps the port values, the plug-in's state the rest.

namespace
{
/** The values a project set, by symbol. */
const Settings projectValues = { { "pitch_speed", 5.5f },      { "pitch_amount", 33.0f },
                                 { "pitch_stereo", 25.0f },    { "dynamics_speed", 7.25f },
                                 { "dynamics_amount", 60.0f }, { "dynamics_stereo", 80.0f },
                                 { "ui_dark_mode", 1.0f } };

std::string readFile (const std::string& path)
{
    std::ifstream file (path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/** The XML of the processor's block in a state document (lilv writes the chunk in base64). */
std::string blockXmlOf (const std::string& state)
{
    // The quotes are matched with + because a Turtle string may open with one quote or three, and
    // the captured text may contain line breaks.
    const std::regex chunk (R"re(vacillo#state>\s+"+([A-Za-z0-9+/=\s]*)"+\^\^xsd:base64Binary)re");
    std::smatch match;

    // An empty result makes every later holdsValue false, so a missing block fails the tests that
    // look for a value.
    if (! std::regex_search (state, match, chunk))
        return {};

    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;

    for (char c : match[1].str())
    {
        const auto position = alphabet.find (c);

        // Drops line breaks and the = padding, which carry no data.
        if (position == std::string::npos)
            continue;

        bits = (bits << 6) | (uint32_t) position;

        // Each character adds 6 bits, and a byte is taken as soon as 8 are waiting. For "TW", 19
        // and 22 give 1238 in 12 bits; shifted right by 4 that is 77, the letter M, and 4 bits
        // wait for the next character. At most 12 bits are ever pending, so older ones may fall
        // off the top of the 32.
        if ((count += 6) >= 8)
            bytes += (char) ((bits >> (count -= 8)) & 0xff);
    }

    // Cuts off whatever the chunk holds before the XML.
    const auto start = bytes.find ("<PARAMETERS");
    return start == std::string::npos ? std::string() : bytes.substr (start);
}

// Compares exact text, so the ID is the parameter's, with spaces, not the port's symbol with
// underscores, and the value must be spelled as it is saved: "33.0", not "33".
bool holdsValue (const std::string& xml, const char* id, const char* value)
{
    return xml.find (std::string ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>") != std::string::npos;
}

std::string dataFile (const char* name) { return std::string (VACILLO_LV2_TEST_DATA) + "/" + name; }
} // namespace

TEST_F (Lv2, ASavedProjectReopensWithItsValues)
{
    const auto source = start (projectValues);
    // The plug-in reads its control ports when it runs, so a short run comes before the save.
    source->process (noise (0.1));
    const auto saved = source->saveState();
    const auto savedXml = blockXmlOf (saved);
    // Fatal, because the comparison of the two blocks at the end would also hold if both were
    // empty.
    ASSERT_TRUE (holdsValue (savedXml, "pitch amount", "33.0")) << saved;
    EXPECT_TRUE (holdsValue (savedXml, "ui dark mode", "1.0"));
    EXPECT_EQ (saved.find ("valuesOnlyInState"), std::string::npos) << "the ports hold every value";

    Lv2Instance reopened (host, sampleRate, blockLength);
    ASSERT_TRUE (reopened.restoreState (saved));
    reopened.activate();

    // The project's values are all exact in binary and short in decimal, so they survive the trip
    // through text and can be compared with ==.
    for (const auto& [symbol, value] : projectValues)
        EXPECT_EQ (reopened.control (symbol), value) << symbol;

    reopened.process (noise (0.1));
    EXPECT_EQ (blockXmlOf (reopened.saveState()), savedXml);
}

TEST_F (Lv2, PortValuesTheHostChangedAfterTheSaveWinOverTheBlock)
{
    // A host that changed a port while the plug-in was not running saves the new value beside the old block.
    const auto source = start (amountsZero);
    source->process (noise (0.1));
    auto saved = source->saveState();
    // Changes the port's value but not the block, so the document now says 100 in one place and 0
    // in the other.
    saved = std::regex_replace (saved, std::regex (R"(lv2:symbol "dynamics_amount" ;\s+pset:value 0\.0)"),
                                "lv2:symbol \"dynamics_amount\" ; pset:value 100.0");
    // regex_replace returns the text unchanged when nothing matches, so this makes sure that the
    // edit took place.
    ASSERT_NE (saved.find ("pset:value 100.0"), std::string::npos) << saved;

    Lv2Instance reopened (host, sampleRate, blockLength);
    ASSERT_TRUE (reopened.restoreState (saved));
    // Shortens the flat first movement from 12000 samples to 1200, leaving most of the noise to
    // show the dips.
    reopened.setControl ("dynamics_speed", 20.0f);
    reopened.activate();
    const auto input = noise();
    EXPECT_FALSE (same (reopened.process (input), input)) << "the host's 100 % dips the level";
}

TEST_F (Lv2, AProjectSavedBeforeTheControlPortsReopensWithItsValues)
{
    // The framework's LV2 client saved the block under its own key, and the host no port values: the host's
    // ports stay at their defaults (amounts of 20 and 40 %), the block's amounts of 0 are played.
    Lv2Instance reopened (host, sampleRate, blockLength);
    ASSERT_TRUE (reopened.restoreStateFile (dataFile ("framework-state-amounts-zero.ttl")));
    reopened.activate();
    // The port still reads its default of 20 while the sound below follows the block's 0, so the
    // two disagree without the plug-in writing to the port.
    EXPECT_EQ (reopened.control ("pitch_amount"), 20.0f);

    const auto input = noise();
    ASSERT_TRUE (same (reopened.process (input), input)) << reopened.logged;

    // Saved again, the values only the block holds stay the block's when the project reopens once more.
    const auto saved = reopened.saveState();
    EXPECT_TRUE (holdsValue (blockXmlOf (saved), "pitch amount", "0.0")) << saved;

    // The second reopening tests the new save rather than the old file: its ports hold the
    // defaults again, and the document has to say that the block's values count.
    Lv2Instance again (host, sampleRate, blockLength);
    ASSERT_TRUE (again.restoreState (saved));
    again.activate();
    ASSERT_TRUE (same (again.process (input), input));

    // Until the host sets that port.
    again.setControl ("dynamics_amount", 100.0f);
    // Pitch amount is not touched and stays at the block's 0, so the change heard below comes from
    // dynamics.
    again.setControl ("dynamics_speed", 20.0f);
    EXPECT_FALSE (same (again.process (input), input));
}

TEST_F (Lv2, AResetOrAPresetOfPortsAloneHandsEveryValueBackToThePorts)
{
    // A host resets a plug-in with a state that holds nothing of its own; a preset of the host's holds the
    // ports' values alone, here the same defaults the ports already hold.
    const auto portsAlone = std::string ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                         "<urn:korvane:vacillo:defaults> a pset:Preset ;\n"
                                         "    lv2:appliesTo <" VACILLO_LV2_URI "> ;\n"
                                         "    lv2:port [ lv2:symbol \"pitch_amount\" ; pset:value 20.0 ] .\n");
    const auto input = noise();

    Lv2Instance instance (host, sampleRate, blockLength);
    ASSERT_TRUE (instance.restoreStateFile (dataFile ("framework-state-amounts-zero.ttl")));
    instance.activate();
    ASSERT_TRUE (same (instance.process (input), input)) << "the old project's amounts of 0";

    // Restored into the running instance with no new activation, so the switch back to the ports
    // has to take effect between two blocks.
    ASSERT_TRUE (instance.restoreState (portsAlone));
    EXPECT_FALSE (same (instance.process (input), input)) << "the ports' amounts of 20 and 40 %";
    EXPECT_EQ (instance.saveState().find ("valuesOnlyInState"), std::string::npos);
}

TEST_F (Lv2, AProjectSavedBeforeTheControlPortsKeepsEveryValue)
{
    Lv2Instance reopened (host, sampleRate, blockLength);
    ASSERT_TRUE (reopened.restoreStateFile (dataFile ("framework-state-nondefault.ttl")));
    reopened.activate();
    // The ports hold their defaults during this run. A plug-in that took them over would save a
    // pitch amount of 20 instead of 33.
    reopened.process (noise (0.1));

    const auto xml = blockXmlOf (reopened.saveState());
    EXPECT_TRUE (holdsValue (xml, "pitch speed", "5.5")) << xml;
    EXPECT_TRUE (holdsValue (xml, "pitch amount", "33.0")) << xml;
    EXPECT_TRUE (holdsValue (xml, "pitch stereo", "25.0")) << xml;
    EXPECT_TRUE (holdsValue (xml, "dynamics amount", "60.0")) << xml;
    EXPECT_TRUE (holdsValue (xml, "dynamics stereo", "80.0")) << xml;
    EXPECT_TRUE (holdsValue (xml, "ui dark mode", "1.0")) << xml;
}

TEST_F (Lv2, ADamagedStateIsRefusedAndTheValuesStay)
{
    const std::string key = VACILLO_LV2_URI ":StateString";
    const char* damaged[] = {
        "2000000000.VMjLgLU....", // a count that would reserve 2 GB
        "348.",                   // no data
        "not base64 at all",
        "48.VMjLgLU....O+fWarAhckI2bo8la8HRLt.iHfTlai8FYo41Y8HRUTYTK3HxO9.BO", // a block cut short
    };

    for (const char* text : damaged)
    {
        SCOPED_TRACE (text);
        // A fresh instance for each text, so that a message logged for one cannot satisfy the
        // check for the next.
        const auto instance = start (amountsZero);
        // The document lists no port values, so a change in the sound could only come from the
        // damaged block.
        const std::string state = "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "<urn:korvane:vacillo:damaged> a <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                                  "    <http://lv2plug.in/ns/lv2core#appliesTo> <" VACILLO_LV2_URI "> ;\n"
                                  "    state:state [ <" +
                                  key + "> \"" + text + "\" ] .\n";
        // True here means only that the host could read the document; the plug-in's refusal shows
        // in its log.
        ASSERT_TRUE (instance->restoreState (state));
        EXPECT_NE (instance->logged.find ("not restored"), std::string::npos) << instance->logged;

        const auto input = noise (0.5);
        // Falling back to the default amounts would be heard here: half a second is 24000 samples,
        // twice the flat first movement at 2 Hz.
        EXPECT_TRUE (same (instance->process (input), input));
    }
}

#include "Lv2Instance.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Each parameter by the label a host shows, with its default and the value a saved project holds.
    The project changed some knobs and left the others at their defaults. */
struct Parameter
{
    const char* label;
    float defaultValue, savedValue;
};

const Parameter parameters[] = {
    { "Pitch speed", 2.0f, 5.5f },    { "Pitch amount", 20.0f, 33.0f },    { "Pitch stereo", 50.0f, 50.0f },
    { "Dynamics speed", 2.0f, 0.7f }, { "Dynamics amount", 40.0f, 40.0f }, { "Dynamics stereo", 50.0f, 12.5f },
    { "UI Dark Mode", 0.0f, 1.0f },
};

/** When, in an instance's life, the host restores the saved state. */
enum class Restore
{
    beforeTheFirstBlock, // as a host reopening a project does
    whileRunning,        // as a host loading a preset into a running instance does
    overTheSameValues,   // a second time, when every value already is the saved one
};

std::ostream& operator<< (std::ostream& out, Restore when)
{
    const char* names[] = { "BeforeTheFirstBlock", "WhileRunning", "OverTheSameValues" };
    return out << names[(int) when];
}

class Lv2Values : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (host.plugin, nullptr) << "no " << VACILLO_LV2_URI << " in " << VACILLO_LV2_FOLDER;
        properties = host.propertiesByLabel();
        ASSERT_EQ (properties.size(), std::size (parameters));

        for (const auto& parameter : parameters)
            ASSERT_EQ (properties.count (parameter.label), 1u) << parameter.label;
    }

    /** Checks that the messages carry every parameter, each once, with the value in the given column,
        and nothing else. */
    void expectEveryValue (const std::vector<PatchSet>& messages, float Parameter::*column) const
    {
        std::map<std::string, std::vector<float>> valuesByProperty;

        for (const auto& message : messages)
            valuesByProperty[message.property].push_back (message.value);

        for (const auto& parameter : parameters)
        {
            SCOPED_TRACE (parameter.label);
            const auto& values = valuesByProperty[properties.at (parameter.label)];
            ASSERT_EQ (values.size(), 1u);
            EXPECT_NEAR (values[0], parameter.*column, 1.0e-4f);
        }

        EXPECT_EQ (valuesByProperty.size(), std::size (parameters)) << "messages for unknown properties";
    }

    std::unique_ptr<Lv2Instance> instantiate()
    {
        auto instance = std::make_unique<Lv2Instance> (host);
        EXPECT_TRUE (instance->isValid());
        return instance;
    }

    /** A project's state: an instance where the user set the saved values. */
    std::string savedProject()
    {
        const auto source = instantiate();
        source->activate();
        source->runBlock();

        for (const auto& parameter : parameters)
            source->setProperty (properties.at (parameter.label), parameter.savedValue);

        source->runBlock();
        return source->saveState();
    }

    Lv2Host host { VACILLO_LV2_FOLDER, VACILLO_LV2_URI, sampleRate, blockSize };
    std::map<std::string, std::string> properties;
};

class Lv2Restore : public Lv2Values, public testing::WithParamInterface<Restore>
{
};
} // namespace

TEST_F (Lv2Values, ActivationTellsTheHostEveryDefaultOnce)
{
    const auto instance = instantiate();
    ASSERT_TRUE (instance->isValid());
    instance->activate();

    expectEveryValue (instance->runBlock(), &Parameter::defaultValue);
    EXPECT_TRUE (instance->runBlock().empty()) << "values are told again without a change";
}

TEST_F (Lv2Values, ValuesTheHostSetsAreNotEchoed)
{
    const auto instance = instantiate();
    ASSERT_TRUE (instance->isValid());
    instance->activate();
    instance->runBlock();

    instance->setProperty (properties.at ("Pitch amount"), 70.0f);
    EXPECT_TRUE (instance->runBlock().empty());
}

TEST_P (Lv2Restore, TellsTheHostEverySavedValue)
{
    const auto project = savedProject();
    ASSERT_FALSE (project.empty());

    const auto instance = instantiate();
    ASSERT_TRUE (instance->isValid());

    if (GetParam() == Restore::beforeTheFirstBlock)
    {
        ASSERT_TRUE (instance->restoreState (project));
        instance->activate();
    }
    else
    {
        instance->activate();
        instance->runBlock();

        if (GetParam() == Restore::overTheSameValues)
        {
            ASSERT_TRUE (instance->restoreState (project));
            instance->runBlock();
        }

        ASSERT_TRUE (instance->restoreState (project));
    }

    expectEveryValue (instance->runBlock(), &Parameter::savedValue);
}

INSTANTIATE_TEST_SUITE_P (Lv2Values, Lv2Restore,
                          testing::Values (Restore::beforeTheFirstBlock, Restore::whileRunning,
                                           Restore::overTheSameValues),
                          testing::PrintToStringParamName());

#include "ChildProcess.h"
#include "FrameworkComplaints.h"
#include "SignalPlayer.h"
#include "SignalRecorder.h"
#include "WaitUntil.h"

#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

// The built standalone application joins a private JACK server (the dummy driver, so no sound card is
// involved) and is patched between a player and a recorder, as a studio patches it between programs.

namespace
{
using namespace std::chrono_literals;

struct Case
{
    const char* name;
    bool zeroAmounts;
};

std::ostream& operator<< (std::ostream& out, const Case& c) { return out << c.name; }

const Case cases[] = {
    { "Defaults", false },
    { "ZeroAmounts", true },
};

constexpr int sampleRate = 48000;
constexpr int periodFrames = 256;
const std::string applicationName = "Vacillo";
const std::string playerName = "vacillo-player";
const std::string recorderName = "vacillo-recorder";

std::string standalonePath()
{
    const char* path = std::getenv ("VACILLO_STANDALONE");
    return path != nullptr ? path : VACILLO_STANDALONE;
}

/** The application's own settings, where it keeps its audio device and the processor's last state. */
bool writeSettings (const juce::File& home, bool zeroAmounts)
{
    const auto folder = home.getChildFile (".config");
    folder.createDirectory();

    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    juce::PropertiesFile settings (folder.getChildFile (applicationName + ".settings"), options);

    // The player is the input device and the recorder the output device; JACK devices take the
    // server's rate and period.
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioInputDeviceName", playerName);
    setup.setAttribute ("audioOutputDeviceName", recorderName);
    setup.setAttribute ("audioDeviceRate", sampleRate);
    setup.setAttribute ("audioDeviceBufferSize", periodFrames);
    settings.setValue ("audioSetup", &setup);

    // Nothing here can feed back, so the application's guard against feedback can let the input in.
    settings.setValue ("shouldMuteInput", false);

    if (zeroAmounts)
    {
        VacilloAudioProcessor processor;
        setPlain (processor, "pitch amount", 0.0f);
        setPlain (processor, "dynamics amount", 0.0f);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        settings.setValue ("filterState", state.toBase64Encoding());
    }

    return settings.save();
}

void ignoreJackMessage (const char*) {}

class StandaloneOnJack : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        // The clients below knock at the server until it is up; its refusals are expected.
        jack_set_error_function (ignoreJackMessage);
        jack_set_info_function (ignoreJackMessage);

        scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("vacillo-jack-test", {}, false);
        ASSERT_TRUE (scratch.createDirectory());

        // Synchronous, with a generous client timeout: on a busy machine a late cycle waits rather
        // than dropping a block.
        const auto serverName = "vacillo-test-" + std::to_string (getpid()) + "-" + GetParam().name;
        server = std::make_unique<ChildProcess> (
            std::vector<std::string> { "jackd", "--no-realtime", "--sync", "--timeout", "2000", "--name", serverName,
                                       "-d", "dummy", "--rate", std::to_string (sampleRate), "--period",
                                       std::to_string (periodFrames) },
            ChildProcess::Environment {}, logFile ("jackd"));

        waitUntil (20s,
                   [&]
                   {
                       player = std::make_unique<SignalPlayer> (serverName, playerName);
                       return player->client.isOpen() || ! server->isRunning();
                   });
        ASSERT_TRUE (player->client.isOpen()) << "the JACK server did not start";
        ASSERT_TRUE (player->start());

        recorder = std::make_unique<SignalRecorder> (serverName, recorderName, 3 * sampleRate);
        ASSERT_TRUE (recorder->client.isOpen());
        ASSERT_TRUE (recorder->start());

        ASSERT_TRUE (writeSettings (scratch, GetParam().zeroAmounts));
        application = std::make_unique<ChildProcess> (
            std::vector<std::string> { standalonePath() },
            ChildProcess::Environment { { "HOME", scratch.getFullPathName().toStdString() },
                                        { "JACK_DEFAULT_SERVER", serverName },
                                        { "JACK_NO_START_SERVER", "1" } },
            logFile ("application"), SIGINT); // the framework quits on it, closing its JACK client
    }

    void TearDown() override
    {
        application.reset();
        recorder.reset();
        player.reset();
        server.reset();

        // A checked build's application reports the framework's assertions and leaks only in its output.
        expectNoFrameworkComplaints (juce::File (logFile ("application")).loadFileAsString(), "the application");

        if (HasFailure())
            for (const auto* name : { "jackd", "application" })
                std::cout << "--- " << name << " ---\n" << juce::File (logFile (name)).loadFileAsString() << "\n";

        scratch.deleteRecursively();
    }

    std::string logFile (const char* name) const
    {
        return scratch.getChildFile (juce::String (name) + ".log").getFullPathName().toStdString();
    }

    bool applicationHasPorts (unsigned long flags, int count) const
    {
        return (int) player->client.getPortsOf (applicationName, flags).size() == count;
    }

    bool isConnected (const std::string& port, const std::string& to) const
    {
        return player->client.getConnections (port) == std::vector<std::string> { to };
    }

    juce::File scratch;
    // In this order, so that the application goes first and the server last.
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<SignalPlayer> player;
    std::unique_ptr<SignalRecorder> recorder;
    std::unique_ptr<ChildProcess> application;
};
} // namespace

TEST_P (StandaloneOnJack, PassesTheSignalThrough)
{
    // The application registers its inputs, then its outputs, as it opens the device.
    ASSERT_TRUE (
        waitUntil (60s, [&] { return applicationHasPorts (JackPortIsOutput, 2) || ! application->isRunning(); }));
    ASSERT_TRUE (application->isRunning()) << "the application quit";

    using Names = std::vector<std::string>;
    EXPECT_EQ (player->client.getPortsOf (applicationName, JackPortIsInput),
               (Names { "Vacillo:in_1", "Vacillo:in_2" }));
    EXPECT_EQ (player->client.getPortsOf (applicationName, JackPortIsOutput),
               (Names { "Vacillo:out_1", "Vacillo:out_2" }));

    // It patches itself between the devices its settings name.
    const bool patched = waitUntil (30s,
                                    [&]
                                    {
                                        return isConnected ("Vacillo:in_1", playerName + ":out_1") &&
                                               isConnected ("Vacillo:in_2", playerName + ":out_2") &&
                                               isConnected ("Vacillo:out_1", recorderName + ":in_1") &&
                                               isConnected ("Vacillo:out_2", recorderName + ":in_2");
                                    });
    ASSERT_TRUE (patched);

    ASSERT_TRUE (waitUntil (60s, [&] { return recorder->isFull() || ! application->isRunning(); }))
        << "no sound came out of the application";
    ASSERT_TRUE (recorder->isFull()) << "the application quit while playing";
    EXPECT_TRUE (recorder->isFinite());

    // After a second, well past the stretch the defaults leave unchanged, at any lag a few periods
    // could bring.
    const int lag = recorder->findLag (sampleRate, 4 * periodFrames);
    if (GetParam().zeroAmounts)
        EXPECT_GE (lag, 0) << "the output is not the input, sample for sample";
    else
        EXPECT_EQ (lag, -1) << "the output is the input, delayed by " << lag;
}

INSTANTIATE_TEST_SUITE_P (Settings, StandaloneOnJack, testing::ValuesIn (cases), testing::PrintToStringParamName());

#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/** The standalone application around the framework's plug-in window, as a Linux program behaves: it
    answers --help and --version on standard output without a display or an audio device; without a display
    it says so and exits with status 1; SIGTERM, SIGINT and SIGHUP quit it as its close button does, saving
    the settings and the effect's state and closing its audio device, with status 128 + the signal's number;
    and a damaged settings file is set aside rather than read. */
class StandaloneApplication : public juce::JUCEApplication, private juce::Timer
{
public:
    StandaloneApplication();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String&) override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    /** Answers the arguments that ask for an answer rather than a window; whether one did. */
    bool answerCommandLine (const juce::StringArray& arguments);
    void quitWith (int exitCode);
    void openWindow();
    void timerCallback() override;

    static juce::String getHelp();
    static bool canOpenDisplay();

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};

#include "StandaloneApplication.h"

#include "StandaloneSettings.h"

#include <atomic>
#include <csignal>
#include <iostream>

#if JUCE_LINUX || JUCE_BSD
    #include <X11/Xlib.h>
#endif

namespace
{
// The signal's number once one has asked the application to quit; the message thread looks for it.
std::atomic<int> quitSignal { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

void noteQuitSignal (int signal)
{
    int none = 0;
    quitSignal.compare_exchange_strong (none, signal);
}

constexpr int signalCheckIntervalMs = 100;
} // namespace

StandaloneApplication::StandaloneApplication() { appProperties.setStorageParameters (StandaloneSettings::getOptions()); }

const juce::String StandaloneApplication::getApplicationName() { return JucePlugin_Name; }
const juce::String StandaloneApplication::getApplicationVersion() { return JucePlugin_VersionString; }
bool StandaloneApplication::moreThanOneInstanceAllowed() { return true; }
void StandaloneApplication::anotherInstanceStarted (const juce::String&) {}

void StandaloneApplication::initialise (const juce::String&)
{
    if (answerCommandLine (getCommandLineParameterArray()))
        return;

    if (! canOpenDisplay())
    {
        std::cerr << "vacillo: cannot open a display; the application needs an X11 display (DISPLAY is '"
                  << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << "')" << std::endl;
        quitWith (noDisplay);
        return;
    }

    // In place of the framework's own handler, which quits on SIGINT without saving anything.
    catchQuitSignals();
    startTimer (signalCheckIntervalMs);

    openWindow();
}

bool StandaloneApplication::answerCommandLine (const juce::StringArray& arguments)
{
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        std::cout << getHelp();
        quitWith (success);
        return true;
    }

    if (arguments.contains ("--version"))
    {
        std::cout << "vacillo " << getApplicationVersion() << std::endl;
        quitWith (success);
        return true;
    }

#if JUCE_LINUX || JUCE_BSD
    if (! arguments.isEmpty())
    {
        std::cerr << "vacillo: unexpected argument '" << arguments[0] << "' (see --help)" << std::endl;
        quitWith (wrongUsage);
        return true;
    }
#endif

    return false;
}

void StandaloneApplication::quitWith (int exitCode)
{
    setApplicationReturnValue (exitCode);
    quit();
}

void StandaloneApplication::openWindow()
{
    const auto settingsFile = StandaloneSettings::getOptions().getDefaultFile();
    const auto problem = StandaloneSettings::setAsideIfDamaged (settingsFile);
    auto* settings = appProperties.getUserSettings();
    StandaloneSettings::keepInputMutedUnlessTurnedOff (*settings);

    mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), settings,
        false);
    mainWindow->setVisible (true);

    if (problem.isNotEmpty())
    {
        std::cerr << "vacillo: " << problem << std::endl;
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(),
                                                problem.substring (0, 1).toUpperCase() + problem.substring (1) + ".");
    }
}

void StandaloneApplication::shutdown()
{
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneApplication::systemRequestedQuit()
{
    // As the close button does: the effect's state is saved with the settings.
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (signalCheckIntervalMs,
                                     []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit();
                                     });
        return;
    }

    quit();
}

void StandaloneApplication::timerCallback()
{
    if (const auto signal = quitSignal.load(); signal != 0)
    {
        stopTimer();
        setApplicationReturnValue (128 + signal);
        systemRequestedQuit();
    }
}

juce::String StandaloneApplication::getHelp()
{
    return "Usage: vacillo [--help | --version]\n\n"
           "Runs the Vacillo effect on its own, between the audio input and output of ALSA or of a JACK graph\n"
           "(choose under Options, Audio/MIDI Settings). The input stays muted, against feedback from a\n"
           "microphone, until \"Mute audio input\" is turned off there. The settings and the effect's state are\n"
           "kept in " +
           StandaloneSettings::describeFile() + " when the application quits.\n\n"
           "  -h, --help     show this help\n"
           "  --version      show the version\n\n"
           "SIGTERM, SIGINT (Ctrl-C) and SIGHUP quit it as its close button does.\n\n"
           "Exit status: 0 when quit, 1 without a display, 2 wrong usage, 128 + N when quit by signal N.\n";
}

bool StandaloneApplication::canOpenDisplay()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework draws with X11 (through XWayland under Wayland), and would crash without a display.
    if (auto* display = XOpenDisplay (nullptr))
    {
        XCloseDisplay (display);
        return true;
    }

    return false;
#else
    return true;
#endif
}

void StandaloneApplication::catchQuitSignals()
{
    struct sigaction action = {};
    action.sa_handler = noteQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (const auto signal : { SIGTERM, SIGINT, SIGHUP })
        sigaction (signal, &action, nullptr);
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApplication(); }

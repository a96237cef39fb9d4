#include "StandaloneApplication.h"

#include "StandaloneSettings.h"
#include "plugin/StandardStreams.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <pthread.h>
#include <unistd.h>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#endif

namespace
{
constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };

// The signal's number once one has asked the application to quit; the message thread looks for it.
std::atomic<int> quitSignal { 0 };

// While the application starts, the message thread may be waiting on a display that never answers: a second
// signal then ends it at once. (The first is answered once the window is open, as the window opens the audio
// devices, and a process ended in the midst of that can leave JACK's shared metadata locked.)
std::atomic<bool> isWindowOpen { false };

static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
               "a signal handler may only touch lock-free atomics");

void onQuitSignal (int signal)
{
    int none = 0;

    if (! quitSignal.compare_exchange_strong (none, signal) && ! isWindowOpen.load())
        _exit (128 + signal);
}

sigset_t getQuitSignals()
{
    sigset_t signals;
    sigemptyset (&signals);

    for (const auto signal : quitSignals)
        sigaddset (&signals, signal);

    return signals;
}

// The quit signals the application was started with ignored (`nohup vacillo`): they stay ignored.
sigset_t ignoredAtStart;

/** Holds the quit signals from the moment the program starts, before the framework puts a handler of its own
    on SIGINT, until the application's handler takes them: none is lost, and none quits without its status. */
bool holdQuitSignals()
{
    sigemptyset (&ignoredAtStart);

    for (const auto signal : quitSignals)
        if (struct sigaction inherited = {};
            sigaction (signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            sigaddset (&ignoredAtStart, signal);

    const auto signals = getQuitSignals();
    return pthread_sigmask (SIG_BLOCK, &signals, nullptr) == 0;
}

[[maybe_unused]] const bool quitSignalsHeld = holdQuitSignals();

// Before the framework opens files of its own, one of which would take a closed standard output's place.
[[maybe_unused]] const bool standardStreamsOpen = (StandardStreams::keepOpen(), true);

constexpr int signalCheckIntervalMs = 100;
} // namespace

StandaloneApplication::StandaloneApplication()
{
    appProperties.setStorageParameters (StandaloneSettings::getOptions());
    catchQuitSignals();
}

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
        // One line, whatever the variable holds.
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        std::cerr << "vacillo: cannot open a display; the application needs an X11 display (DISPLAY is '"
                  << display.replaceCharacters ("\r\n\t", "   ") << "')" << std::endl;
        quitWith (failure);
        return;
    }

    // A signal that came while starting: no window to open, nothing changed to save.
    if (const auto signal = quitSignal.load(); signal != 0)
    {
        quitWith (128 + signal);
        return;
    }

    openWindow();
    isWindowOpen = true;
    startTimer (signalCheckIntervalMs);
}

bool StandaloneApplication::answerCommandLine (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;

    const auto& argument = arguments[0];

    if (arguments.size() > 1 || (argument != "--help" && argument != "-h" && argument != "--version"))
    {
        std::cerr << "vacillo: unexpected argument '" << arguments.joinIntoString (" ") << "' (see --help)"
                  << std::endl;
        quitWith (wrongUsage);
        return true;
    }

    if (argument == "--version")
        std::cout << "vacillo " << getApplicationVersion() << "\n";
    else
        std::cout << getHelp();

    // A full disk or a closed pipe is no answer.
    if (! std::cout.flush())
    {
        std::cerr << "vacillo: cannot write to standard output" << std::endl;
        quitWith (failure);
        return true;
    }

    quitWith (success);
    return true;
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

    // A failed save is never a quiet success.
    if (! appProperties.saveIfNeeded())
    {
        std::cerr << "vacillo: cannot save the settings in "
                  << StandaloneSettings::getOptions().getDefaultFile().getFullPathName() << std::endl;

        if (getApplicationReturnValue() == success)
            setApplicationReturnValue (failure);
    }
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
           StandaloneSettings::describeFile() +
           " when the application quits.\n\n"
           "  -h, --help     show this help\n"
           "  --version      show the version\n\n"
           "SIGTERM, SIGINT (Ctrl-C) and SIGHUP quit it as its close button does.\n\n"
           "Exit status: 0 when quit, 1 without a display or when the settings or this answer cannot be written,\n"
           "2 wrong usage, 128 + N when quit by signal N.\n";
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
    // In place of the framework's own handler, which quits on SIGINT without saving anything; then the
    // signals held since the start may come.
    const auto signals = getQuitSignals();
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    action.sa_flags = SA_RESTART;
    action.sa_mask = signals;

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;

    for (const auto signal : quitSignals)
        sigaction (signal, sigismember (&ignoredAtStart, signal) ? &ignore : &action, nullptr);

    pthread_sigmask (SIG_UNBLOCK, &signals, nullptr);
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApplication(); }

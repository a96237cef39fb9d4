/*
 * Runs a program through fork and exec, and tracks it by its process id until its exit status has
 * been collected. isRunning() is the polling step beneath waitForExit() and stop(): it asks the
 * kernel without blocking and hands a finished child to reap(), which stores the result and resets
 * pid to -1. A pid of -1 thus also covers a failed fork, and the signalling methods then do
 * nothing.
 */
#include "ChildProcess.h"

#include <chrono>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
std::vector<std::string> environmentWith (const ChildProcess::Environment& extraVariables)
{
    std::vector<std::string> result;

    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry (*variable);
        // The name ends at the first equals sign: "A=b=c" gives "A". An inherited entry with a
        // replaced name is dropped, so the child does not see two values for it.
        const auto name = entry.substr (0, entry.find ('='));
        bool replaced = false;
        for (const auto& extra : extraVariables)
            replaced = replaced || extra.first == name;
        if (! replaced)
            result.push_back (entry);
    }

    for (const auto& [name, value] : extraVariables)
        result.push_back (name + "=" + value);

    return result;
}

// The pointers refer into the strings, which must outlive them unchanged. The closing null is how
// exec finds the end of the list.
std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& string : strings)
        pointers.push_back (string.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

ChildProcess::ChildProcess (const std::vector<std::string>& command, const Environment& extraVariables,
                            const std::string& logFile, int stopSignalToUse, const std::string& workingDirectory,
                            const std::string& errorLogFile)
    : stopSignal (stopSignalToUse)
{
    // Everything the child needs is built before the fork: the test process has other threads
    // (its JACK clients), so the child may only make async-signal-safe calls until it runs the program.
    auto arguments = command;
    auto environment = environmentWith (extraVariables);
    const auto argumentPointers = pointersTo (arguments);
    const auto environmentPointers = pointersTo (environment);
    const pid_t parent = getpid();

    pid = fork();

    if (pid == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that.
        if (getppid() != parent)
            _exit (127);

        const int log = open (logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int errorLog =
            errorLogFile.empty() ? log : open (errorLogFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0 && errorLog >= 0)
        {
            dup2 (log, STDOUT_FILENO);
            dup2 (errorLog, STDERR_FILENO);
        }

        // The logs are opened before this, so relative log paths refer to the test's directory,
        // not the child's.
        if (! workingDirectory.empty() && chdir (workingDirectory.c_str()) != 0)
            _exit (127);

        execvpe (argumentPointers[0], argumentPointers.data(), environmentPointers.data());
        _exit (127);
    }
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::isRunning()
{
    if (pid <= 0)
        return false;

    int status = 0;

    if (waitpid (pid, &status, WNOHANG) == 0)
        return true;

    reap (status);
    return false;
}

// Once waited for, the process id may be reused by the system, so it is forgotten here before a
// later signal could hit a stranger. A child ended by SIGKILL (9) gets status 137.
void ChildProcess::reap (int status)
{
    pid = -1;

    if (WIFEXITED (status))
        exitStatus = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        exitStatus = 128 + WTERMSIG (status);

    killedBySignal = WIFSIGNALED (status);
}

bool ChildProcess::sendSignal (int signal) { return pid > 0 && kill (pid, signal) == 0; }

std::optional<int> ChildProcess::waitForExit (std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;

    while (isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    // The last check catches an exit during the final sleep. The stored status stays, so later
    // calls return it again.
    return isRunning() ? std::nullopt : exitStatus;
}

void ChildProcess::stop()
{
    if (! isRunning())
        return;

    kill (pid, stopSignal);

    // 100 rounds of 50 ms give the child about five seconds to end by itself.
    for (int i = 0; i < 100 && isRunning(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    if (pid > 0)
    {
        int status = 0;
        kill (pid, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait may block; it also keeps the child
        // from staying a zombie.
        waitpid (pid, &status, 0);
        reap (status);
    }
}

std::vector<std::string> ChildProcess::withSignalIgnored (const std::string& signalName,
                                                          const std::vector<std::string>& command)
{
    // The shell takes the program as $0 and its arguments as $@, which preserves spaces in them.
    // exec keeps the process id, so signals reach the program and not a shell around it.
    std::vector<std::string> wrapped { "sh", "-c", "trap '' " + signalName + "; exec \"$0\" \"$@\"" };
    wrapped.insert (wrapped.end(), command.begin(), command.end());
    return wrapped;
}

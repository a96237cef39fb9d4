#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

/** A program the test starts and owns: stopped by its process id when the owner goes, also when a
    test fails half-way. It dies with the test process too, should that crash. */
class ChildProcess
{
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    /** Starts the command (looked up in PATH) with these variables added to the test's environment, in
        the working directory if one is given; its standard output and error go to the log file, its
        standard error to the error log instead if one is given. The stop signal is the one the program
        ends cleanly on. */
    ChildProcess (const std::vector<std::string>& command, const Environment& extraVariables,
                  const std::string& logFile, int stopSignal = SIGTERM, const std::string& workingDirectory = {},
                  const std::string& errorLogFile = {});
    ~ChildProcess();

    /** The command as a shell starts it with this signal ("HUP", "INT", ...) ignored, as `nohup` does: the
        program inherits the ignored signal. */
    static std::vector<std::string> withSignalIgnored (const std::string& signalName,
                                                       const std::vector<std::string>& command);

    bool isRunning();

    /** Sends the process a signal, as a user or the system would. */
    bool sendSignal (int signal);

    /** Waits for the process to end and gives its exit status, 128 + the signal's number when a signal ended
        it (as a shell says); none if it is still running when the time is up. */
    std::optional<int> waitForExit (std::chrono::milliseconds timeout);

    /** Whether, once it has ended, a signal ended it rather than the program itself. */
    bool wasKilledBySignal() const noexcept { return killedBySignal; }

    /** Asks the process to end with its stop signal, then kills it if it has not within a few seconds. */
    void stop();

private:
    void reap (int status);

    pid_t pid = -1;
    const int stopSignal;
    std::optional<int> exitStatus;
    bool killedBySignal = false;

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;
};

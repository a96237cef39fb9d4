#pragma once

#include <csignal>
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

    /** Starts the command (looked up in PATH) with these variables added to the test's environment;
        its standard output and error go to the log file. The stop signal is the one the program ends
        cleanly on. */
    ChildProcess (const std::vector<std::string>& command, const Environment& extraVariables,
                  const std::string& logFile, int stopSignal = SIGTERM);
    ~ChildProcess();

    bool isRunning();

    /** Asks the process to end with its stop signal, then kills it if it has not within a few seconds. */
    void stop();

private:
    pid_t pid = -1;
    const int stopSignal;

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;
};

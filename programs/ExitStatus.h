#pragma once

/** How the programs end, as a shell reads it. */
namespace ExitStatus
{
enum : int
{
    success = 0,
    failure = 1, // a file, a display or an answer the program needed and did not get
    wrongUsage = 2
};

/** Quit by signal N: 128 + N. */
inline int forSignal (int signal) { return 128 + signal; }
} // namespace ExitStatus

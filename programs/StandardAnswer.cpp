/*
 * Writes the text and flushes it at once, so that a failed write is known before the exit status
 * is chosen.
 */
#include "StandardAnswer.h"

#include "ExitStatus.h"

#include <iostream>

int answerOnStandardOutput (const char* program, const std::string& answer)
{
    if (! (std::cout << answer).flush())
    {
        std::cerr << program << ": cannot write to standard output" << std::endl;
        return ExitStatus::failure;
    }

    return ExitStatus::success;
}

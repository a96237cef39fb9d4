#pragma once

#include <string>

/** Writes the answer to --help or --version on standard output, and says how the program ends: success, or
    failure (with a line on standard error) when the answer could not be written, as on a full disk or a
    closed pipe, which a reader never sees. */
int answerOnStandardOutput (const char* program, const std::string& answer);

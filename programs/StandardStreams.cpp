/*
 * Walks the descriptors in the order 0, 1, 2, so that a closed one is the lowest free number when
 * /dev/null is opened for it.
 */
#include "StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

void StandardStreams::keepOpen()
{
    for (const auto stream : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
    {
        if (::fcntl (stream, F_GETFD) != -1 || errno != EBADF)
            continue;

        // The lowest free number is the stream's own.
        if (::open ("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY) != stream)
            continue;

        if (stream == STDOUT_FILENO)
            std::cout.setstate (std::ios::badbit);
    }
}

#pragma once

/** The programs' standard streams, made safe to use however the programs were started. */
class StandardStreams
{
public:
    /** Opens /dev/null in place of any of the three standard streams that is closed. A program started with
        one closed would otherwise hand its number to the next file it opens (the framework's message queue,
        say) and write its output there. A standard output found closed stays unusable: std::cout fails, so
        that an answer that could not be given is never reported as given. Call it first, before the
        framework starts. */
    static void keepOpen();
};

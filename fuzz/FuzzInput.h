#pragma once

#include <atomic>

/** Marks the time a fuzz target spends on one input. The fuzz trees' logger makes a framework assertion a
    finding only then: the framework stays up until the process exits, and its holders of singletons
    assert at exit that they are empty, which says nothing about any input. */
class FuzzInput
{
public:
    FuzzInput() { running().store (true); }
    ~FuzzInput() { running().store (false); }

    static bool isRunning() { return running().load(); }

private:
    static std::atomic<bool>& running()
    {
        static std::atomic<bool> flag { false };
        return flag;
    }
};

#pragma once

#include <chrono>
#include <functional>
#include <thread>

/** Polls the condition until it holds or the time is up; whether it held. For what another process does
    in its own time. */
inline bool waitUntil (std::chrono::milliseconds timeout, const std::function<bool()>& condition)
{
    for (const auto deadline = std::chrono::steady_clock::now() + timeout; ! condition();)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return true;
}

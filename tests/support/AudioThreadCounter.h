#pragma once

#include <functional>

/** Counts the heap allocations and mutex locks that some work makes on the calling thread. An executable
    that links AudioThreadCounter.cpp replaces the global operator new and delete and wraps the C
    allocator and pthread_mutex_lock (which the framework and the C++ library use directly), for its own
    code and, when it exports them (ENABLE_EXPORTS), for every library it loads. */
struct AudioThreadCounts
{
    int allocations = 0;
    int locks = 0;
};

AudioThreadCounts countOnThisThread (const std::function<void()>& work);

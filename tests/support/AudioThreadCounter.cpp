/*
 * Interposes the allocator and the mutex lock to count their use during one piece of work.
 * countOnThisThread clears the thread's counters, raises its flag and runs the work; the
 * replacements add to the counters while that flag is up, then pass the request to glibc. Counters
 * and flag are thread-local, so other threads' activity is not counted.
 */
#include "AudioThreadCounter.h"

#include <dlfcn.h>
#include <new>
#include <pthread.h>

// These glibc entry points lie beneath the replaced malloc family. Calling malloc here instead
// would make the replacement call itself, and operator new would count twice.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;
thread_local int locks = 0;

void noteAllocation()
{
    if (counting)
        ++allocations;
}

void* allocate (std::size_t size)
{
    noteAllocation();
    // A size of zero becomes one byte, since operator new must return a non-null pointer even
    // then.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow form hands a failed allocation back as null, where allocate() would throw.
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }

extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        // A realloc counts as one allocation even if the block stays where it is.
        noteAllocation();
        return __libc_realloc (p, size);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        // RTLD_NEXT finds the definition after this one in the search order, so the real lock is
        // still taken.
        static const auto next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        if (counting)
            ++locks;
        return next (mutex);
    }
}

AudioThreadCounts countOnThisThread (const std::function<void()>& work)
{
    // A nested call would clear the outer call's counts and switch its counting off.
    allocations = locks = 0;
    counting = true;
    work();
    counting = false;
    return { allocations, locks };
}

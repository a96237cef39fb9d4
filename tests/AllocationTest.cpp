// Proves that processBlock allocates nothing and takes no lock. This executable replaces the global
// operator new and delete, and wraps the C allocator and pthread_mutex_lock (which the framework and
// the C++ library use directly), counting calls made on this thread while counting is on.

#include "HostSimulation.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <new>
#include <pthread.h>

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
        noteAllocation();
        return __libc_realloc (p, size);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        using Lock = int (*) (pthread_mutex_t*);
        static const auto next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        if (counting)
            ++locks;
        return next (mutex);
    }
}

namespace
{
struct Counts
{
    int allocations, locks;
};

Counts countDuring (VacilloAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    allocations = locks = 0;
    counting = true;
    processor.processBlock (buffer, midi);
    counting = false;
    return { allocations, locks };
}

} // namespace

TEST (AudioThread, CountingSeesAllocationsAndLocks)
{
    allocations = locks = 0;
    counting = true;
    int* volatile object = new int (1);
    delete object;
    void* volatile block = std::malloc (16);
    std::free (block);
    {
        std::mutex mutex;
        const std::lock_guard<std::mutex> guard (mutex);
    }
    counting = false;

    EXPECT_EQ (allocations, 2);
    EXPECT_GE (locks, 1);
}

TEST (AudioThread, ProcessBlockNeitherAllocatesNorLocks)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels == 1 ? "mono" : "stereo");
        VacilloAudioProcessor processor;
        auto& parameters = processor.getParameters();
        juce::AudioBuffer<float> buffer (channels, 512);

        prepareAsHost (processor, channels, 44100.0);
        auto first = countDuring (processor, buffer);
        EXPECT_EQ (first.allocations, 0) << "first block after prepareToPlay";
        EXPECT_EQ (first.locks, 0) << "first block after prepareToPlay";

        prepareAsHost (processor, channels, 96000.0);
        auto afterRateChange = countDuring (processor, buffer);
        EXPECT_EQ (afterRateChange.allocations, 0) << "after a sample-rate change";
        EXPECT_EQ (afterRateChange.locks, 0) << "after a sample-rate change";

        for (int block = 0; block < 400; ++block)
        {
            for (int i = 0; i < 6; ++i)
                parameters[i]->setValueNotifyingHost ((float) ((block * (i + 3)) % 101) / 100.0f);

            for (int c = 0; c < channels; ++c)
                for (int j = 0; j < 512; ++j)
                    buffer.setSample (c, j, std::sin ((float) (block * 512 + j) * 0.01f));

            const auto automated = countDuring (processor, buffer);
            ASSERT_EQ (automated.allocations, 0) << "automated block " << block;
            ASSERT_EQ (automated.locks, 0) << "automated block " << block;
        }
    }
}

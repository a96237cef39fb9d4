#include "Lv2MessageThread.h"

// The framework's own step of its Linux event loop, which it declares only in its plug-in clients' sources:
// it dispatches what is pending and returns false when nothing was.
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
using juce::detail::dispatchNextMessageOnSystemQueue;
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
using juce::dispatchNextMessageOnSystemQueue;
#endif

Lv2MessageThread::Lv2MessageThread() : juce::Thread ("Vacillo message thread") { start(); }

Lv2MessageThread::~Lv2MessageThread()
{
    // The framework shuts down on the thread that lets it go, which is its message thread for that.
    stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void Lv2MessageThread::start()
{
    running.reset();
    startThread();
    running.wait();
}

void Lv2MessageThread::stop() { stopThread (-1); }

void Lv2MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    running.signal();

    while (! threadShouldExit())
        if (! dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

Lv2HostDrivenLoop::Lv2HostDrivenLoop()
{
    messageThread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

Lv2HostDrivenLoop::~Lv2HostDrivenLoop() { messageThread->start(); }

void Lv2HostDrivenLoop::dispatchPending()
{
    while (dispatchNextMessageOnSystemQueue (true))
    {
    }
}

#pragma once

#include <juce_events/juce_events.h>

/** The framework's message thread inside an LV2 host, shared by every instance and editor of the process.
    The framework needs one: the parameter tree flushes its values on a timer, and the editor's controls
    follow their parameters through asynchronous updates. While no editor is open, this thread of the
    plug-in's own dispatches the framework's messages. An open editor lives on the host's GUI thread, and
    while one is open (see Lv2HostDrivenLoop) that thread dispatches them instead, so that components are
    only ever touched from one thread. */
class Lv2MessageThread : private juce::Thread
{
public:
    Lv2MessageThread();
    ~Lv2MessageThread() override;

    /** Makes this thread the message thread again, and returns once it is. */
    void start();
    void stop();

private:
    void run() override;

    juce::ScopedJuceInitialiser_GUI framework; // before the thread starts and after it stops
    juce::WaitableEvent running;
};

/** Makes the host's GUI thread the framework's message thread for as long as an editor is open, in place of
    the shared thread, and dispatches what is pending each time the host gives the editor time (the UI's
    idle function). Shared by every open editor: the first one to open makes it, the last one to close
    ends it and hands the messages back to the shared thread. */
class Lv2HostDrivenLoop
{
public:
    Lv2HostDrivenLoop();
    ~Lv2HostDrivenLoop();

    void dispatchPending();

private:
    juce::SharedResourcePointer<Lv2MessageThread> messageThread;
};

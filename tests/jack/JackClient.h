#pragma once

#include <jack/jack.h>

#include <string>
#include <vector>

/** A client of one named JACK server, closed when it goes. An owner that gives it a process callback
    declares it after everything the callback touches, so that the client closes first. */
class JackClient
{
public:
    /** Opens the client; never starts a server. Check isOpen. */
    JackClient (const std::string& serverName, const std::string& clientName);
    ~JackClient();

    bool isOpen() const { return client != nullptr; }

    /** All ports of the named client with these flags (JackPortIsInput or JackPortIsOutput), in
        their order of registration. */
    std::vector<std::string> getPortsOf (const std::string& clientName, unsigned long flags) const;

    /** The ports this port is connected to. */
    std::vector<std::string> getConnections (const std::string& portName) const;

    jack_port_t* addAudioPort (const char* name, unsigned long flags);

    /** Starts calling the callback on the server's process thread, where it must not allocate or lock. */
    bool activate (JackProcessCallback callback, void* argument);

    jack_client_t* get() const { return client; }

private:
    jack_client_t* client = nullptr;

    JackClient (const JackClient&) = delete;
    JackClient& operator= (const JackClient&) = delete;
};

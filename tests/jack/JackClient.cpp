/*
 * Owns one JACK client handle, opened in the constructor and closed in the destructor. A failed
 * open leaves the handle null, so isOpen has to be checked before the other calls. Lists of port
 * names go through takeNames, which copies them and frees JACK's array.
 */
#include "JackClient.h"

namespace
{
/** The names jack_get_ports and jack_port_get_connections return, which the caller frees. */
std::vector<std::string> takeNames (const char** names)
{
    std::vector<std::string> result;

    // JACK returns null, not an empty array, when there are no names.
    if (names == nullptr)
        return result;

    for (const char** name = names; *name != nullptr; ++name)
        result.emplace_back (*name);

    jack_free (names);
    return result;
}
} // namespace

JackClient::JackClient (const std::string& serverName, const std::string& clientName)
{
    // With the exact-name option a name already in use makes the open fail; otherwise JACK would
    // pick another.
    const auto options = (jack_options_t) (JackNoStartServer | JackServerName | JackUseExactName);
    client = jack_client_open (clientName.c_str(), options, nullptr, serverName.c_str());
}

JackClient::~JackClient()
{
    if (client != nullptr)
        jack_client_close (client);
}

std::vector<std::string> JackClient::getPortsOf (const std::string& clientName, unsigned long flags) const
{
    // The pattern is a regular expression; client names in these tests hold no special characters.
    return takeNames (jack_get_ports (client, ("^" + clientName + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, flags));
}

std::vector<std::string> JackClient::getConnections (const std::string& portName) const
{
    // An unknown port gives the same empty list as an unconnected one.
    const auto* port = jack_port_by_name (client, portName.c_str());
    return port == nullptr ? std::vector<std::string>() : takeNames (jack_port_get_all_connections (client, port));
}

jack_port_t* JackClient::addAudioPort (const char* name, unsigned long flags)
{
    return jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, flags, 0);
}

bool JackClient::activate (JackProcessCallback callback, void* argument)
{
    // The callback goes in first, as JACK does not accept one on an active client.
    return jack_set_process_callback (client, callback, argument) == 0 && jack_activate (client) == 0;
}

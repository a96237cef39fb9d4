/*
 * Loads one folder of LV2 bundles into a lilv world and answers questions about the plug-in found
 * there. The port queries hand plugin straight to lilv, so callers check it for null after
 * construction.
 */
#include "Lv2Host.h"

Lv2Host::Lv2Host (const char* bundleFolder, const char* pluginUri) : world (lilv_world_new())
{
    // Only the build's own bundle, never a copy installed in the user's or the system's folders.
    const Node path (lilv_new_string (world, bundleFolder), lilv_node_free);
    // Loading reads this option, so it has to be set before lilv_world_load_all.
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path.get());
    lilv_world_load_all (world);

    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri (pluginUri).get());
}

// The plug-in and its ports belong to the world, so they need no release of their own and must not
// be used after it.
Lv2Host::~Lv2Host() { lilv_world_free (world); }

Lv2Host::Node Lv2Host::uri (const char* text) const { return { lilv_new_uri (world, text), lilv_node_free }; }

const LilvPort* Lv2Host::port (const std::string& symbol) const
{
    const Node node (lilv_new_string (world, symbol.c_str()), lilv_node_free);
    return lilv_plugin_get_port_by_symbol (plugin, node.get());
}

uint32_t Lv2Host::indexOf (const std::string& symbol) const { return lilv_port_get_index (plugin, port (symbol)); }

std::vector<std::string> Lv2Host::controlSymbols() const
{
    std::vector<std::string> symbols;

    for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);

        if (portIs (port, LV2_CORE__ControlPort))
            symbols.emplace_back (lilv_node_as_string (lilv_port_get_symbol (plugin, port)));
    }

    return symbols;
}

bool Lv2Host::portIs (const LilvPort* port, const char* classUri) const
{
    return lilv_port_is_a (plugin, port, uri (classUri).get());
}

std::vector<std::string> Lv2Host::values (const LilvNode* subject, const char* predicateUri) const
{
    std::vector<std::string> result;
    // The null object is a wildcard. The matches belong to the caller, and their text is copied
    // into result before they are freed.
    LilvNodes* nodes = lilv_world_find_nodes (world, subject, uri (predicateUri).get(), nullptr);

    LILV_FOREACH (nodes, i, nodes)
    result.emplace_back (lilv_node_as_string (lilv_nodes_get (nodes, i)));

    lilv_nodes_free (nodes);
    return result;
}

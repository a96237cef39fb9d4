#pragma once

#include "UridMap.h"

#include <lilv/lilv.h>

#include <memory>
#include <string>
#include <vector>

/** What an LV2 host sets up once for a plug-in: a lilv world that sees only one folder of bundles, the
    plug-in found there, the URID map its instances share, and what its description says. */
class Lv2Host
{
public:
    Lv2Host (const char* bundleFolder, const char* pluginUri);
    ~Lv2Host();

    using Node = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;

    Node uri (const char* text) const;

    /** The port with this symbol; null when the plug-in has none. */
    const LilvPort* port (const std::string& symbol) const;
    uint32_t indexOf (const std::string& symbol) const;

    /** The symbols of the plug-in's control ports, in index order. */
    std::vector<std::string> controlSymbols() const;

    bool portIs (const LilvPort* port, const char* classUri) const;

    /** Every object of (subject, predicate) in the world, as text. */
    std::vector<std::string> values (const LilvNode* subject, const char* predicateUri) const;

    UridMap urids;
    LilvWorld* const world;
    const LilvPlugin* plugin = nullptr; // null when the folder holds no such plug-in
};

#include "Lv2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>

#include <memory>

namespace
{
using Node = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;

Node uriNode (LilvWorld* world, const char* uri) { return { lilv_new_uri (world, uri), lilv_node_free }; }
} // namespace

Lv2Host::Lv2Host (const char* bundleFolder, const char* pluginUri, double rate, int block)
    : sampleRate (rate), blockSize (block), world (lilv_world_new()),
      blockLength (block), options { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength),
                                       sizeof (int32_t), urids.map (LV2_ATOM__Int), &blockLength },
                                     { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength),
                                       sizeof (int32_t), urids.map (LV2_ATOM__Int), &blockLength },
                                     { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } },
      mapFeature { LV2_URID__map, &urids.mapFeature }, unmapFeature { LV2_URID__unmap, &urids.unmapFeature },
      optionsFeature { LV2_OPTIONS__options, options }, boundedBlockLengthFeature { LV2_BUF_SIZE__boundedBlockLength,
                                                                                    nullptr },
      featureList { &mapFeature, &unmapFeature, &optionsFeature, &boundedBlockLengthFeature, nullptr }
{
    // Only the build's own bundle, never a copy installed in the user's or the system's folders.
    const Node path (lilv_new_string (world, bundleFolder), lilv_node_free);
    lilv_world_set_option (world, LILV_OPTION_LV2_PATH, path.get());
    lilv_world_load_all (world);

    const auto uri = uriNode (world, pluginUri);
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.get());
}

Lv2Host::~Lv2Host() { lilv_world_free (world); }

std::map<std::string, std::string> Lv2Host::propertiesByLabel() const
{
    std::map<std::string, std::string> result;
    const auto writable = uriNode (world, LV2_PATCH__writable);
    LilvNodes* properties = lilv_plugin_get_value (plugin, writable.get());

    LILV_FOREACH (nodes, i, properties)
    {
        const LilvNode* property = lilv_nodes_get (properties, i);
        result[nodeText (property, LILV_NS_RDFS "label")] = lilv_node_as_uri (property);
    }

    lilv_nodes_free (properties);
    return result;
}

std::string Lv2Host::nodeText (const LilvNode* subject, const char* predicateUri) const
{
    const auto predicate = uriNode (world, predicateUri);
    const Node value (lilv_world_get (world, subject, predicate.get(), nullptr), lilv_node_free);
    return value != nullptr ? lilv_node_as_string (value.get()) : std::string();
}

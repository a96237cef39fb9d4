/*
 * Numbers URIs by their position in a growing list, so map and unmap are inverse lookups under one
 * lock.
 */
#include "UridMap.h"

UridMap::UridMap()
    : mapFeature { this,
                   [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*> (self)->map (uri); } },
      unmapFeature { this, [] (LV2_URID_Unmap_Handle self, LV2_URID urid)
                     { return static_cast<UridMap*> (self)->unmap (urid); } }
{
}

LV2_URID UridMap::map (const char* uri)
{
    const std::lock_guard<std::mutex> guard (lock);

    // The first URI gets 1, the second 2, and mapping the first again returns 1.
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return (LV2_URID) i + 1;

    uris.emplace_back (uri);
    return (LV2_URID) uris.size();
}

const char* UridMap::unmap (LV2_URID urid)
{
    const std::lock_guard<std::mutex> guard (lock);
    // 0 and numbers not yet given out yield null.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

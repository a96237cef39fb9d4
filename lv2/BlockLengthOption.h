#pragma once

#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>

/** The maximum block length among a host's options. LV2 gives it as a 4-byte atom:Int; Audacity hands it a
    size_t, as an atom:Int of 8 bytes; other hosts give an atom:Long. Each is read at the size it comes in.
    Nothing when the host gives none, or none above 0. */
std::optional<int64_t> findMaximumBlockLength (const LV2_Options_Option* options, const LV2_URID_Map& map);

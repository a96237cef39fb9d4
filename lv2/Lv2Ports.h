#pragma once

#include "plugin/ParameterTable.h"

#include <cstdint>
#include <string>

/** The LV2 bundle's ports, by index: the stereo audio pair in and out, then one control input per
    parameter, in the hosts' order (the six controls, then the theme switch). Hosts keep a session's port
    values by symbol, so the symbols must never change. */
namespace Lv2Ports
{
enum : uint32_t
{
    audioInLeft,
    audioInRight,
    audioOutLeft,
    audioOutRight,
    firstControl
};

inline constexpr uint32_t numFloatControls = (uint32_t) ParameterTable::floats.size();
inline constexpr uint32_t darkMode = firstControl + numFloatControls;
inline constexpr uint32_t numControls = numFloatControls + 1;
inline constexpr uint32_t count = firstControl + numControls;

inline constexpr bool isControl (uint32_t port) { return port >= firstControl && port < count; }

/** The parameter's ID as an LV2 symbol: "pitch speed" is "pitch_speed". */
inline std::string symbolFor (const char* parameterId)
{
    std::string symbol (parameterId);

    for (auto& c : symbol)
        if (c == ' ')
            c = '_';

    return symbol;
}
} // namespace Lv2Ports

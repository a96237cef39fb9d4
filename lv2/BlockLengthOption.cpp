/*
 * Walks a host's option array for the maximum block length and widens the integer it finds to 64
 * bits. Options identify their keys and types by the host's own numbers, so the URIs are mapped
 * before the walk. A matching entry with another type, another size or a value below 1 is passed
 * over, and the search goes on.
 */
#include "BlockLengthOption.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cstring>

namespace
{
template <typename Integer> int64_t read (const void* value)
{
    Integer number;
    std::memcpy (&number, value, sizeof (number)); // a host's option need not be aligned
    return (int64_t) number;
}

std::optional<int64_t> readInteger (const LV2_Options_Option& option, LV2_URID atomInt, LV2_URID atomLong)
{
    if (option.value == nullptr || (option.type != atomInt && option.type != atomLong))
        return {};

    if (option.size == sizeof (int32_t))
        return read<int32_t> (option.value);

    if (option.size == sizeof (int64_t))
        return read<int64_t> (option.value);

    return {};
}
} // namespace

std::optional<int64_t> findMaximumBlockLength (const LV2_Options_Option* options, const LV2_URID_Map& map)
{
    if (options == nullptr)
        return {};

    const auto key = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto atomInt = map.map (map.handle, LV2_ATOM__Int);
    const auto atomLong = map.map (map.handle, LV2_ATOM__Long);

    // A zero key ends the array, which carries no count.
    for (auto* option = options; option->key != 0; ++option)
        if (option->key == key)
            if (const auto length = readInteger (*option, atomInt, atomLong); length && *length > 0)
                return length;

    return {};
}

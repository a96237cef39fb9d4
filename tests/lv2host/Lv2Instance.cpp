/*
 * Instantiates the plug-in with a chosen set of host options, wires its ports to memory held here,
 * and moves audio, control values and state through it. The constructor builds the options and
 * features first, since instantiation reads them, and connects ports only if an instance came
 * back. Control values live in one vector indexed by port number, which the plug-in, the setters
 * and both state callbacks share. Activation is a separate call, to be made before audio is run.
 */
#include "Lv2Instance.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace
{
// Passing null for minimum and maximum asks lilv for the default alone. The node returned belongs
// to the caller, hence the free; a port without a default starts at 0.
float defaultValueOf (const Lv2Host& host, const LilvPort* port)
{
    LilvNode* defaultValue = nullptr;
    lilv_port_get_range (host.plugin, port, &defaultValue, nullptr, nullptr);
    const float value = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
    lilv_node_free (defaultValue);
    return value;
}

int logTo (LV2_Log_Handle handle, LV2_URID, const char* format, va_list arguments)
{
    char text[1024];
    // vsnprintf cuts the text at 1023 characters plus the terminator but returns the untruncated
    // length, so a 2000-character message logs 1023 and reports 2000.
    const int length = std::vsnprintf (text, sizeof (text), format, arguments);
    *static_cast<std::string*> (handle) += text;
    return length;
}

int logFormatted (LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list arguments;
    va_start (arguments, format);
    const int length = logTo (handle, type, format, arguments);
    va_end (arguments);
    return length;
}
} // namespace

Lv2Instance::Lv2Instance (Lv2Host& hostToUse, double rateToUse, int length, BlockLengthOption blockLengthOption)
    : host (hostToUse), sampleRate (rateToUse), blockLength (length)
{
    setFeatures (blockLengthOption);
    instance = lilv_plugin_instantiate (host.plugin, sampleRate, features.data());

    if (instance != nullptr)
        connectPorts();
}

Lv2Instance::~Lv2Instance()
{
    // LV2 pairs deactivate with an earlier activate, so an instance that was never activated is
    // freed directly.
    if (isActive)
        lilv_instance_deactivate (instance);

    lilv_instance_free (instance);
}

void Lv2Instance::setFeatures (BlockLengthOption option)
{
    auto& map = host.urids;
    const auto atomInt = map.map (LV2_ATOM__Int);
    auto add = [this] (const char* key, uint32_t size, LV2_URID type, const void* value) {
        // An option holds the address of its value, not a copy. The values are therefore members,
        // which stay valid as long as the instance may read them.
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, host.urids.map (key), size, type, value });
    };

    blockLength32 = blockLength;
    blockLength64 = blockLength;
    rate = (float) sampleRate;

    switch (option)
    {
    case BlockLengthOption::int32:
        add (LV2_BUF_SIZE__minBlockLength, sizeof (int32_t), atomInt, &one);
        add (LV2_BUF_SIZE__maxBlockLength, sizeof (int32_t), atomInt, &blockLength32);
        break;
    case BlockLengthOption::audacity:
        // The type says atom:Int while the size says 8 bytes: the mismatch is the case under test,
        // so the value must point at a 64-bit member.
        add (LV2_BUF_SIZE__maxBlockLength, sizeof (int64_t), atomInt, &blockLength64);
        add (LV2_BUF_SIZE__minBlockLength, sizeof (int64_t), atomInt, &one64);
        add (LV2_BUF_SIZE__nominalBlockLength, sizeof (int64_t), atomInt, &blockLength64);
        add (LV2_BUF_SIZE__sequenceSize, sizeof (int32_t), atomInt, &sequenceSize);
        add (LV2_PARAMETERS__sampleRate, sizeof (float), map.map (LV2_ATOM__Float), &rate);
        break;
    case BlockLengthOption::int64:
        add (LV2_BUF_SIZE__maxBlockLength, sizeof (int64_t), map.map (LV2_ATOM__Long), &blockLength64);
        break;
    case BlockLengthOption::none:
        add (LV2_PARAMETERS__sampleRate, sizeof (float), map.map (LV2_ATOM__Float), &rate);
        break;
    }

    // A zero key and null value end the array. No real option can be mistaken for it, because the
    // URID map numbers from 1.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    log = { &logged, logFormatted, logTo };

    // The options pointer is taken here, so nothing may be added to the options after this point
    // or the vector could move its storage.
    featureStorage = { { LV2_URID__map, &map.mapFeature },
                       { LV2_URID__unmap, &map.unmapFeature },
                       { LV2_OPTIONS__options, options.data() },
                       { LV2_LOG__log, &log } };

    if (option != BlockLengthOption::none)
        featureStorage.push_back ({ LV2_BUF_SIZE__boundedBlockLength, nullptr });

    // Pointers into the feature storage are collected only once it is complete; a later push_back
    // there could leave them dangling. The null added last ends the list for the plug-in and lilv.
    for (const auto& feature : featureStorage)
        features.push_back (&feature);

    features.push_back (nullptr);
}

void Lv2Instance::connectPorts()
{
    const auto numPorts = lilv_plugin_get_num_ports (host.plugin);
    // Sized once, before any address is handed out, because the plug-in keeps pointers to the
    // elements. There is a slot for every port, so a port index needs no translation; slots of
    // non-control ports stay unused.
    controls.assign (numPorts, 0.0f);

    for (auto& buffer : buffers)
        buffer.assign ((size_t) blockLength, 0.0f);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (host.plugin, index);

        if (host.portIs (port, LV2_CORE__ControlPort))
        {
            controls[index] = defaultValueOf (host, port);
            lilv_instance_connect_port (instance, index, &controls[index]);
        }
    }

    // The order matches the four buffers: inputs at 0 and 1, outputs at 2 and 3.
    const char* audioPorts[] = { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2" };

    for (size_t k = 0; k < buffers.size(); ++k)
        lilv_instance_connect_port (instance, host.indexOf (audioPorts[k]), buffers[k].data());
}

// Uses whatever connections are in place: separate buffers after construction, or those the last
// process call left.
void Lv2Instance::run() { lilv_instance_run (instance, (uint32_t) blockLength); }

void Lv2Instance::activate()
{
    lilv_instance_activate (instance);
    isActive = true;
}

// The plug-in's port points at this element, so it sees the new value on its next run without
// reconnecting.
void Lv2Instance::setControl (const std::string& symbol, float value) { controls[host.indexOf (symbol)] = value; }

float Lv2Instance::control (const std::string& symbol) const { return controls[host.indexOf (symbol)]; }

Stereo Lv2Instance::process (const Stereo& input, Buffers connection)
{
    const auto total = input[0].size();
    Stereo output { std::vector<float> (total), std::vector<float> (total) };

    // Where each port's data is: the two inputs always in the first two buffers.
    const std::array<size_t, 2> outputBuffer = connection == Buffers::separate  ? std::array<size_t, 2> { 2, 3 }
                                               : connection == Buffers::inPlace ? std::array<size_t, 2> { 0, 1 }
                                                                                : std::array<size_t, 2> { 1, 0 };
    const uint32_t audioIn[2] = { host.indexOf ("audio_in_1"), host.indexOf ("audio_in_2") };
    const uint32_t audioOut[2] = { host.indexOf ("audio_out_1"), host.indexOf ("audio_out_2") };

    // The last block takes what is left: 1200 samples at a block length of 512 run as 512, 512 and
    // 176. The block length must be positive for the loop to advance, and the second channel at
    // least as long as the first.
    for (size_t start = 0; start < total; start += (size_t) blockLength)
    {
        const auto length = std::min ((size_t) blockLength, total - start);

        for (size_t c = 0; c < 2; ++c)
        {
            std::copy_n (input[c].begin() + (long) start, length, buffers[c].begin());
            lilv_instance_connect_port (instance, audioIn[c], buffers[c].data());
            // When crossed, output 1 shares input 2's buffer and output 2 shares input 1's. Both
            // inputs are filled before the run, so the plug-in alone decides whether it overwrites
            // samples it has yet to read.
            lilv_instance_connect_port (instance, audioOut[c], buffers[outputBuffer[c]].data());
        }

        lilv_instance_run (instance, (uint32_t) length);

        for (size_t c = 0; c < 2; ++c)
            std::copy_n (buffers[outputBuffer[c]].begin(), length, output[c].begin() + (long) start);
    }

    return output;
}

std::string Lv2Instance::saveState()
{
    // lilv calls this for port values. It returns a pointer into the control vector, which stays
    // valid because that vector is not resized after the ports are connected.
    auto portValue = [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void*
    {
        auto& owner = *static_cast<Lv2Instance*> (self);
        *size = sizeof (float);
        *type = owner.host.urids.map (LV2_ATOM__Float);
        return &owner.controls[owner.host.indexOf (symbol)];
    };

    LilvState* state = lilv_state_new_from_instance (host.plugin, instance, &host.urids.mapFeature, nullptr, nullptr,
                                                     nullptr, nullptr, portValue, this, 0, features.data());

    if (state == nullptr)
        return {};

    char* text = lilv_state_to_string (host.world, &host.urids.mapFeature, &host.urids.unmapFeature, state,
                                       "urn:korvane:vacillo:test-state", nullptr);
    std::string result (text != nullptr ? text : "");
    lilv_free (text);
    lilv_state_free (state);
    return result;
}

bool Lv2Instance::restoreState (const std::string& text)
{
    return restore (lilv_state_new_from_string (host.world, &host.urids.mapFeature, text.c_str()));
}

bool Lv2Instance::restoreStateFile (const std::string& path)
{
    return restore (lilv_state_new_from_file (host.world, &host.urids.mapFeature, nullptr, path.c_str()));
}

// Takes ownership of the state from either loader and frees it. True means lilv could read the
// document, not that the plug-in accepted each property.
bool Lv2Instance::restore (LilvState* state)
{
    if (state == nullptr)
        return false;

    auto setPortValue = [] (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& owner = *static_cast<Lv2Instance*> (self);

        // A value of another type or size is skipped, leaving that control as it was.
        if (size == sizeof (float) && type == owner.host.urids.map (LV2_ATOM__Float))
            std::memcpy (&owner.controls[owner.host.indexOf (symbol)], value, sizeof (float));
    };

    lilv_state_restore (state, instance, setPortValue, this, 0, features.data());
    lilv_state_free (state);
    return true;
}

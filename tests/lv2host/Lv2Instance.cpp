#include "Lv2Instance.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <cmath>
#include <memory>

namespace
{
constexpr size_t atomBufferBytes = 64 * 1024;

using Node = std::unique_ptr<LilvNode, decltype (&lilv_node_free)>;

bool portIs (const Lv2Host& host, const LilvPort* port, const char* classUri)
{
    const Node node (lilv_new_uri (host.world, classUri), lilv_node_free);
    return lilv_port_is_a (host.plugin, port, node.get());
}

float defaultValueOf (const Lv2Host& host, const LilvPort* port)
{
    LilvNode* defaultValue = nullptr;
    lilv_port_get_range (host.plugin, port, &defaultValue, nullptr, nullptr);
    const float value = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
    lilv_node_free (defaultValue);
    return value;
}

/** Makes the buffer an empty sequence of `capacity` bytes' room, as a host hands it to a plug-in's output
    port before each block. */
void clearOutput (std::vector<uint64_t>& buffer, LV2_URID chunk)
{
    auto* atom = reinterpret_cast<LV2_Atom*> (buffer.data());
    atom->type = chunk;
    atom->size = (uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
}
} // namespace

Lv2Instance::Lv2Instance (Lv2Host& hostToUse)
    : host (hostToUse), controlInput (atomBufferBytes / sizeof (uint64_t)),
      notifyOutput (atomBufferBytes / sizeof (uint64_t)), atomChunk (host.urids.map (LV2_ATOM__Chunk)),
      atomFloat (host.urids.map (LV2_ATOM__Float)), atomObject (host.urids.map (LV2_ATOM__Object)),
      atomUrid (host.urids.map (LV2_ATOM__URID)), patchSet (host.urids.map (LV2_PATCH__Set)),
      patchProperty (host.urids.map (LV2_PATCH__property)), patchValue (host.urids.map (LV2_PATCH__value))
{
    instance = lilv_plugin_instantiate (host.plugin, host.sampleRate, host.features());

    if (instance != nullptr)
        connectPorts();
}

Lv2Instance::~Lv2Instance()
{
    if (isActive)
        lilv_instance_deactivate (instance);

    lilv_instance_free (instance);
}

void Lv2Instance::connectPorts()
{
    const auto numPorts = lilv_plugin_get_num_ports (host.plugin);
    audio.resize (numPorts);
    controls.resize (numPorts);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (host.plugin, index);
        void* data = nullptr;

        if (portIs (host, port, LV2_CORE__AudioPort))
        {
            audio[index].assign ((size_t) host.blockSize, 0.0f);
            data = audio[index].data();
        }
        else if (portIs (host, port, LV2_CORE__ControlPort))
        {
            controls[index] = defaultValueOf (host, port);
            data = &controls[index];
        }
        else if (portIs (host, port, LV2_ATOM__AtomPort))
        {
            data = portIs (host, port, LV2_CORE__InputPort) ? controlInput.data() : notifyOutput.data();
        }

        lilv_instance_connect_port (instance, index, data);
    }
}

void Lv2Instance::activate()
{
    lilv_instance_activate (instance);
    isActive = true;
}

void Lv2Instance::setProperty (const std::string& property, float value) { pending.push_back ({ property, value }); }

std::vector<PatchSet> Lv2Instance::runBlock()
{
    writeControlInput();
    clearOutput (notifyOutput, atomChunk);

    for (auto& samples : audio)
        std::fill (samples.begin(), samples.end(), 0.0f);

    lilv_instance_run (instance, (uint32_t) host.blockSize);
    return readNotifications();
}

void Lv2Instance::writeControlInput()
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &host.urids.mapFeature);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlInput.data()), atomBufferBytes);

    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

    for (const auto& message : pending)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, host.urids.map (message.property.c_str()));
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, message.value);
        lv2_atom_forge_pop (&forge, &object);
    }

    lv2_atom_forge_pop (&forge, &sequence);
    pending.clear();
}

std::vector<PatchSet> Lv2Instance::readNotifications() const
{
    std::vector<PatchSet> result;
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (notifyOutput.data());

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (event->body.type != atomObject || object->body.otype != patchSet)
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);

        // A message without a property or a float value still counts, as one no host could use.
        const bool isWellFormed =
            property != nullptr && property->type == atomUrid && value != nullptr && value->type == atomFloat;
        const char* uri = isWellFormed ? host.urids.unmap (((const LV2_Atom_URID*) property)->body) : nullptr;

        result.push_back ({ uri != nullptr ? uri : "(malformed patch:Set)",
                            isWellFormed ? ((const LV2_Atom_Float*) value)->body : NAN });
    }

    return result;
}

std::string Lv2Instance::saveState()
{
    LilvState* state = lilv_state_new_from_instance (host.plugin, instance, &host.urids.mapFeature, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, 0, host.features());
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
    LilvState* state = lilv_state_new_from_string (host.world, &host.urids.mapFeature, text.c_str());

    if (state == nullptr)
        return false;

    lilv_state_restore (state, instance, nullptr, nullptr, 0, host.features());
    lilv_state_free (state);
    return true;
}

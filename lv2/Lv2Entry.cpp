// The bundle's two entry points: the plug-in's descriptor and its editor's, as LV2 hosts look them up.

#include "BlockLengthOption.h"
#include "Lv2Plugin.h"
#include "Lv2Ui.h"

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <cstring>

namespace
{
// Features come as an array of pointers closed by a null one, and the array itself may be null.
// The result is null both for an absent feature and for one without data. The cast is unchecked,
// so Data must be the type that LV2 defines for the URI.
template <typename Data> Data* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return static_cast<Data*> ((*feature)->data);

    return nullptr;
}

// A handle is the pointer that instantiate or instantiateUi returned, so each cast must name the
// same type that was created there.
Lv2Plugin& pluginOf (LV2_Handle handle) { return *static_cast<Lv2Plugin*> (handle); }
Lv2Ui& uiOf (LV2UI_Handle handle) { return *static_cast<Lv2Ui*> (handle); }

/** Every feature is optional. Without a maximum block length the plug-in processes in pieces of its own;
    without a URID map (lv2apply gives none) the host can have neither options nor state. */
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    const auto* map = findFeature<const LV2_URID_Map> (features, LV2_URID__map);
    const auto* options = findFeature<const LV2_Options_Option> (features, LV2_OPTIONS__options);
    const auto maximumBlockLength = map != nullptr ? findMaximumBlockLength (options, *map) : std::nullopt;

    // The host holds the instance from here until it calls the descriptor's cleanup, which deletes
    // it. Map and log may both be null.
    return new Lv2Plugin (sampleRate, map, findFeature<const LV2_Log_Log> (features, LV2_LOG__log), maximumBlockLength);
}

const void* extensionData (const char* uri)
{
    // Static, because the host keeps using the pointer after this call returns. The lambdas
    // capture nothing, so they convert to the plain function pointers of the C interface.
    static const LV2_State_Interface state {
        [] (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, uint32_t,
            const LV2_Feature* const*) { return pluginOf (handle).save (store, stateHandle); },
        [] (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle, uint32_t,
            const LV2_Feature* const*) { return pluginOf (handle).restore (retrieve, stateHandle); },
    };

    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char*,
                            LV2UI_Write_Function writeFunction, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    // The editor gets its time through the host's idle calls. Qtractor makes them without offering the idle
    // feature, so the feature is not asked for.
    void* parent = findFeature<void> (features, LV2_UI__parent);

    // Checked before anything is created, so a refusal leaves nothing to clean up.
    if (std::strcmp (pluginUri, VACILLO_LV2_URI) != 0 || parent == nullptr)
        return nullptr;

    // Resize and touch are null when the host does not offer them; only the parent is required.
    auto* ui = new Lv2Ui (writeFunction, controller, parent, findFeature<const LV2UI_Resize> (features, LV2_UI__resize),
                          findFeature<const LV2UI_Touch> (features, LV2_UI__touch));
    *widget = ui->getWidget();
    return ui;
}

const void* uiExtensionData (const char* uri)
{
    // The result of idle goes straight to the host, and LV2 takes a non-zero one to mean that the
    // editor has closed.
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle handle) { return uiOf (handle).idle(); } };
    return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idle : nullptr;
}
} // namespace

// A host asks for index 0, 1 and so on until it gets null, so index 1 ends the list after one
// plug-in.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // The entries are matched by position: connect, activate, run, deactivate, then cleanup.
    static const LV2_Descriptor descriptor {
        VACILLO_LV2_URI,
        instantiate,
        [] (LV2_Handle handle, uint32_t port, void* data) { pluginOf (handle).connect (port, data); },
        [] (LV2_Handle handle) { pluginOf (handle).activate(); },
        [] (LV2_Handle handle, uint32_t numSamples) { pluginOf (handle).run (numSamples); },
        [] (LV2_Handle handle) { pluginOf (handle).deactivate(); },
        [] (LV2_Handle handle) { delete &pluginOf (handle); },
        extensionData,
    };

    return index == 0 ? &descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // Here cleanup comes directly after instantiate, unlike in the plug-in's descriptor. The URI
    // is joined by literal concatenation, so VACILLO_LV2_URI must stay a string literal.
    static const LV2UI_Descriptor descriptor {
        VACILLO_LV2_URI ":UI",
        instantiateUi,
        [] (LV2UI_Handle handle) { delete &uiOf (handle); },
        [] (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
        { uiOf (handle).portEvent (port, bufferSize, format, buffer); },
        uiExtensionData,
    };

    return index == 0 ? &descriptor : nullptr;
}

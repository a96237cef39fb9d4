/*
 * Shows the editor inside the host's window and carries values between it and the host's ports.
 * Host values enter through portEvent and are set on the local processor; edits come back through
 * the listener callbacks and leave through write. isSettingHostValue stops a host value from being
 * written back, and darkModeAtHost lets idle notice a theme change that no callback reported.
 */
#include "Lv2Ui.h"

#include "WindowManagerAtoms.h"

#include <cmath>

namespace
{
constexpr size_t darkModeIndex = Lv2Ports::darkMode - Lv2Ports::firstControl;
}

Lv2Ui::Lv2Ui (LV2UI_Write_Function writeFunctionToUse, LV2UI_Controller controllerToUse, void* parentWindow,
              const LV2UI_Resize* resize, const LV2UI_Touch* touchToUse)
    : writeFunction (writeFunctionToUse), controller (controllerToUse), touch (touchToUse)
{
    // Taken before anything can change it, so idle writes the theme only once it differs from
    // this.
    darkModeAtHost = parameter (darkModeIndex).getValue();
    parameters.addListener (this);
    // Has to run before addToDesktop, which needs the atoms.
    createWindowManagerAtoms();

    editor.reset (parameters.createEditorIfNeeded());
    editor->setVisible (false);
    editor->addToDesktop (0, parentWindow);
    editor->setVisible (true);

    if (resize != nullptr)
        resize->ui_resize (resize->handle, editor->getWidth(), editor->getHeight());
}

Lv2Ui::~Lv2Ui()
{
    // The processor is told while the editor still exists, and the editor goes before the
    // processor it edits.
    parameters.editorBeingDeleted (editor.get());
    editor.reset();
    parameters.removeListener (this);
}

LV2UI_Widget Lv2Ui::getWidget() const { return editor->getWindowHandle(); }

juce::RangedAudioParameter& Lv2Ui::parameter (size_t index) const
{
    return dynamic_cast<juce::RangedAudioParameter&> (*parameters.getParameters().getUnchecked ((int) index));
}

void Lv2Ui::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    // Format 0 is LV2's plain float protocol; anything else is ignored.
    if (! Lv2Ports::isControl (port) || format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    const auto index = (size_t) (port - Lv2Ports::firstControl);
    const float value = *static_cast<const float*> (buffer);
    auto& target = parameter (index);

    if (isGrabbed[index] || ! std::isfinite (value))
        return;

    const auto& range = target.getNormalisableRange();
    const float normalised = target.convertTo0to1 (juce::jlimit (range.start, range.end, value));

    // Recorded before the value is set, or idle would take the host's own change for a press of
    // the button and write it back.
    if (index == darkModeIndex)
        darkModeAtHost = normalised;

    if (normalised == target.getValue())
        return;

    // Through the notifying path, as host automation arrives in the other formats: the knob and the theme
    // follow it.
    const juce::ScopedValueSetter<bool> settingHostValue (isSettingHostValue, true);
    target.setValueNotifyingHost (normalised);
}

int Lv2Ui::idle()
{
    loop->dispatchPending();

    // The theme button set its parameter and told no one: the host learns of it now, and so does the parameter
    // tree, which would otherwise take the host's next value for the one it knew and not pass it on.
    auto& darkMode = parameter (darkModeIndex);

    if (const float value = darkMode.getValue(); value != darkModeAtHost)
    {
        darkModeAtHost = value;
        {
            // Telling the listeners also calls audioProcessorParameterChanged; the flag keeps it
            // from writing, so the port is written once, below.
            const juce::ScopedValueSetter<bool> settingHostValue (isSettingHostValue, true);
            darkMode.sendValueChangedMessageToListeners (value);
        }
        write (darkModeIndex, darkMode.convertFrom0to1 (value));
    }

    return 0;
}

void Lv2Ui::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (isSettingHostValue)
        return;

    // Keeps idle from writing the same change a second time.
    if ((size_t) index == darkModeIndex)
        darkModeAtHost = newValue;

    // Listeners get the normalised value, while ports carry the plain one.
    write ((size_t) index, parameter ((size_t) index).convertFrom0to1 (newValue));
}

void Lv2Ui::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    grab ((size_t) index, true);
}

void Lv2Ui::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) { grab ((size_t) index, false); }

void Lv2Ui::write (size_t index, float plainValue)
{
    // Control index 2 is port 6, since four audio ports come first.
    writeFunction (controller, Lv2Ports::firstControl + (uint32_t) index, sizeof (plainValue), 0, &plainValue);
}

void Lv2Ui::grab (size_t index, bool grabbed)
{
    // Kept even when the host offers no touch feature, because portEvent depends on it.
    isGrabbed[index] = grabbed;

    if (touch != nullptr)
        touch->touch (touch->handle, Lv2Ports::firstControl + (uint32_t) index, grabbed);
}

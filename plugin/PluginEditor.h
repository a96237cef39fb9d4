#pragma once

#include "widgets/LinkLabel.h"
#include "widgets/Logo.h"
#include "widgets/SliderGroup.h"
#include "widgets/TextButtonLookAndFeel.h"
#include "widgets/TitleLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <utility>

class VacilloAudioProcessor;

/** Vacillo's fixed 496 x 224 window: logo, name, version, theme button and About link along the top, the
    six controls in a pitch and an amplitude section, and a help line describing the control under the
    mouse. The light or dark theme lives in the "ui dark mode" parameter, so it outlasts the window. */
class VacilloAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit VacilloAudioProcessorEditor (VacilloAudioProcessor& processorToEdit);
    ~VacilloAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Shows the light or dark theme; leaves the parameter alone. */
    void setIsInDarkMode (bool isDark);

    // Look-and-feels first, so that every component using one is destroyed before it.
    Korvane::TitleLabelLookAndFeel titleLabelLookAndFeel;
    Korvane::TextButtonLookAndFeel textButtonLookAndFeel;

    Korvane::Logo logo;
    juce::Label productNameLabel;
    juce::TextButton themeButton;
    Korvane::LinkLabel aboutLink;
    Korvane::LinkLabel versionLabel;

    bool isInDarkMode = false;

    juce::Label pitchLabel;
    Korvane::SliderGroup pitchSpeedGroup;
    Korvane::SliderGroup pitchAmountGroup;
    Korvane::SliderGroup pitchStereoGroup;

    juce::Label amplitudeLabel;
    Korvane::SliderGroup dynamicsSpeedGroup;
    Korvane::SliderGroup dynamicsAmountGroup;
    Korvane::SliderGroup dynamicsStereoGroup;

    juce::Label helpLabel;

private:
    /** Places a section title and its three controls, left edge at x. */
    void addSection (juce::Label& title, const juce::String& text, int x, std::array<Korvane::SliderGroup*, 3> groups);

    std::array<Korvane::SliderGroup*, 6> getGroups();

    /** The components with a help text, in the order the mouse is tested against them. */
    std::array<std::pair<juce::Component*, const char*>, 9> getHelpTexts();

    void showStoredTheme();

    VacilloAudioProcessor& audioProcessor;

    // Made here, on the message thread, so other threads only ever copy it.
    juce::Component::SafePointer<VacilloAudioProcessorEditor> safeThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VacilloAudioProcessorEditor)
};

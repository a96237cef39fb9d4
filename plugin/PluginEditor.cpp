#include "PluginEditor.h"

#include "PluginProcessor.h"
#include "widgets/Colors.h"
#include "widgets/Fonts.h"

#include <cmath>
#include <string>

namespace
{
const juce::String darkModeParameterID { ParameterTable::darkModeId };

Korvane::SliderGroup makeGroup (VacilloAudioProcessor& processor, ParameterTable::Index index)
{
    const auto& info = ParameterTable::get (index);
    return { info.title, info.unit, processor.parameterTree, info.id, info.decimals };
}

/** Whether the mouse is over the component, counting its right and bottom edges as inside. */
bool isMouseInside (const juce::Component& component)
{
    const auto mouse = juce::Desktop::getMousePosition();
    const auto topLeft = component.getScreenPosition();

    return topLeft.x <= mouse.x && mouse.x <= topLeft.x + component.getWidth() && topLeft.y <= mouse.y &&
           mouse.y <= topLeft.y + component.getHeight();
}
} // namespace

VacilloAudioProcessorEditor::VacilloAudioProcessorEditor (VacilloAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      pitchSpeedGroup (makeGroup (processorToEdit, ParameterTable::pitchSpeed)),
      pitchAmountGroup (makeGroup (processorToEdit, ParameterTable::pitchAmount)),
      pitchStereoGroup (makeGroup (processorToEdit, ParameterTable::pitchStereo)),
      dynamicsSpeedGroup (makeGroup (processorToEdit, ParameterTable::dynamicsSpeed)),
      dynamicsAmountGroup (makeGroup (processorToEdit, ParameterTable::dynamicsAmount)),
      dynamicsStereoGroup (makeGroup (processorToEdit, ParameterTable::dynamicsStereo)),
      audioProcessor (processorToEdit), safeThis (this)
{
    const auto* fonts = Korvane::Fonts::GetInstance();

    setSize (496, 224);

    logo.setBounds (16, 16, 32, 32);
    addAndMakeVisible (logo);

    productNameLabel.setBounds (48, 16, 200, 32);
    productNameLabel.setText ("Korvane Vacillo", juce::dontSendNotification);
    productNameLabel.setFont (*fonts->largeFont);
    productNameLabel.setJustificationType (juce::Justification::centredLeft);
    productNameLabel.setColour (juce::Label::textColourId, Korvane::Colors::black);
    addAndMakeVisible (productNameLabel);

    // The top row fills from the right: About link, theme button, version text, 8 pixels apart.
    aboutLink.setText ("About");
    aboutLink.setTopLeftPosition (getWidth() - aboutLink.getWidth() - 16, 16);
    aboutLink.textColour = Korvane::Colors::blue;
    aboutLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    aboutLink.onClick = [] { juce::URL (VACILLO_HOME_PAGE "/products/vacillo/").launchInDefaultBrowser(); };
    addAndMakeVisible (aboutLink);

    // Sized for "Dark UI" once; "Light UI" fits the same box.
    themeButton.setButtonText ("Dark UI");
    const auto buttonWidth = (int) std::ceil (Korvane::Fonts::getStringWidth (*fonts->smallFont, "Dark UI")) + 16;
    themeButton.setBounds (aboutLink.getX() - buttonWidth - 8, 20, buttonWidth, 24);
    themeButton.setLookAndFeel (&textButtonLookAndFeel);
    themeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    themeButton.onClick = [this]
    {
        // Deliberately the plain setter: the theme is a matter of the window, not something for the host
        // to record as automation or as an edit of the project.
        if (auto* parameter = audioProcessor.parameterTree.getParameter (darkModeParameterID))
            parameter->setValue (isInDarkMode ? 0.0f : 1.0f);

        setIsInDarkMode (! isInDarkMode);
    };
    addAndMakeVisible (themeButton);

    versionLabel.setText ("Version " + std::to_string (VACILLO_PRODUCT_VERSION));
    versionLabel.setTopLeftPosition (themeButton.getX() - versionLabel.getWidth() - 8, 16);
    addAndMakeVisible (versionLabel);

    addSection (pitchLabel, ParameterTable::sectionTitles[0], 16,
                { &pitchSpeedGroup, &pitchAmountGroup, &pitchStereoGroup });
    addSection (amplitudeLabel, ParameterTable::sectionTitles[1], 256,
                { &dynamicsSpeedGroup, &dynamicsAmountGroup, &dynamicsStereoGroup });

    // Screen readers say what the help line would show.
    for (const auto& [component, text] : getHelpTexts())
        component->setDescription (text);

    audioProcessor.parameterTree.addParameterListener (darkModeParameterID, this);

    helpLabel.setText ({}, juce::dontSendNotification);
    helpLabel.setBounds (16, 192, getWidth() - 32, 32);
    helpLabel.setFont (*fonts->smallFont);
    helpLabel.setJustificationType (juce::Justification::centred);
    helpLabel.setColour (juce::Label::textColourId, Korvane::Colors::black);
    addAndMakeVisible (helpLabel);

    showStoredTheme();

    // Moves over the children reach mouseMove too.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

VacilloAudioProcessorEditor::~VacilloAudioProcessorEditor()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    audioProcessor.parameterTree.removeParameterListener (darkModeParameterID, this);
}

void VacilloAudioProcessorEditor::mouseMove (const juce::MouseEvent&)
{
    // Animate while the mouse is over the logo; once it leaves, finish the running cycle.
    if (isMouseInside (logo))
    {
        logo.startTimer (100);
        logo.stopRequested = false;
    }
    else
    {
        logo.stopRequested = true;
    }

    for (const auto& [component, text] : getHelpTexts())
    {
        if (isMouseInside (*component))
        {
            helpLabel.setText (text, juce::dontSendNotification);
            return;
        }
    }

    if (helpLabel.getText().isNotEmpty())
        helpLabel.setText ({}, juce::dontSendNotification);
}

void VacilloAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (Korvane::Colors::background (isInDarkMode)); }

void VacilloAudioProcessorEditor::resized() {}

void VacilloAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != darkModeParameterID)
        return;

    // Hosts may change the parameter from any thread, the audio thread included; components belong to the
    // message thread. The value is read when the message arrives, so a burst of changes ends on the last.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        showStoredTheme();
        return;
    }

    juce::MessageManager::callAsync (
        [editor = safeThis]
        {
            if (editor != nullptr)
                editor->showStoredTheme();
        });
}

void VacilloAudioProcessorEditor::setIsInDarkMode (bool isDark)
{
    isInDarkMode = isDark;
    const auto ink = Korvane::Colors::ink (isDark);

    for (auto* group : getGroups())
    {
        group->titleLabel.setColour (juce::Label::textColourId, ink);
        group->valueLabel.setColour (juce::Label::textColourId, ink);
        group->rotarySliderLookAndFeel.isInDarkMode = isDark;
    }

    logo.isInDarkMode = isDark;
    titleLabelLookAndFeel.isInDarkMode = isDark;
    textButtonLookAndFeel.isInDarkMode = isDark;

    productNameLabel.setColour (juce::Label::textColourId, ink);
    helpLabel.setColour (juce::Label::textColourId, ink);
    versionLabel.textColour = ink;

    // The button names the theme a click switches to.
    themeButton.setButtonText (isDark ? "Light UI" : "Dark UI");

    repaint();
}

void VacilloAudioProcessorEditor::addSection (juce::Label& title, const juce::String& text, int x,
                                              std::array<Korvane::SliderGroup*, 3> groups)
{
    title.setBounds (x, 48, 224, 32);
    title.setText (text, juce::dontSendNotification);
    title.setLookAndFeel (&titleLabelLookAndFeel);
    addAndMakeVisible (title);

    // The three controls stand 80 pixels apart under their title.
    for (auto* group : groups)
    {
        // "Speed" alone would not tell a screen-reader user which of two knobs it is.
        group->slider.setTitle (text + " " + group->titleLabel.getText().toLowerCase());
        group->setTopLeftPosition (x, 80);
        addAndMakeVisible (*group);
        x += 80;
    }
}

std::array<Korvane::SliderGroup*, 6> VacilloAudioProcessorEditor::getGroups()
{
    return { &pitchSpeedGroup,    &pitchAmountGroup,    &pitchStereoGroup,
             &dynamicsSpeedGroup, &dynamicsAmountGroup, &dynamicsStereoGroup };
}

std::array<std::pair<juce::Component*, const char*>, 9> VacilloAudioProcessorEditor::getHelpTexts()
{
    return { {
        { &pitchSpeedGroup.slider, "Controls the speed of the pitch modulation." },
        { &pitchAmountGroup.slider, "Controls the amount of pitch modulation." },
        { &pitchStereoGroup.slider, "Controls how much the left channel pitch mod. differs from the right." },
        { &dynamicsSpeedGroup.slider, "Controls the speed of the amplitude modulation." },
        { &dynamicsStereoGroup.slider, "Controls how much the left channel amplitude mod. differs from the right." },
        { &dynamicsAmountGroup.slider, "Controls the amount of amplitude modulation." },
        { &versionLabel, "Shows what version of Vacillo you're using." },
        { &aboutLink, "Opens the web page for Korvane Vacillo." },
        { &themeButton, "Switches between light and dark UI." },
    } };
}

void VacilloAudioProcessorEditor::showStoredTheme()
{
    if (auto* parameter = audioProcessor.parameterTree.getParameter (darkModeParameterID))
        setIsInDarkMode (parameter->getValue() > 0.5f);
}

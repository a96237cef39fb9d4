#include "StandaloneSettings.h"

#include "plugin/XmlScreen.h"

namespace
{
// The framework writes a flat list of values, one of them the audio device's setup nested a few levels.
constexpr XmlScreen::Limits settingsLimits { 32, 64 };

const char* const muteInputKey = "shouldMuteInput";
} // namespace

juce::PropertiesFile::Options StandaloneSettings::getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options;
}

juce::String StandaloneSettings::describeFile()
{
    const auto options = getOptions();
    const auto name = options.applicationName + options.filenameSuffix;
#if JUCE_LINUX || JUCE_BSD
    return options.folderName + "/" + name;
#else
    return options.getDefaultFile().getFullPathName();
#endif
}

juce::String StandaloneSettings::setAsideIfDamaged (const juce::File& file)
{
    if (! file.exists())
        return {};

    const auto checked = check (file);

    if (checked.wasOk())
        return {};

    const auto kept = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (false);

    if (! file.moveFileTo (kept))
        return "the settings in " + file.getFullPathName() + " are damaged (" + checked.getErrorMessage() +
               ") and cannot be moved aside; starting with the defaults";

    return "the settings in " + file.getFullPathName() + " were damaged (" + checked.getErrorMessage() +
           "); starting with the defaults, and the file is kept as " + kept.getFullPathName();
}

juce::Result StandaloneSettings::check (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return juce::Result::fail ("cannot read it: " + stream.getStatus().getErrorMessage());

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, largestFileBytes + 1);

    if (bytes.isEmpty())
        return juce::Result::fail ("it is empty");

    if ((juce::int64) bytes.getSize() > largestFileBytes)
        return juce::Result::fail ("it is larger than any settings the application writes");

    const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());

    if (const auto screened = XmlScreen::screen (text, settingsLimits); screened.failed())
        return screened;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return juce::Result::fail ("it is not a settings file");

    return juce::Result::ok();
}

void StandaloneSettings::keepInputMutedUnlessTurnedOff (juce::PropertySet& settings)
{
    if (! settings.containsKey (muteInputKey))
        return;

    const auto value = settings.getValue (muteInputKey).trim();

    if (value != "0" && ! value.equalsIgnoreCase ("false"))
        settings.setValue (muteInputKey, true);
}

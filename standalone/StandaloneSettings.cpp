#include "StandaloneSettings.h"

#include "plugin/PluginProcessor.h"
#include "plugin/state/StateLoader.h"
#include "plugin/state/XmlScreen.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace
{
// The framework writes a flat list of values, one of them the audio device's setup nested a few levels.
constexpr XmlScreen::Limits settingsLimits { 32, 64 };

const char* const muteInputKey = "shouldMuteInput";
const char* const stateKey = "filterState";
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
    struct stat info;

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    const auto checked = check (file);

    if (checked.wasOk())
        return {};

    const auto kept = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (true);
    const auto problem = "the settings in " + file.getFullPathName() + " cannot be used (" + checked.getErrorMessage() +
                         "); starting with the defaults";

    if (! file.moveFileTo (kept))
        return problem + ", and the file cannot be moved aside";

    return problem + ", and the file is kept as " + kept.getFullPathName();
}

juce::Result StandaloneSettings::check (const juce::File& file)
{
    // Only a file is read: a pipe would hold the start until something wrote to it.
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return juce::Result::fail (std::strerror (errno));

    if (! S_ISREG (info.st_mode))
        return juce::Result::fail ("it is not a regular file");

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

    return checkValues (*xml);
}

juce::Result StandaloneSettings::checkValues (const juce::XmlElement& properties)
{
    juce::StringArray names;

    for (const auto* value : properties.getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");

        // Which of two would count cannot be told: the application writes each value once.
        if (names.contains (name))
            return juce::Result::fail ("it gives '" + name + "' twice");

        names.add (name);

        if (name == stateKey)
            if (const auto state = checkSavedState (value->getStringAttribute ("val")); state.failed())
                return state;
    }

    return juce::Result::ok();
}

juce::Result StandaloneSettings::checkSavedState (const juce::String& text)
{
    // The framework's form: the block's size, a dot, then the bytes. The size is checked first, since the
    // framework would set aside that much memory before it looked at the bytes. None at all is no state.
    if (text.isEmpty())
        return juce::Result::ok();

    const auto broken = juce::Result::fail ("its saved state of the effect is broken");
    const auto sizeText = text.upToFirstOccurrenceOf (".", false, false);

    if (sizeText.isEmpty() || ! sizeText.containsOnly ("0123456789") || sizeText.length() > 8)
        return broken;

    const auto size = sizeText.getLargeIntValue();

    if (size > largestFileBytes)
        return broken;

    // The framework's decoder skips what is not of its alphabet, so a garbled value would pass it: six bits a
    // character, exactly as many as the size needs, all of the alphabet.
    const auto bytes = text.fromFirstOccurrenceOf (".", false, false);
    juce::MemoryBlock block;

    if (bytes.length() != (size * 8 + 5) / 6 ||
        ! bytes.containsOnly (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+") ||
        ! block.fromBase64Encoding (text))
        return broken;

    // Whole, and still the effect would refuse it and start with its defaults: the user's state would be
    // lost at the next save.
    VacilloAudioProcessor scratch;
    const auto loaded = StateLoader (scratch.parameterTree).load (block.getData(), (int) block.getSize());

    if (loaded.failed())
        return juce::Result::fail ("its saved state of the effect is refused: " + loaded.getErrorMessage());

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

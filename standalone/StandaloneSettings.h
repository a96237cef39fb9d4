#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The standalone application's settings: its audio device, the feedback guard on its input and the
    effect's state, in ~/.config/Vacillo.settings on Linux. The file is the user's, and may have been cut
    short by a full disk or broken by a hand edit, so it is screened (XmlScreen) before the framework reads
    it. */
class StandaloneSettings
{
public:
    /** A settings file is a few KiB. */
    static constexpr juce::int64 largestFileBytes = 1 << 20;

    /** Where the settings are kept and in which form. */
    static juce::PropertiesFile::Options getOptions();

    /** The file's path as the help gives it, the same for every user: "~/.config/Vacillo.settings". */
    static juce::String describeFile();

    /** Moves a settings file that the application cannot use (it is damaged, not what the application
        writes, not a file, or unreadable) out of the way, to a name of its own beside it
        ("Vacillo.settings.damaged", or "Vacillo.settings(2).damaged" when that is taken), so that the
        application starts with its defaults and the user keeps the file. Says what was done, or nothing when
        the file is fine or there is none. */
    static juce::String setAsideIfDamaged (const juce::File& file);

    /** The input stays muted, against feedback from a microphone, unless the settings turn the guard off in
        so many words: a value that is not a plain "no" (0 or false) counts as "yes". */
    static void keepInputMutedUnlessTurnedOff (juce::PropertySet& settings);

private:
    static juce::Result check (const juce::File& file);
    static juce::Result checkValues (const juce::XmlElement& properties);

    /** Whether a value holds a state the effect loads, encoded as the framework encodes it, of no more than
        the file's size. */
    static juce::Result checkSavedState (const juce::String& text);
};

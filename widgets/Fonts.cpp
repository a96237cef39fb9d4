/*
 * The first GetInstance call loads the embedded typeface, builds three fonts from it through
 * makeFont and stores them in a static holder that later calls return. makeFont covers the
 * different ways JUCE 8 and earlier versions construct a font.
 */
#include "Fonts.h"

#include "BinaryData.h"

namespace Korvane
{

namespace
{
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    // Should the platform refuse the embedded typeface, the default sans-serif keeps the widgets usable.
#if JUCE_MAJOR_VERSION >= 8
    if (typeface == nullptr)
        return juce::Font (juce::FontOptions (height));

    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height);
#endif
}
} // namespace

Fonts* Fonts::instance = nullptr;

Fonts* Fonts::GetInstance()
{
    // Later calls end here, so the typeface is loaded once and font pointers handed out earlier
    // stay valid.
    if (instance != nullptr)
        return instance;

    instance = new Fonts();

    auto typeface =
        juce::Typeface::createSystemTypefaceFor (BinaryData::InterMedium_ttf, (size_t) BinaryData::InterMedium_ttfSize);

    instance->smallFont = new juce::Font (makeFont (typeface, 12.0f));
    instance->mediumFont = new juce::Font (makeFont (typeface, 16.0f));
    instance->largeFont = new juce::Font (makeFont (typeface, 20.0f));

    return instance;
}

float Fonts::getStringWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

} // namespace Korvane

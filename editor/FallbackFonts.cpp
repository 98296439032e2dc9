#include "FallbackFonts.h"
#include "../platform/SystemFonts.h"

#include <BinaryData.h>

namespace
{
    const Platform::GlyphCoverage& embeddedFontCoverage()
    {
        static const Platform::GlyphCoverage coverage (BinaryData::Lato_Medium_ttf, (size_t) BinaryData::Lato_Medium_ttfSize);
        return coverage;
    }

    // The first name of the system's choice that the framework can draw with.
    juce::String systemFamilyFor (const juce::String& text)
    {
        const auto known = juce::Font::findAllTypefaceNames();

        for (auto& family : Platform::sansSerifFamiliesFor (text))
            if (known.contains (family))
                return family;

        return {};
    }
}

juce::Font FallbackFonts::fontFor (const juce::String& text, const juce::Font& font)
{
    if (embeddedFontCoverage().covers (text))
        return font;

    auto found = systemFamilies.find (text);

    if (found == systemFamilies.end())
    {
        if (systemFamilies.size() >= maximumRemembered)
            systemFamilies.clear();

        found = systemFamilies.emplace (text, systemFamilyFor (text)).first;
    }

    // Without an answer from the system: the framework's own default sans-serif
    // font (the plain name would give the embedded typeface again).
    const auto typeface = found->second.isNotEmpty()
                            ? juce::Font (found->second, font.getHeight(), font.getStyleFlags())
                            : juce::Font (juce::Font::getDefaultTypefaceForFont (
                                  juce::Font (juce::Font::getDefaultSansSerifFontName(), font.getHeight(), font.getStyleFlags())));

    return typeface.withHeight (font.getHeight()).withHorizontalScale (font.getHorizontalScale());
}

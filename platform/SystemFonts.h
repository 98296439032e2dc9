// What the system's fonts offer for texts that the embedded font cannot draw.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Platform
{
    // The characters that a TrueType font, given as its file's bytes, has
    // glyphs for. The bytes must stay in place as long as the object lives.
    class GlyphCoverage
    {
    public:
        GlyphCoverage (const void* fontData, size_t numBytes);
        ~GlyphCoverage();

        // Whether the font draws every character of the text that shows
        // (white space and control characters need no glyph). Where the
        // font cannot be asked, every text counts as covered.
        bool covers (const juce::String& text) const;

    private:
        struct Face;
        std::unique_ptr<Face> face;

        JUCE_DECLARE_NON_COPYABLE (GlyphCoverage)
    };

    // The family names of the font that the system's font configuration
    // chooses as its default sans-serif font for the characters of the text,
    // the preferred name first. Empty when the system cannot be asked.
    juce::StringArray sansSerifFamiliesFor (const juce::String& text);
}

// Fonts for names that the embedded typeface may not be able to draw: a
// preset's or a file's name can hold any character, the embedded typeface
// has Latin ones only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

class FallbackFonts
{
public:
    // The given font (the embedded typeface) unless that lacks a character of
    // the text; then the system's default sans-serif font for the text's
    // characters, at the same size and horizontal scale.
    juce::Font fontFor (const juce::String& text, const juce::Font& font);

private:
    // The system's family for each text that needed one, as first found. A
    // name typed character by character adds an entry per character, so the
    // store is emptied now and then.
    std::map<juce::String, juce::String> systemFamilies;
    static constexpr size_t maximumRemembered = 256;
};

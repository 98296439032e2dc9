// The look of the preset list: the closed box, the popup and its rows in flat
// light grey with black text and row outlines. It also notes the first time the
// popup list is drawn; the preset bar loads selections only from then on.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "FallbackFonts.h"

class ComboBoxLAF : public juce::LookAndFeel_V4
{
public:
    ComboBoxLAF() = default;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    // The box's text is a preset name: drawn in the font that fontForName chooses.
    juce::Font getLabelFont (juce::Label&) override;

    // The font for a preset name: the given one (the embedded typeface),
    // unless that lacks a character of the name; then the system's default
    // sans-serif font for the name's characters, at the same size.
    juce::Font fontForName (const juce::String& name, const juce::Font& font);

    // Set once a popup row has been drawn (and by the bar's previous and next buttons); never cleared.
    int listShown = 0;

    juce::Colour backgroundColour { 0xffc9c9c9 };
    juce::Colour highlightedTextColour { 0xffffffff };

    static constexpr int itemsPerColumn = 15;
    static constexpr int maximumColumns = 9;

private:
    FallbackFonts fallbackFonts;

    void drawItemContent (juce::Graphics&, const juce::Rectangle<int>& area, bool isActive, bool isHighlighted,
                          bool isTicked, bool hasSubMenu, const juce::String& text,
                          const juce::String& shortcutKeyText, const juce::Drawable* icon);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxLAF)
};

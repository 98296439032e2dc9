/*
 * Draws the preset list: the closed box with its outline and arrow, the popup background, and each
 * row with its outline, highlight, tick or icon, submenu arrow, name and shortcut text. The popup
 * options take the row height from the box's label and set the number of columns from how many
 * items the box holds. Each row that is drawn sets listShown, and names are drawn in the font that
 * fontForName picks, which can be a fallback for characters the given font lacks.
 */
#include "ComboBoxLAF.h"

juce::Font ComboBoxLAF::fontForName (const juce::String& name, const juce::Font& font)
{
    return fallbackFonts.fontFor (name, font);
}

juce::Font ComboBoxLAF::getLabelFont (juce::Label& label)
{
    return fontForName (label.getText(), label.getFont());
}

void ComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                juce::ComboBox& box)
{
    // Inside a choice property component the box is drawn with square corners; anywhere else they
    // are rounded by 3.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);

    // Sets the text colour to black on every draw, whatever colour the box was given.
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xff000000));

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The half-pixel inset puts the 1-pixel outline on whole pixels; jmax keeps a box of zero size
    // from getting a negative width.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0),
                            cornerSize, 1.0f);

    // An arrow zone 20 wide, ending 5 from the right edge.
    const auto centre = (float) (height / 2);
    juce::Path arrow;
    // A V-shaped arrow: for a width of 100 its points are (78, c-2), (85, c+3) and (92, c-2),
    // where c is half the height.
    arrow.startNewSubPath ((float) (width - 25) + 3.0f, centre - 2.0f);
    arrow.lineTo ((float) (width - 15), centre + 3.0f);
    arrow.lineTo ((float) (width - 5) - 3.0f, centre - 2.0f);

    // A disabled box draws its arrow faint, at alpha 0.2.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

juce::PopupMenu::Options ComboBoxLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Read first: a colour that changes makes the box delete this label and make a new one.
    const auto itemHeight = label.getHeight();
    box.setColour (juce::ComboBox::backgroundColourId, backgroundColour);

    // The popup lays out from its minimum column count, so that is held to the maximum too.
    const auto minimumColumns = juce::jmin (maximumColumns, box.getNumItems() / itemsPerColumn + 1);

    // For 40 items the minimum is 40 / 15 + 1 = 3 columns; for 200 items 14 is cut to 9. The popup
    // opens downwards and scrolls to the selected item.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMinimumNumColumns (minimumColumns)
        .withMaximumNumColumns (maximumColumns)
        .withStandardItemHeight (itemHeight)
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
}

void ComboBoxLAF::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (backgroundColour);
    g.fillRect (0, 0, width, height);
}

void ComboBoxLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                     bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour*)
{
    const auto w = area.getWidth(), h = area.getHeight();

    g.setColour (backgroundColour);
    g.fillRect (area);
    g.setColour (juce::Colour (0xff000000));
    // Each row gets a black 1-pixel outline, which turns the rows into a grid.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Puts the separator line at the row's middle: for a height of 21 it sits 10 pixels down.
        r.removeFromTop (juce::roundToInt ((float) h * 0.5f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
    }
    else
    {
        drawItemContent (g, area, isActive, isHighlighted, isTicked, hasSubMenu, text, shortcutKeyText, icon);
    }

    // Any row drawn, separators included, counts as the list having been shown.
    listShown = 1;
}

void ComboBoxLAF::drawItemContent (juce::Graphics& g, const juce::Rectangle<int>& area, bool isActive,
                                   bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                   const juce::String& shortcutKeyText, const juce::Drawable* icon)
{
    // Insets by 1 so the highlight does not cover the row outline.
    auto r = area.reduced (1);

    if (isActive && isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (highlightedTextColour);
    }
    else
    {
        // Inactive rows draw at half alpha.
        g.setColour (juce::Colour (0xff000000).withAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is 5, or a twentieth of the width in narrow rows: a width of 60 gives 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) r.getHeight();

    // Shrinks the font to fit the row height, within 0.1 to 10000.
    if (font.getHeight() > maxFontHeight)
        font.setHeight (juce::jlimit (0.1f, 10000.0f, maxFontHeight));

    g.setFont (font);

    // The icon column is the row height less 5 (20 gives 15). It is taken whether or not there is
    // an icon, so ticked and unticked names line up.
    const auto iconArea = r.removeFromLeft (juce::jmax (0, juce::roundToInt (maxFontHeight) - 5)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // An icon also gets a gap of half the row height before the text.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is scaled into the icon column narrowed by a fifth of its width on each side.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        // The submenu arrow takes a strip at the right, 0.6 of the font's ascent wide, which the
        // name then does not use.
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto middle = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, middle - arrowHeight * 0.5f);
        arrow.lineTo (x + arrowHeight * 0.6f, middle);
        arrow.lineTo (x, middle + arrowHeight * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    // A name with characters that the popup font lacks is drawn in a fallback font.
    g.setFont (fontForName (text, font));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut is drawn at three quarters of the height and 95% of the width,
        // right-aligned in the same area as the name.
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

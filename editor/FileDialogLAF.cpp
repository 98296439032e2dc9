/*
 * Gives the save dialog's file and folder names a font that can draw their characters, using one
 * FallbackFonts store for the file rows, the name field and labels. The row and field overrides
 * let the framework's own look draw first, then redraw the name or swap the field's font. Labels
 * take the text's font directly.
 */
#include "FileDialogLAF.h"

void FileDialogLAF::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                        const juce::String& filename, juce::Image* icon,
                                        const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                        bool isDirectory, bool isItemSelected, int itemIndex,
                                        juce::DirectoryContentsDisplayComponent& list)
{
    // The framework draws the row without its name; the name goes where the
    // framework puts it, in the same colour and size.
    juce::LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, {}, icon, fileSizeDescription, fileTimeDescription,
                                              isDirectory, isItemSelected, itemIndex, list);

    const auto colourId = isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                         : juce::DirectoryContentsDisplayComponent::textColourId;
    // The list may not be a component; then the look's own colour for the same id is used.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    g.setColour (listComponent != nullptr ? listComponent->findColour (colourId) : findColour (colourId));
    // The text height is 70 % of the row, so a 20-pixel row gives 14-pixel text.
    g.setFont (fallbackFonts.fontFor (filename, juce::Font ((float) height * 0.7f)));

    const int left = 32;
    // In a file row wider than 450 pixels the name stops at 70 % of the width. A 600-pixel row
    // ends the name at 420, leaving 388 pixels of text from x = 32.
    const auto right = width > 450 && ! isDirectory ? juce::roundToInt ((float) width * 0.7f) : width;
    g.drawFittedText (filename, left, 0, right - left, height, juce::Justification::centredLeft, 1);
}

void FileDialogLAF::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    juce::LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);

    // Changing the font makes the field repaint, so it is changed only when needed.
    const auto current = editor.getFont();
    // Only the field's height and style are passed in, so Latin text gets the default typeface
    // back after non-Latin text has been replaced.
    const auto wanted = fallbackFonts.fontFor (editor.getText(), juce::Font (current.getHeight(), current.getStyleFlags()));

    if (current != wanted)
        editor.applyFontToAllText (wanted);
}

juce::Font FileDialogLAF::getLabelFont (juce::Label& label)
{
    // The label's own font is kept when the embedded typeface covers its text.
    return fallbackFonts.fontFor (label.getText(), label.getFont());
}

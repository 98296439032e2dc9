// The look of the preset bar's save dialog: the framework's own, except that
// file and folder names, in the file list, the name field and the folder box,
// are drawn in the system's font where the embedded typeface lacks one of
// their characters, as the preset box and list draw preset names.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "FallbackFonts.h"

class FileDialogLAF : public juce::LookAndFeel_V4
{
public:
    FileDialogLAF() = default;

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // Gives the name field the font for the text it holds.
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    juce::Font getLabelFont (juce::Label&) override;

private:
    FallbackFonts fallbackFonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDialogLAF)
};

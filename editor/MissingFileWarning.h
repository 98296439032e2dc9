// The warning the editor shows when a file it was asked for is not there.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Opens the "WARNING" dialog that says "File does not exist!" without waiting
// for it to close, in place of the one the pointer still holds, if any, and
// points at it. The dialog deletes itself when closed; its opener deletes it
// first when the window goes.
void showMissingFileWarning (juce::Component::SafePointer<juce::Component>& dialog);

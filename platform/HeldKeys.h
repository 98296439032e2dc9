// The modifier keys held right now and where the pointer is, whichever window
// has the keyboard focus. The framework learns of Ctrl, Alt and Shift only from
// key events that reach its own windows; a plug-in window seldom has the focus,
// so on Linux the keys are asked of the X server instead.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace Platform
{
    // Shift, Ctrl and Alt as the display server sees them (no mouse buttons).
    // Falls back to what the framework knows when there is no server to ask.
    juce::ModifierKeys getHeldModifierKeys();

    // The pointer's position on the desktop, in logical pixels.
    juce::Point<float> getPointerPosition();

    // The point of the component's window that the desktop shows at a position
    // of the screen (both in logical pixels; the point from the window's top
    // left), as the display server has the window now: a host that moves its
    // own window tells the window inside it nothing, so the framework's idea of
    // where that window lies can be old. Nothing when another window lies over
    // it there, or none is shown.
    std::optional<juce::Point<float>> findWindowPointAt (const juce::Component& component, juce::Point<float> position);

    // What the main panel reads for its key and pointer gestures. Tests replace
    // the functions with their own.
    struct InputSource
    {
        std::function<juce::ModifierKeys()> modifierKeys = getHeldModifierKeys;
        std::function<juce::Point<float>()> pointerPosition = getPointerPosition;
        std::function<std::optional<juce::Point<float>> (const juce::Component&, juce::Point<float>)> windowPointAt = findWindowPointAt;
    };
}

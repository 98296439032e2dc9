// The panel's knob and image switch: the framework's slider and toggle button with
// a hit area of their own, so that clicks outside the drawn artwork fall through
// to whatever lies below, and a knob whose value is always a finite number.
// Drawing is left to the looks the panel assigns.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MSlider : public juce::Slider
{
public:
    // The identifier (a parameter identifier, or the name of a stepped-frequency
    // slider) becomes the component name.
    explicit MSlider (const juce::String& identifier);
    ~MSlider() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    // A value that is not a finite number leaves the slider at the value it has.
    double valueToProportionOfLength (double value) override;

    // Applies the interval override to the range, then returns the value unchanged:
    // the framework constrains it to the (new) interval afterwards.
    double snapValue (double attemptedValue, DragMode) override;

    // Hit modes.
    static constexpr int wholeBounds = 0;
    static constexpr int circleHit = 2;
    static constexpr int outlineHit = 4;

    // Which curve the outline mode follows: 0 an arc bulging left, 1 bulging right,
    // 2 a shallow arc sagging downwards. Any other kind has no curve.
    int outlineKind = 0;

    // The circle mode's centre, as fractions of half the width and half the height,
    // and its radius, as a fraction of half the smaller side.
    float circleCentreX = 1.0f;
    float circleCentreY = 1.0f;
    float radiusFraction = 1.0f;

    // circleHit, outlineHit, or anything else for the whole bounds.
    int hitMode = wholeBounds;

    // Fractions of the width and height; a point in here counts in the circle and
    // outline modes too (it is where the value box sits).
    juce::Rectangle<float> valueBoxArea { 0.1f, 0.8f, 0.8f, 0.2f };

    // -1 for none; otherwise the step size imposed on the range at the next drag.
    float intervalOverride = -1.0f;

    // A knob that this slider lies over, if any. Where that knob's value box
    // shows and opens at a click, the point is the box's, not this slider's.
    juce::Component::SafePointer<juce::Slider> coveredKnob;

private:
    bool insideValueBoxArea (float x, float y) const;
    bool insideCoveredValueBox (int x, int y) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MSlider)
};

class MToggleButton : public juce::ToggleButton
{
public:
    MToggleButton();
    ~MToggleButton() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    // Whether the user is pressing the button right now: with the pointer, or
    // with a key or an accessibility client (which click it through the
    // framework's triggerClick). A change of its state from anywhere else,
    // such as an attachment following its parameter, is not the user's.
    bool isBeingPressedByUser() const noexcept   { return pressedByUser; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void handleCommandMessage (int commandId) override;

    // The one rectangle, in fractions of the width and height, that takes clicks.
    juce::Rectangle<float> hitArea { 0.0f, 0.0f, 1.0f, 1.0f };

private:
    void asUserPress (const std::function<void()>& press);

    bool pressedByUser = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MToggleButton)
};

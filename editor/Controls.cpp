#include "Controls.h"

#include <cmath>

namespace
{
    // The arc-shaped controls take clicks along a band 20 pixels wide around the
    // drawn track. Each curve is one cubic segment in fractions of the control's size.
    struct OutlineCurve
    {
        juce::Point<float> start, control1, control2, end;
    };

    constexpr OutlineCurve outlineCurves[] = {
        { { 0.8f, 0.05f }, { 0.3f, 0.2f },  { 0.3f, 0.6f },  { 0.7f, 0.85f } },
        { { 0.2f, 0.05f }, { 0.7f, 0.2f },  { 0.7f, 0.6f },  { 0.3f, 0.85f } },
        { { 0.1f, 0.15f }, { 0.3f, 0.55f }, { 0.7f, 0.55f }, { 0.93f, 0.2f } },
    };

    constexpr float outlineThickness = 20.0f;
}

namespace
{
    // A slider's value that takes only finite numbers. The framework's slider
    // posts a change of its value back to itself until the value equals what
    // it holds, and a NaN equals nothing: it would never settle.
    class FiniteValueSource : public juce::Value::ValueSource
    {
    public:
        juce::var getValue() const override   { return value; }

        void setValue (const juce::var& newValue) override
        {
            if (! std::isfinite ((double) newValue) || newValue.equalsWithSameType (value))
                return;

            value = newValue;
            sendChangeMessage (false);
        }

    private:
        juce::var value { 0.0 };
    };
}

MSlider::MSlider (const juce::String& identifier)
{
    setName (identifier);
    getValueObject().referTo (juce::Value (new FiniteValueSource()));
}

MSlider::~MSlider() = default;

bool MSlider::insideValueBoxArea (float x, float y) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto left = w * valueBoxArea.getX();
    const auto top = h * valueBoxArea.getY();
    const auto right = left + w * valueBoxArea.getWidth();
    const auto bottom = top + h * valueBoxArea.getHeight();

    return x >= left && y >= top && x < right && y < bottom;
}

bool MSlider::insideCoveredValueBox (int x, int y) const
{
    if (coveredKnob == nullptr)
        return false;

    // The framework's knob has one label child: its value box.
    const auto point = coveredKnob->getLocalPoint (this, juce::Point<int> (x, y));

    for (auto* child : coveredKnob->getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            if (box->isVisible() && box->isEditableOnSingleClick() && box->getBounds().contains (point))
                return true;

    return false;
}

bool MSlider::hitTest (int xi, int yi)
{
    if (insideCoveredValueBox (xi, yi))
        return false;

    const auto x = (float) xi;
    const auto y = (float) yi;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (hitMode == circleHit)
    {
        const auto radius = (float) juce::jmin (getHeight() / 2, getWidth() / 2) * radiusFraction;
        const auto cx = w * 0.5f * circleCentreX;
        const auto cy = h * 0.5f * circleCentreY;
        const auto dx = x - cx;
        const auto dy = y - cy;

        return radius * radius >= dx * dx + dy * dy || insideValueBoxArea (x, y);
    }

    if (hitMode == outlineHit)
    {
        if (outlineKind >= 0 && outlineKind < (int) std::size (outlineCurves))
        {
            const auto& curve = outlineCurves[outlineKind];
            const auto scaled = [w, h] (juce::Point<float> p) { return juce::Point<float> (p.x * w, p.y * h); };

            juce::Path track;
            track.startNewSubPath (scaled (curve.start));
            track.cubicTo (scaled (curve.control1), scaled (curve.control2), scaled (curve.end));

            juce::Path band;
            juce::PathStrokeType (outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createStrokedPath (band, track);

            if (band.contains ({ x, y }, 1.0f))
                return true;
        }

        return insideValueBoxArea (x, y);
    }

    return true;
}

void MSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
}

double MSlider::valueToProportionOfLength (double value)
{
    // The slider draws the last value it was given even when its value kept
    // the one before, which is the one to draw.
    return juce::Slider::valueToProportionOfLength (std::isfinite (value) ? value : getValue());
}

double MSlider::snapValue (double attemptedValue, DragMode)
{
    if (intervalOverride != -1.0f && getInterval() != (double) intervalOverride)
        setRange (getMinimum(), getMaximum(), (double) intervalOverride);

    return attemptedValue;
}

MToggleButton::MToggleButton() = default;

MToggleButton::~MToggleButton() = default;

bool MToggleButton::hitTest (int xi, int yi)
{
    const auto x = (float) xi;
    const auto y = (float) yi;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    return x >= w * hitArea.getX() && y >= h * hitArea.getY()
        && x < w * hitArea.getWidth() + w * hitArea.getX()
        && y < h * hitArea.getHeight() + h * hitArea.getY();
}

void MToggleButton::paint (juce::Graphics& g)
{
    juce::ToggleButton::paint (g);
}

void MToggleButton::mouseDown (const juce::MouseEvent& e)
{
    asUserPress ([&] { juce::ToggleButton::mouseDown (e); });
}

void MToggleButton::mouseUp (const juce::MouseEvent& e)
{
    asUserPress ([&] { juce::ToggleButton::mouseUp (e); });
}

void MToggleButton::handleCommandMessage (int commandId)
{
    asUserPress ([&] { juce::ToggleButton::handleCommandMessage (commandId); });
}

void MToggleButton::asUserPress (const std::function<void()>& press)
{
    // What the press sets off may delete the button.
    const juce::Component::SafePointer<MToggleButton> button (this);
    const auto wasPressed = pressedByUser;
    pressedByUser = true;
    press();

    if (button != nullptr)
        pressedByUser = wasPressed;
}

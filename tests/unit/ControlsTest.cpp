// The knob's and the switch's hit areas, and the knob's interval override on a
// band-gain knob attached to a real processor.
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "ProcessorFixture.h"
#include "core/Constants.h"

#include <cmath>

namespace
{
    // One knob set-up and one probe point; the fields go straight into MSlider's members of the
    // same names, and hit is the expected answer of hitTest.
    struct HitCase
    {
        const char* what;
        int width, height;
        int mode;
        float centreX, centreY, radius;
        int outlineKind;
        int x, y;
        bool hit;
    };

    constexpr int circle = MSlider::circleHit;
    constexpr int outline = MSlider::outlineHit;

    // The "just inside" and "just outside" pairs pin each boundary to one pixel. With the value
    // box at 0.1, 0.8, 0.8, 0.2 of a 100 by 50 knob, it spans x 10 up to 90 and y 40 up to 50, so
    // 90, 50 and 9 miss. Kind 5 has no curve, so only the value box hits there.
    const HitCase hitCases[] = {
        { "whole bounds, corner",            100, 50, 0,       0, 0, 0, 0,    0,  0, true },
        { "whole bounds, far corner",        100, 50, 0,       0, 0, 0, 0,   99, 49, true },
        { "circle, just inside",             100, 50, circle,  1.0f, 0.816f, 1.0f, 0, 74, 20, true },
        { "circle, just outside",            100, 50, circle,  1.0f, 0.816f, 1.0f, 0, 75, 20, false },
        { "circle, through the value box",   100, 50, circle,  1.0f, 0.816f, 1.0f, 0, 75, 45, true },
        { "odd size: radius from half 51",   101, 51, circle,  1.0f, 1.0f, 1.0f, 0, 75, 26, true },
        { "odd size: beyond radius 25",      101, 51, circle,  1.0f, 1.0f, 1.0f, 0, 75, 31, false },
        { "radius fraction shrinks",         100, 100, circle, 1.0f, 1.0f, 0.6f, 0, 50, 21, true },
        { "radius fraction shrinks, out",    100, 100, circle, 1.0f, 1.0f, 0.6f, 0, 50, 19, false },
        { "value box, left-top edge",        100, 50, outline, 0, 0, 0, 5,   10, 40, true },
        { "value box, inner corner",         100, 50, outline, 0, 0, 0, 5,   89, 49, true },
        { "value box, right edge",           100, 50, outline, 0, 0, 0, 5,   90, 45, false },
        { "value box, bottom edge",          100, 50, outline, 0, 0, 0, 5,   50, 50, false },
        { "value box, left of it",           100, 50, outline, 0, 0, 0, 5,    9, 45, false },
        { "kind 5: no curve",                100, 50, outline, 0, 0, 0, 5,   41, 20, false },
        { "kind 0: on its curve",            100, 50, outline, 0, 0, 0, 0,   41, 20, true },
    };

    struct ButtonCase
    {
        int x, y;
        bool hit;
    };

    // The hit area 0.1, 0.2, 0.7, 0.6 of a 100 by 50 switch covers x 10 up to 80 and y 10 up to
    // 40, so 79, 39 hits while x 80 or y 40 misses.
    const ButtonCase buttonCases[] = { { 10, 10, true }, { 79, 39, true }, { 80, 10, false }, { 10, 40, false } };

    // The outline curves, as fractions of the control's size.
    struct Curve { juce::Point<float> p0, c1, c2, p3; };

    // Cubic Bezier control points, one row per outline kind in the order of the kinds 0, 1 and 2,
    // scaled by width and height in the test.
    const Curve curves[] = {
        { { 0.8f, 0.05f }, { 0.3f, 0.2f },  { 0.3f, 0.6f },  { 0.7f, 0.85f } },
        { { 0.2f, 0.05f }, { 0.7f, 0.2f },  { 0.7f, 0.6f },  { 0.3f, 0.85f } },
        { { 0.1f, 0.15f }, { 0.3f, 0.55f }, { 0.7f, 0.55f }, { 0.93f, 0.2f } },
    };
}

TEST (ControlsTest, KnobHitAreas)
{
    for (const auto& c : hitCases)
    {
        // A new knob for each case keeps one case's settings from reaching the next.
        MSlider knob ("knob");
        knob.setSize (c.width, c.height);
        knob.hitMode = c.mode;
        knob.circleCentreX = c.centreX;
        knob.circleCentreY = c.centreY;
        knob.radiusFraction = c.radius;
        knob.outlineKind = c.outlineKind;

        EXPECT_EQ (knob.hitTest (c.x, c.y), c.hit) << c.what << " at " << c.x << ", " << c.y;
    }
}

// For each kind at a tall narrow size and a wide size, three points on the curve must hit, and the
// same points moved 11 pixels off the curve must miss.
TEST (ControlsTest, OutlineFollowsTheTrackAtAnySize)
{
    const juce::Point<int> sizes[] = { { 62, 118 }, { 214, 135 } };

    for (int kind = 0; kind < 3; ++kind)
    {
        for (auto size : sizes)
        {
            MSlider knob ("knob");
            knob.setSize (size.x, size.y);
            knob.hitMode = MSlider::outlineHit;
            knob.outlineKind = kind;

            const auto scale = [size] (juce::Point<float> p) { return juce::Point<float> (p.x * (float) size.x, p.y * (float) size.y); };
            const auto& curve = curves[kind];
            const auto p0 = scale (curve.p0), c1 = scale (curve.c1), c2 = scale (curve.c2), p3 = scale (curve.p3);

            for (const auto t : { 0.25f, 0.5f, 0.75f })
            {
                const auto u = 1.0f - t;
                // Bernstein form of the cubic Bezier at t.
                const auto onCurve = p0 * (u * u * u) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) + p3 * (t * t * t);
                // Its derivative; rotating it by a quarter turn and dividing by its length gives a
                // unit normal, so the step below is exactly 11 pixels.
                const auto tangent = (c1 - p0) * (3.0f * u * u) + (c2 - c1) * (6.0f * u * t) + (p3 - c2) * (3.0f * t * t);
                auto normal = juce::Point<float> (-tangent.y, tangent.x) / tangent.getDistanceFromOrigin();

                // Step away on the outer side of the bend, where no other part of the track lies.
                if (normal.getDotProduct (onCurve - (p0 + p3) * 0.5f) < 0.0f)
                    normal = -normal;

                const auto away = onCurve + normal * 11.0f;
                const auto what = "kind " + std::to_string (kind) + " at " + std::to_string (size.x) + " x "
                                + std::to_string (size.y) + ", t " + std::to_string (t);

                // hitTest takes whole pixels, so the points are rounded.
                EXPECT_TRUE (knob.hitTest (juce::roundToInt (onCurve.x), juce::roundToInt (onCurve.y))) << what;
                EXPECT_FALSE (knob.hitTest (juce::roundToInt (away.x), juce::roundToInt (away.y))) << what;
            }
        }
    }
}

TEST (ControlsTest, SwitchTakesClicksOnlyInItsHitArea)
{
    MToggleButton button;
    button.setSize (100, 50);

    // With no hit area set, even the far corner pixel counts.
    EXPECT_TRUE (button.hitTest (99, 49)) << "the whole button by default";

    button.hitArea = { 0.1f, 0.2f, 0.7f, 0.6f };

    for (const auto& c : buttonCases)
        EXPECT_EQ (button.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST (ControlsTest, KnobCarriesItsIdentifierAsName)
{
    MSlider knob (kv_q735_eq1gain_sldr);
    EXPECT_EQ (knob.getName(), kv_q735_eq1gain_sldr);
    EXPECT_EQ (knob.hitMode, 0);
    EXPECT_EQ (knob.valueBoxArea, juce::Rectangle<float> (0.1f, 0.8f, 0.8f, 0.2f));
    // -1 stands for no override, which the first interval test relies on.
    EXPECT_EQ (knob.intervalOverride, -1.0f);
}

// The HB gain knob, attached to its parameter as the panel attaches it.
class IntervalOverrideTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        knob = std::make_unique<MSlider> (kv_q735_eq4gain_sldr);
        // The style is set before the attachment, so the attachment sets up a rotary knob; the
        // attachment copies the parameter's range, interval and value into the knob.
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setBounds (0, 0, 60, 118);
        knob->setVisible (true);
        parameter = processor->parameterTree.getParameter (kv_q735_eq4gain_sldr);
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, *knob);
    }

    void TearDown() override
    {
        // The attachment refers to both the knob and the parameter, so it goes first, then the
        // knob, then the processor held by the fixture.
        attachment.reset();
        knob.reset();
        ProcessorFixture::TearDown();
    }

    // A press in the middle and a drag of the given pixels upwards.
    double dragUp (float pixels)
    {
        // Presses at the middle point (30, 60), drags straight up by the given pixels, with
        // negative pixels dragging down, and releases; the value comes back after the release.
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        const juce::Point<float> start (30.0f, 60.0f);
        knob->mouseDown (LookTest::mouseEvent (*knob, start, left));
        knob->mouseDrag (LookTest::mouseEvent (*knob, start - juce::Point<float> (0.0f, pixels), left));
        knob->mouseUp (LookTest::mouseEvent (*knob, start - juce::Point<float> (0.0f, pixels), left));
        return knob->getValue();
    }

    float parameterValue() const
    {
        // getValue is normalised, so converting it gives the value in decibels that is compared
        // with the knob.
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    std::unique_ptr<MSlider> knob;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

TEST_F (IntervalOverrideTest, NoOverrideLeavesTheRangeAlone)
{
    const auto skew = knob->getSkewFactor();
    EXPECT_EQ (knob->snapValue (3.337, juce::Slider::absoluteDrag), 3.337);
    // Without an override, the interval is the parameter's 0.01f, compared as the widened float.
    EXPECT_DOUBLE_EQ (knob->getInterval(), (double) 0.01f);
    EXPECT_DOUBLE_EQ (knob->getSkewFactor(), skew);
}

TEST_F (IntervalOverrideTest, HalfDecibelStepsKeepTheSkew)
{
    const double positions[] = { 0.1, 0.37, 0.5, 0.81 };
    std::vector<double> before;

    // Records the values at four positions before the override, so the mapping can be compared
    // afterwards.
    for (auto p : positions)
        before.push_back (knob->proportionOfLengthToValue (p));

    knob->intervalOverride = 0.5f;
    EXPECT_EQ (knob->snapValue (3.337, juce::Slider::absoluteDrag), 3.337) << "the value itself passes unchanged";
    EXPECT_DOUBLE_EQ (knob->getInterval(), 0.5);
    // Only the step changes: the skew stays 1.05f, and each position maps to its earlier value
    // within 1e-4.
    EXPECT_DOUBLE_EQ (knob->getSkewFactor(), (double) 1.05f);

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR (knob->proportionOfLengthToValue (positions[i]), before[i], 1.0e-4) << "position " << positions[i];

    // Drags up and down must land on multiples of 0.5, and the attached parameter must take the
    // same value.
    for (const auto pixels : { 13.0f, 37.0f, -29.0f })
    {
        const auto value = dragUp (pixels);
        // For a multiple of 0.5, std::remainder returns exactly zero.
        EXPECT_DOUBLE_EQ (std::remainder (value, 0.5), 0.0) << value;
        EXPECT_NEAR (parameterValue(), value, 1.0e-5) << "the parameter follows";
    }
}

TEST_F (IntervalOverrideTest, FineStepsComeBack)
{
    knob->intervalOverride = 0.5f;
    // A first coarse drag leaves the knob on a half step before the override goes back to 0.01.
    dragUp (10.0f);

    knob->intervalOverride = 0.01f;
    const auto value = dragUp (7.0f);

    EXPECT_DOUBLE_EQ (knob->getInterval(), (double) 0.01f);
    // A remainder above 0.005 in size means the value sits off every half-decibel multiple, so the
    // fine interval really applies again.
    EXPECT_GT (std::abs (std::remainder (value, 0.5)), 0.005) << "a short drag lands between half-decibel steps: " << value;
    EXPECT_NEAR (std::remainder (value, 0.01), 0.0, 1.0e-6);
}

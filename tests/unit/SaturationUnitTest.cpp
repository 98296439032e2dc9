// The waveshaping unit: its two curves, the blend, the DC blockers and the
// switch between working and bypassed.
#include <gtest/gtest.h>

#include "dsp/SaturationUnit.h"
#include "TestSupport.h"

#include <cmath>
#include <vector>

namespace
{
    // Wraps one unit and feeds it single samples, so each test reads one output value per call.
    struct Unit
    {
        // setShaper comes before setAmount, because the amount decides whether the unit works or
        // stays bypassed (see AmountSwitchesBetweenWorkingAndBypassed). The default amount of 1
        // gives the pure curve.
        explicit Unit (int shaper, float amount = 1.0f)
        {
            unit->setShaper (shaper);
            unit->setAmount (amount);
        }

        // Processes the one sample in place on the given channel and returns it. Channels 0 and 1
        // have DC blockers; channel 2 has none, as SineCurveStartsFromItsRestValue relies on.
        double run (double x, int channel = 0)
        {
            unit->callProcess (&x, channel);
            return x;
        }

        // Declared before the unit, so it is built first and destroyed last; create is handed its
        // address.
        DspContext context;
        std::unique_ptr<P_939> unit = P_939::create (&context);
    };

    using TestSupport::cubicShaper;
    using TestSupport::sineShaper;

    using TestSupport::sameBits;
}

// 10^(-4/20) = 0.63095737 lowers the cubic curve by 4 dB, and 10^(4/20) = 1.5848932 raises the
// sine curve by 4 dB.
TEST (SaturationUnit, OutputGainsAreFourDecibels)
{
    EXPECT_FLOAT_EQ (P_939::cubicOutputGain, 0.63095737f);
    EXPECT_FLOAT_EQ (P_939::sineOutputGain, 1.5848932f);
}

TEST (SaturationUnit, CubicCurveReferenceValues)
{
    struct Case { double input, expected, tolerance; };
    // The curve is odd, so -0.5 mirrors 0.5. From 1 upward it returns exactly the output gain, so
    // saturated inputs, even 1e6 and -3, are checked with zero tolerance.
    const Case cases[] = {
        { 0.1,  0.2071783, 1.0e-7 },
        { 0.5,  0.6153725, 1.0e-7 },
        { -0.5, -0.6153725, 1.0e-7 },
        { 1.0,  (double) P_939::cubicOutputGain, 0.0 },
        { 1.7,  (double) P_939::cubicOutputGain, 0.0 },
        { 1.0e6, (double) P_939::cubicOutputGain, 0.0 },
        { -3.0, -(double) P_939::cubicOutputGain, 0.0 },
        { 0.0,  0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh unit for each case keeps the DC blocker state left by one input out of the next.
        Unit u (cubicShaper);
        EXPECT_NEAR (u.unit->cubicCurve (c.input, 0), c.expected, c.tolerance) << "input " << c.input;
        // At amount 1 the unit's output is the pure curve.
        EXPECT_NEAR (u.run (c.input), c.expected, c.tolerance) << "input " << c.input;
    }
}

TEST (SaturationUnit, BlendAddsTheDrySignal)
{
    // Amount 0.25 on 0.4 shapes 0.1 and adds 0.75 of the dry sample.
    Unit u (cubicShaper, 0.25f);
    // 0.2071783 is the cubic reference value at 0.1 from CubicCurveReferenceValues, here the
    // shaped part of 0.25 × 0.4.
    EXPECT_NEAR (u.run (0.4), 0.2071783 + 0.3, 1.0e-7);
}

TEST (SaturationUnit, SineCurveStartsFromItsRestValue)
{
    // For silence the sine curve gives -0.25904271. The blockers of channels 0 and 1 start out
    // holding this value, so the first silent sample already comes out as 0.
    EXPECT_NEAR (P_939::sineRestValue(), -0.25904271f, 1.0e-7f);

    Unit u (sineShaper);
    for (const auto& blocker : u.unit->dcBlockers)
        EXPECT_EQ (blocker.state, (double) P_939::sineRestValue());

    // Channel 2 has no DC blocker: a silent input gives the raw rest value.
    EXPECT_NEAR (u.run (0.0, 2), -0.41055, 1.0e-5);
    // The exact value is 1.5848932 × -0.25904271 ≈ -0.41055: the output gain applied to the rest
    // value, with nothing subtracted.
    EXPECT_EQ (u.run (0.0, 2), (double) (P_939::sineOutputGain * P_939::sineRestValue()));
}

TEST (SaturationUnit, SilenceStaysExactlySilent)
{
    for (const auto cutoff : { 3.0f, 11.0f, 15.0f, 20.0f, 25.0f })
    {
        for (const auto shaper : { cubicShaper, sineShaper })
        {
            Unit u (shaper);
            u.unit->setCutoff (cutoff);

            // 4096 samples on both blocked channels at every cutoff and with both curves.
            // ASSERT_EQ against 0.0 forbids any drift, however small.
            for (int i = 0; i < 4096; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    ASSERT_EQ (u.run (0.0, channel), 0.0) << "shaper " << shaper << " cutoff " << cutoff << " sample " << i;
        }
    }
}

TEST (SaturationUnit, DcBlockerCoefficients)
{
    struct Case { float cutoff; double k; };
    // The coefficients rise toward 1 as the cutoff falls. The 5e-9 tolerance ties each one to its
    // own cutoff.
    const Case cases[] = { { 3.0f, 0.99957266 }, { 11.0f, 0.99843399 }, { 15.0f, 0.99786514 },
                           { 20.0f, 0.99715454 }, { 25.0f, 0.99644444 } };

    for (const auto& c : cases)
    {
        Unit u (sineShaper);
        u.unit->setCutoff (c.cutoff);

        for (const auto& blocker : u.unit->dcBlockers)
            EXPECT_NEAR (blocker.coefficient, c.k, 5.0e-9) << c.cutoff << " Hz";
    }
}

TEST (SaturationUnit, DcBlockersKeepTheirDesignRateWhateverTheHostRate)
{
    Unit u (sineShaper);
    // A fractional host rate is cut to the whole number 96000. The 20 Hz coefficient still equals
    // the value from DcBlockerCoefficients, so the design does not follow the host rate.
    u.unit->prepare ({ 96000.7, 512, 2 });
    u.unit->setCutoff (20.0f);

    EXPECT_EQ (u.unit->sampleRate, 96000);
    EXPECT_NEAR (u.unit->dcBlockers[0].coefficient, 0.99715454, 5.0e-9);
}

TEST (SaturationUnit, PrepareDesignsFromTheLastCutoffOfAnyUnit)
{
    Unit first (sineShaper), second (sineShaper);
    first.unit->setCutoff (25.0f);
    // lastCutoff is static and shared by every unit. The 25 Hz set on the first unit is what the
    // second unit designs from when it is prepared.
    EXPECT_EQ (P_939::lastCutoff.load(), 25.0f);

    second.unit->prepare ({ 48000.0, 256, 2 });
    EXPECT_NEAR (second.unit->dcBlockers[1].coefficient, 0.99644444, 5.0e-9);

    // Preparing keeps the amount, the curve and the switch.
    EXPECT_EQ (second.unit->amount, 1.0f);
    EXPECT_EQ (second.unit->shaperMode, sineShaper);
    // After preparation the unit is still on the working process function, not the bypassed one.
    EXPECT_EQ (second.unit->processFunction, &P_939::process);
}

TEST (SaturationUnit, PrepareStartsTheDcBlockersFromSilence)
{
    for (const auto shaper : { cubicShaper, sineShaper })
    {
        Unit u (shaper);
        u.unit->setCutoff (20.0f);

        // An offset moves the blockers away from where silence keeps them.
        for (int i = 0; i < 2000; ++i)
            for (int channel = 0; channel < 2; ++channel)
                u.run (0.5, channel);

        // prepare resets the blocker states that 2000 samples of 0.5 had moved. Without that
        // reset, the first silent sample would carry what is left of the offset.
        u.unit->prepare ({ 48000.0, 512, 2 });

        // After a preparation silence is silent from the first sample, as in a new unit.
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (u.run (0.0, channel), 0.0) << "shaper " << shaper << " channel " << channel;
    }
}

TEST (SaturationUnit, SineCurveRemovesDcPerChannel)
{
    Unit u (sineShaper);
    u.unit->setCutoff (20.0f);

    // last starts at 1, so a loop that never wrote it would fail the final check.
    double last = 1.0;
    for (int i = 0; i < 20000; ++i)
    {
        last = u.run (0.5, 0);
        // Channel 1 stays silent: its blocker is its own.
        ASSERT_EQ (u.run (0.0, 1), 0.0);
    }

    // After 20000 samples of a constant 0.5, the blocker on channel 0 has taken the offset out to
    // within 1e-6.
    EXPECT_LT (std::abs (last), 1.0e-6);
}

TEST (SaturationUnit, AmountSwitchesBetweenWorkingAndBypassed)
{
    struct Case { float amount; float stored; bool working; };
    const Case cases[] = {
        { 0.0001f,  0.0f,    false },   // the threshold itself disables
        { 0.0f,     0.0f,    false },
        { -0.5f,    0.0f,    false },
        { 0.00011f, 0.00011f, true },
        { 0.3f,     0.3f,    true },
        { 1.0f,     1.0f,    true },
        { 5.0f,     1.0f,    true },    // clamped
    };

    const auto noise = TestSupport::noise<double> (1, 64, 7, 0.9);

    for (const auto& c : cases)
    {
        for (const auto shaper : { cubicShaper, sineShaper })
        {
            Unit u (shaper, c.amount);
            EXPECT_EQ (u.unit->amount, c.stored) << c.amount;
            // Working means processFunction points at process; every other case is bypassed.
            EXPECT_EQ (u.unit->processFunction == &P_939::process, c.working) << c.amount;

            if (! c.working)
            {
                // A bypassed unit must hand back every noise sample unchanged, with either curve.
                for (int i = 0; i < noise.getNumSamples(); ++i)
                    ASSERT_TRUE (sameBits (u.run (noise.getSample (0, i)), noise.getSample (0, i)));
            }
        }
    }

    // Clamped to 1: the pure curve.
    Unit loud (cubicShaper, 5.0f);
    // Amount 5 is stored as 1, so input 1 gives the saturated curve value alone with no dry part,
    // and 0 gives exactly 0.
    EXPECT_EQ (loud.run (1.0), (double) P_939::cubicOutputGain);
    EXPECT_EQ (loud.run (0.0), 0.0);
}

TEST (SaturationUnit, NewUnitIsTransparent)
{
    DspContext context;
    auto unit = P_939::create (&context);
    // A new unit stores amount 0.5 yet stays bypassed until setAmount is called.
    EXPECT_EQ (unit->amount, 0.5f);
    EXPECT_EQ (unit->processFunction, &P_939::processBypassed);

    // 2.0 lies beyond the curve's saturation and still passes through unchanged.
    for (const auto x : { 0.3, -0.9, 2.0 })
    {
        auto y = x;
        unit->callProcess (&y, 0);
        EXPECT_TRUE (sameBits (x, y));
    }
}

TEST (SaturationUnit, ShaperSelection)
{
    Unit u (cubicShaper);
    EXPECT_EQ (u.unit->shaperFunction, &P_939::cubicCurve);

    u.unit->setShaper (sineShaper);
    // Selecting the same curve twice leaves the selection intact.
    u.unit->setShaper (sineShaper);
    EXPECT_EQ (u.unit->shaperMode, sineShaper);
    EXPECT_EQ (u.unit->shaperFunction, &P_939::sineCurve);

    u.unit->setShaper (cubicShaper);
    EXPECT_EQ (u.unit->shaperFunction, &P_939::cubicCurve);
    // The saturated output after switching back shows that samples really go through the cubic
    // curve again.
    EXPECT_EQ (u.run (1.0), (double) P_939::cubicOutputGain);
}

/*
 * Unit checks for the DSP building blocks taken one at a time: the seeded random percentage,
 * GainRamp's per-block linear glide, SmoothedDelayLine's whole-sample delay and its limits,
 * MixStage's dry/wet blend, and addBuffers. Each test builds its own object, except that
 * randomPercentOf draws from the sequence that DriftSource::seed resets.
 */
#include <gtest/gtest.h>

#include "dsp/BufferMath.h"
#include "dsp/DriftSource.h"
#include "dsp/GainRamp.h"
#include "dsp/MixStage.h"
#include "dsp/SmoothedDelayLine.h"
#include "TestSupport.h"

using TestSupport::constant;

TEST (RandomPercent, StaysBelowItsBoundOnAGrid)
{
    // Seeding first makes the 20000 draws below the same on every run.
    DriftSource::seed (7);
    EXPECT_EQ (randomPercentOf (0.0), 0.0);

    bool sawNonZero = false;

    for (int i = 0; i < 20000; ++i)
    {
        const auto r = randomPercentOf (100.0);
        ASSERT_GE (r, 0.0);
        // With 100 percent the result is a fraction in [0, 1), so a percentage p bounds it by p /
        // 100. For example, 5.18 gives less than 0.0518.
        ASSERT_LT (r, 1.0);
        // Each value must lie on a 1/10000 grid, so r × 10000 is a whole number.
        ASSERT_NEAR (r * 10000.0, std::round (r * 10000.0), 1.0e-6);
        sawNonZero |= r > 0.5;

        const auto small = randomPercentOf (5.18);
        ASSERT_GE (small, 0.0);
        ASSERT_LT (small, 0.0518);
    }

    EXPECT_TRUE (sawNonZero);
}

TEST (RandomPercent, SeedingRepeatsTheSequence)
{
    DriftSource::seed (99);
    const auto a = randomPercentOf (10.0), b = randomPercentOf (10.0);
    DriftSource::seed (99);
    EXPECT_EQ (randomPercentOf (10.0), a);
    EXPECT_EQ (randomPercentOf (10.0), b);
}

TEST (GainRampBlock, ConstantGains)
{
    for (double gain : { 1.0, 0.0, 0.5 })
    {
        GainRamp ramp;
        // previousGain equals the target, so there is no glide and every sample is scaled by the
        // same gain.
        ramp.previousGain = gain;
        ramp.setTarget (gain);

        auto buffer = constant (2, 16, 0.8);
        ramp.process (buffer);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ (buffer.getSample (c, i), 0.8 * gain) << gain;
    }
}

TEST (GainRampBlock, GlidesOverOneBlockThenHolds)
{
    GainRamp ramp;
    // previousGain is left at its default. The expected first block shows that the glide starts
    // from 0.
    ramp.setTarget (1.0);

    auto first = constant (2, 4, 1.0);
    ramp.process (first);

    // The glide is linear over the block and reaches the target only after it: with 4 samples from
    // 0 to 1, sample i is i / 4.
    const double expected[] = { 0.0, 0.25, 0.5, 0.75 };

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ (first.getSample (c, i), expected[i]);

    auto second = constant (2, 4, 1.0);
    ramp.process (second);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (second.getSample (0, i), 1.0);
}

TEST (DelayLine, DelaysByWholeSamples)
{
    SmoothedDelayLine delay (500);
    delay.prepare ({ 44100.0, 64, 2 });

    auto zero = TestSupport::noise<double> (2, 64);
    const auto input = zero;
    delay.process (zero);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (zero.getSample (1, i), input.getSample (1, i));

    delay.prepare ({ 44100.0, 64, 2 });
    // A channel index of -1 applies the delay to both channels, as the checks on c = 0 and 1 show.
    delay.setDelay (3.0, -1);
    auto delayed = input;
    delay.process (delayed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (delayed.getSample (c, i), i < 3 ? 0.0 : input.getSample (c, i - 3));

    // The delay carries across blocks.
    auto next = input;
    delay.process (next);
    // The line keeps its history across blocks: with a delay of 3, the next block opens with input
    // sample 64 - 3 = 61.
    EXPECT_EQ (next.getSample (0, 0), input.getSample (0, 61));
}

TEST (DelayLine, LimitsItsDelay)
{
    SmoothedDelayLine delay (500);
    delay.prepare ({ 44100.0, 64, 2 });

    delay.setDelay (-5.0, -1);
    EXPECT_EQ (delay.getDelay (0), 0.0);
    EXPECT_EQ (delay.getDelay (1), 0.0);

    delay.setDelay (1.0e9, 0);
    // Delays are clamped to [0, capacity - 1]. Here the capacity is 44100, equal to the sample
    // rate, so the delay is capped at 44099.
    EXPECT_EQ (delay.getDelay (0), 44099.0);
    EXPECT_EQ (delay.getDelay (1), 0.0);

    // Channel index 2 does not exist on a two-channel line, so this call changes nothing.
    delay.setDelay (10.0, 2);
    EXPECT_EQ (delay.getDelay (1), 0.0);
    EXPECT_EQ (delay.getCapacity(), 44100);
}

TEST (DelayLine, AThirdChannelPassesUnchanged)
{
    SmoothedDelayLine delay (500);
    delay.prepare ({ 44100.0, 64, 3 });
    delay.setDelay (5.0, -1);

    auto buffer = TestSupport::noise<double> (3, 64);
    const auto input = buffer;
    delay.process (buffer);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (2, i), input.getSample (2, i));

    // Channels 0 and 1 are delayed by 5 samples, so sample 4 is still silent.
    EXPECT_EQ (buffer.getSample (0, 4), 0.0);
}

TEST (MixStageBlock, ZeroIsWetAndHundredIsDry)
{
    struct MixCase { float dryFraction; bool expectWet; };

    for (auto c : { MixCase { 0.0f, true }, MixCase { 1.0f, false } })
    {
        MixStage mix;
        mix.prepare ({ 44100.0, 256, 2 });
        // setMix takes the dry fraction: 0 gives all wet and 1 gives all dry.
        mix.setMix (c.dryFraction);

        const auto dryInput = constant (2, 256, 0.25);
        const auto wetInput = constant (2, 256, -0.5);
        juce::AudioBuffer<double> dry;

        for (int block = 0; block < 20; ++block)   // let the mixer's smoothing settle
        {
            dry = dryInput;
            // The wet signal must be in wetBuffer before each process call, because process blends
            // it with the buffer passed in.
            mix.wetBuffer.makeCopyOf (wetInput, true);
            mix.process (dry);
        }

        EXPECT_NEAR (dry.getSample (1, 255), c.expectWet ? -0.5 : 0.25, 1.0e-9) << c.dryFraction;
    }
}

TEST (MixStageBlock, HalfMixesLinearly)
{
    MixStage mix;
    mix.prepare ({ 44100.0, 256, 1 });
    mix.setMix (0.25f);
    juce::AudioBuffer<double> dry;

    for (int block = 0; block < 20; ++block)
    {
        dry = constant (1, 256, 1.0);
        mix.wetBuffer.makeCopyOf (constant (1, 256, 0.0), true);
        mix.process (dry);
    }

    // A dry fraction of 0.25 gives 0.25 × 1.0 + 0.75 × 0.0 = 0.25.
    EXPECT_NEAR (dry.getSample (0, 100), 0.25, 1.0e-9);
}

TEST (AddBuffers, SumsOverTheTargetsChannels)
{
    auto target = constant (2, 8, 0.5);
    const auto same = target;
    addBuffers (target, same);
    EXPECT_EQ (target.getSample (1, 7), 1.0);

    auto small = constant (1, 8, 1.0);
    // The target keeps its single channel, and only source channel 0 is added: 1 + 2 = 3.
    addBuffers (small, constant (3, 8, 2.0));
    EXPECT_EQ (small.getNumChannels(), 1);
    EXPECT_EQ (small.getSample (0, 3), 3.0);

    // A source with fewer channels adds only where it has them.
    auto wide = constant (2, 8, 1.0);
    addBuffers (wide, constant (1, 8, 1.0));
    EXPECT_EQ (wide.getSample (0, 0), 2.0);
    EXPECT_EQ (wide.getSample (1, 0), 1.0);
}

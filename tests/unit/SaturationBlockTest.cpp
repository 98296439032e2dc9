// Block processing of the waveshaping units and stages against the same units
// run one sample at a time, and the accuracy of the sine the sine curve uses.
#include <gtest/gtest.h>

#include "dsp/SaturationStages.h"
#include "TestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    const juce::dsp::ProcessSpec blockSpec { 48000.0, 512, 2 };
    using TestSupport::cubicShaper;
    using TestSupport::sineShaper;

    std::uint32_t bitsOf (float x)       { std::uint32_t u; std::memcpy (&u, &x, sizeof (u)); return u; }
    float floatFromBits (std::uint32_t u) { float x; std::memcpy (&x, &u, sizeof (x)); return x; }

    // Distance in units in the last place between two finite floats.
    std::int64_t ulpDistance (float a, float b)
    {
        const auto ordered = [] (float x)
        {
            const auto u = (std::int64_t) bitsOf (x);
            return u >= 0x80000000 ? 0x80000000 - u : u;
        };

        return std::abs (ordered (a) - ordered (b));
    }

    // In these comparisons any NaN matches any other.
    bool sameBitsOrBothNaN (double a, double b)  { return TestSupport::sameBits (a, b, true); }

    void expectSameBits (const juce::AudioBuffer<double>& actual, const juce::AudioBuffer<double>& expected, const std::string& what)
    {
        TestSupport::expectSameBits (actual, expected, what, true);
    }

    // Noise with a few samples that take the rare roads: silence, negative
    // zero, values beyond +-1 and far beyond the sine's range reduction.
    juce::AudioBuffer<double> testSignal (int channels, int samples, juce::int64 seed)
    {
        auto buffer = TestSupport::noise<double> (channels, samples, seed, 0.9);
        const double specials[] = { 0.0, -0.0, 1.0, -1.0, 3.7, -12.5, 1.0e7, -3.0e9, 1.0e-300, 2.5e38 };

        for (int c = 0; c < channels; ++c)
            for (int i = c; i < samples; i += 37)
                buffer.setSample (c, i, specials[(size_t) (i / 37 + c) % std::size (specials)]);

        return buffer;
    }

    std::unique_ptr<P_939> makeUnit (DspContext& context, int shaper, float amount, float cutoff)
    {
        auto unit = P_939::create (&context);
        unit->prepare (blockSpec);
        unit->setShaper (shaper);
        unit->setCutoff (cutoff);
        unit->setAmount (amount);
        return unit;
    }

    // Runs a check once with the AVX2 block code (where the processor has it)
    // and once with the baseline code.
    template <typename Check>
    void withEachKernel (Check&& check)
    {
        for (const auto avx2 : { true, false })
        {
            P_939::allowAvx2 = avx2;
            check (avx2 ? "avx2 allowed" : "baseline");
        }

        P_939::allowAvx2 = true;
    }
}

TEST (SaturationBlock, SineIsWithinOneUlpOfTheCorrectlyRoundedSine)
{
    std::int64_t worst = 0, differing = 0, checked = 0;
    float worstInput = 0.0f;

    const auto check = [&] (float x)
    {
        const auto expected = (float) std::sin ((double) x);
        const auto actual = P_939::sine (x);
        const auto distance = ulpDistance (actual, expected);

        if (distance > worst)
        {
            worst = distance;
            worstInput = x;
        }

        differing += distance != 0 ? 1 : 0;
        ++checked;

        // The sine is odd, exactly.
        ASSERT_EQ (bitsOf (P_939::sine (-x)), bitsOf (-actual)) << x;
    };

    // Every 251st float from 0 to 2, every 53rd up to 2^22, where the range
    // reduction ends.
    for (std::uint32_t u = 0; u <= bitsOf (2.0f); u += 251)
        check (floatFromBits (u));

    for (std::uint32_t u = bitsOf (2.0f); u <= bitsOf (4194304.0f); u += 53)
        check (floatFromBits (u));

    // Near multiples of pi/2, where the reduction loses most.
    for (int k = 1; k < 200000; k += 7)
    {
        const auto nearest = (float) (k * 1.5707963267948966);

        for (auto u = bitsOf (nearest) - 3; u <= bitsOf (nearest) + 3; ++u)
            check (floatFromBits (u));
    }

    EXPECT_LE (worst, 1) << "at " << worstInput;
    EXPECT_LT ((double) differing / (double) checked, 1.0e-5) << differing << " of " << checked;

    // Beyond the reduction's range the C library's sine takes over.
    for (const auto x : { 4194305.0f, 1.0e9f, -3.0e20f, std::numeric_limits<float>::max() })
        EXPECT_EQ (bitsOf (P_939::sine (x)), bitsOf (std::sin (x))) << x;

    EXPECT_TRUE (std::isnan (P_939::sine (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (P_939::sine (std::numeric_limits<float>::infinity())));
}

TEST (SaturationBlock, CubicCurveIsTheFormulaBitForBit)
{
    // The soft clipper exactly as written: clamp, three passes, output gain.
    const auto formula = [] (double x)
    {
        auto y = juce::jlimit (-1.0f, 1.0f, (float) x);

        for (int pass = 0; pass < 3; ++pass)
        {
            const auto squared = y * y;
            y = (float) ((1.0 - (double) squared / 3.0) * ((double) y * 3.0 * 0.5));
        }

        return (double) (y * P_939::cubicOutputGain);
    };

    DspContext context;
    auto unit = makeUnit (context, cubicShaper, 1.0f, 20.0f);

    const auto check = [&] (float x)
    {
        ASSERT_TRUE (sameBitsOrBothNaN (unit->cubicCurve ((double) x, 0), formula ((double) x))) << x;
    };

    for (std::uint32_t u = 0; u <= bitsOf (1.5f); u += 997)
    {
        check (floatFromBits (u));
        check (-floatFromBits (u));
    }

    for (const auto x : { 1.0f, -1.0f, 1.0000001f, 7.0f, -1.0e30f, std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min() })
        check (x);

    EXPECT_TRUE (std::isnan (unit->cubicCurve (std::numeric_limits<double>::quiet_NaN(), 0)));
}

TEST (SaturationBlock, UnitBlocksMatchSampleBySampleProcessing)
{
    struct Case { int shaper; float amount; int channels, firstChannel; std::vector<int> blocks; };
    const Case cases[] = {
        { cubicShaper, 0.5f,     2, 0, { 512, 512 } },
        { sineShaper,  0.5f,     2, 0, { 512, 512 } },
        { cubicShaper, 1.0f,     1, 0, { 1, 7, 300, 1000 } },     // odd lengths, longer than prepared
        { sineShaper,  1.0f,     1, 0, { 1, 7, 300, 1000 } },
        { sineShaper,  0.023f,   1, 1, { 255, 256, 257 } },       // channel 1 alone
        { sineShaper,  5.0f,     3, 0, { 100, 613 } },            // channel 2 has no DC blocker
        { cubicShaper, 0.3f,     3, 0, { 100, 613 } },
        { sineShaper,  0.045f,   2, 1, { 129, 64 } },             // channels 1 and 2
        { sineShaper,  0.00005f, 2, 0, { 64 } },                  // disabled
        { cubicShaper, 0.0f,     2, 0, { 64 } },
    };

    withEachKernel ([&] (const char* kernel)
    {
        for (const auto& c : cases)
        {
            const auto what = std::string (kernel) + ", shaper " + std::to_string (c.shaper)
                            + ", amount " + std::to_string (c.amount) + ", channels " + std::to_string (c.channels)
                            + " from " + std::to_string (c.firstChannel);

            DspContext context;
            auto blockUnit = makeUnit (context, c.shaper, c.amount, 15.0f);
            auto sampleUnit = makeUnit (context, c.shaper, c.amount, 15.0f);

            juce::int64 seed = 1;

            for (const auto length : c.blocks)
            {
                const auto input = testSignal (c.channels, length, seed++);
                auto actual = input, expected = input;

                blockUnit->processBlock (actual.getArrayOfWritePointers(), c.channels, length, c.firstChannel);

                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = 0; i < length; ++i)
                        sampleUnit->callProcess (expected.getWritePointer (ch) + i, c.firstChannel + ch);

                expectSameBits (actual, expected, what);

                if (c.amount <= 1.0e-4f)
                    expectSameBits (actual, input, what + " (disabled)");
            }

            for (int i = 0; i < 2; ++i)
                EXPECT_EQ (blockUnit->dcBlockers[i].state, sampleUnit->dcBlockers[i].state) << what;
        }

        // The one-channel form is the same operation.
        DspContext context;
        auto blockUnit = makeUnit (context, sineShaper, 0.7f, 11.0f);
        auto sampleUnit = makeUnit (context, sineShaper, 0.7f, 11.0f);
        const auto input = testSignal (1, 700, 9);
        auto actual = input, expected = input;

        blockUnit->processBlock (actual.getWritePointer (0), 700, 1);

        for (int i = 0; i < 700; ++i)
            sampleUnit->callProcess (expected.getWritePointer (0) + i, 1);

        expectSameBits (actual, expected, std::string (kernel) + ", one channel");
    });
}

TEST (SaturationBlock, NonFiniteSamplesDoNotStopABlock)
{
    // The processor zeroes such samples before they get here; a unit given
    // them anyway finishes the block and the finite samples before them stay
    // as they would be.
    withEachKernel ([] (const char* kernel)
    {
        for (const auto shaper : { cubicShaper, sineShaper })
        {
            DspContext context;
            auto blockUnit = makeUnit (context, shaper, 0.8f, 20.0f);
            auto sampleUnit = makeUnit (context, shaper, 0.8f, 20.0f);

            auto input = testSignal (2, 300, 4);
            input.setSample (0, 200, std::numeric_limits<double>::quiet_NaN());
            input.setSample (1, 250, -std::numeric_limits<double>::infinity());

            auto actual = input, expected = input;
            blockUnit->processBlock (actual.getArrayOfWritePointers(), 2, 300);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 300; ++i)
                    sampleUnit->callProcess (expected.getWritePointer (c) + i, c);

            expectSameBits (actual, expected, std::string (kernel) + ", shaper " + std::to_string (shaper));
        }
    });
}

TEST (SaturationBlock, StagesMatchTheirSampleBySampleDefinition)
{
    // Hammer: p = D (B (x)), q = C (A (x)), out = (p - q + x) * gain, sample by
    // sample; split: A, then B, sample by sample. The reference runs a second
    // stage's units, set up the same way, one call per sample.
    struct Shape { int channels; std::vector<int> blocks; };
    const Shape shapes[] = { { 2, { 512, 512 } }, { 1, { 3, 700 } }, { 3, { 257, 100 } } };

    withEachKernel ([&] (const char* kernel)
    {
        for (const auto& shape : shapes)
        {
            const auto what = std::string (kernel) + ", channels " + std::to_string (shape.channels);

            DspContext context;
            HammerStage hammer (&context), hammerReference (&context);
            SplitPair split (&context), splitReference (&context);

            for (auto* h : { &hammer, &hammerReference })
            {
                h->prepare (blockSpec);
                h->setDrive (0.8f, 0.31f, 0.07f);
            }

            for (auto* s : { &split, &splitReference })
            {
                s->prepare (blockSpec);
                s->setAmount (1.4f);
            }

            juce::int64 seed = 20;

            for (const auto length : shape.blocks)
            {
                const auto input = testSignal (shape.channels, length, seed++);
                auto actual = input, expected = input;

                hammer.process (actual);
                split.process (actual);

                const auto g = (double) hammerReference.gain;

                for (int i = 0; i < length; ++i)
                {
                    for (int c = 0; c < shape.channels; ++c)
                    {
                        const auto x = expected.getSample (c, i);
                        auto p = x, q = x;
                        hammerReference.unitB->callProcess (&p, c);
                        hammerReference.unitD->callProcess (&p, c);
                        hammerReference.unitA->callProcess (&q, c);
                        hammerReference.unitC->callProcess (&q, c);

                        auto y = (p - q + x) * g;
                        splitReference.unitA->callProcess (&y, c);
                        splitReference.unitB->callProcess (&y, c);
                        expected.setSample (c, i, y);
                    }
                }

                expectSameBits (actual, expected, what);
            }
        }
    });
}

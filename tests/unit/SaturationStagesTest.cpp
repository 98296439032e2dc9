// The saturation stages: their settings, their processing order and what
// they do to a signal before and after they are driven.
#include <gtest/gtest.h>

#include "dsp/SaturationStages.h"
#include "TestSupport.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
    // Stages are prepared for 48 kHz, blocks of 256 samples and two channels, unless a test passes
    // its own spec.
    const juce::dsp::ProcessSpec stagesSpec { 48000.0, 256, 2 };

    // Seeded noise at amplitude 0.8. The same seed gives the same buffer, so an input and its
    // expected copy start out identical.
    juce::AudioBuffer<double> signal (int channels = 2, int samples = 256, juce::int64 seed = 3)
    {
        return TestSupport::noise<double> (channels, samples, seed, 0.8);
    }

    // A unit counts as disabled only when its amount is exactly zero and it has also been switched
    // to the bypass function; either one alone is not enough.
    bool disabled (const P_939& unit) { return unit.amount == 0.0f && unit.processFunction == &P_939::processBypassed; }

    // Every sample of `actual` against factor * `input`.
    void expectScaled (const juce::AudioBuffer<double>& actual, const juce::AudioBuffer<double>& input,
                       double factor, double tolerance, const char* what)
    {
        ASSERT_EQ (actual.getNumChannels(), input.getNumChannels());

        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const auto expected = input.getSample (c, i) * factor;

                // A tolerance of 0 asks for exact equality, for stages that should act as nothing
                // but a gain.
                if (tolerance == 0.0)
                    ASSERT_EQ (actual.getSample (c, i), expected) << what << " channel " << c << " sample " << i;
                else
                    ASSERT_NEAR (actual.getSample (c, i), expected, tolerance) << what << " channel " << c << " sample " << i;
            }
    }

    void expectEqualBuffers (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b)
    {
        ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());

        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
    }

    // Three blocks through a unit built like a stage's, for reference.
    struct ReferenceUnit
    {
        // Shaper 0 is the cubic curve and shaper 1 the sine curve, as the pair tests show through
        // shaperMode. The cutoff is set before the amount, in that order.
        ReferenceUnit (int shaper, float amount, float cutoff)
        {
            unit->prepare (stagesSpec);
            unit->setShaper (shaper);
            unit->setCutoff (cutoff);
            unit->setAmount (amount);
        }

        // Processes channel by channel, one sample at a time. The unit keeps its memory, so a
        // later call to run continues where this one ended.
        void run (juce::AudioBuffer<double>& buffer)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    unit->callProcess (buffer.getWritePointer (c) + i, c);
        }

        // context is declared before unit, so it already exists when the default initializer
        // passes its address to create.
        DspContext context;
        std::unique_ptr<P_939> unit = P_939::create (&context);
    };
}

TEST (SaturationStages, FreshStagesPassTheSignalAtTheirFixedGain)
{
    struct Case
    {
        const char* name;
        std::function<void (DspContext&, juce::AudioBuffer<double>&)> run;
        double factor, tolerance;
    };

    // With nothing set, each stage should be a pure gain. Most are unity. The saturator pair keeps
    // its -0.1 dB trim, and the parallel stage adds its copy 65 dB down, giving 1 + 10^-3.25. The
    // stages that lower and then restore the level allow 1e-15 for the rounding of those two
    // gains.
    const Case cases[] = {
        { "split", [] (DspContext& d, auto& b) { SplitPair s (&d); s.prepare (stagesSpec); s.process (b); }, 1.0, 0.0 },
        { "hammer", [] (DspContext& d, auto& b) { HammerStage s (&d); s.prepare (stagesSpec); s.process (b); }, 1.0, 0.0 },
        { "saturator pair", [] (DspContext& d, auto& b) { SaturatorPair s (&d); s.prepare (stagesSpec); s.process (b); },
          (double) 0.98855311f, 0.0 },
        { "drive pair", [] (DspContext& d, auto& b) { DrivePair s (&d); s.prepare (stagesSpec, -100.0f); s.process (b); }, 1.0, 0.0 },
        { "input", [] (DspContext& d, auto& b) { InputStage s (&d); s.prepare (stagesSpec, -100.0f); s.process (b); }, 1.0, 1.0e-15 },
        { "parallel", [] (DspContext& d, auto& b) { ParallelSaturationStage s (&d); s.prepare (stagesSpec, -100.0f); s.process (b); },
          1.0 + std::pow (10.0, -3.25), 1.0e-15 },
        // Built but never prepared: the units are just as transparent.
        { "parallel unprepared", [] (DspContext& d, auto& b) { ParallelSaturationStage s (&d); s.process (b); },
          1.0 + std::pow (10.0, -3.25), 1.0e-15 },
    };

    // Each case gets its own context and the same seeded input.
    for (const auto& c : cases)
    {
        DspContext context;
        const auto input = signal();
        auto buffer = input;
        c.run (context, buffer);
        expectScaled (buffer, input, c.factor, c.tolerance, c.name);
    }
}

TEST (SaturationStages, SaturatorPairAmountsAndOrder)
{
    DspContext context;
    SaturatorPair pair (&context);
    pair.prepare (stagesSpec);
    // The cubic amount comes first and the sine amount second: 0.4 goes to unitB in mode 0, and
    // 0.06 goes to unitA in mode 1.
    pair.setAmounts (0.4f, 0.06f);

    EXPECT_EQ (pair.unitA->amount, 0.06f);
    EXPECT_EQ (pair.unitA->shaperMode, 1);
    EXPECT_EQ (pair.unitB->amount, 0.4f);
    EXPECT_EQ (pair.unitB->shaperMode, 0);

    // The cubic unit runs first, then the sine unit, then the -0.1 dB trim.
    auto expected = signal();
    ReferenceUnit cubicUnit (0, 0.4f, 20.0f), sineUnit (1, 0.06f, 20.0f);
    auto buffer = expected;

    // Three blocks, so the exact comparison also covers the memory carried from one block to the
    // next.
    for (int block = 0; block < 3; ++block)
    {
        pair.process (buffer);
        cubicUnit.run (expected);
        sineUnit.run (expected);
        expected.applyGain (0.98855311f);
    }

    expectEqualBuffers (buffer, expected);
}

TEST (SaturationStages, HammerAtDriveZeroIsUnity)
{
    // At drive 0 the gain is exactly 1 and both paths get the same amounts, so p equals q and the
    // input comes back unchanged, for amounts from 0.023 up to 1.
    for (const auto amount : { 0.023f, 0.3f, 1.0f })
    {
        DspContext context;
        HammerStage hammer (&context);
        hammer.prepare (stagesSpec);
        hammer.setDrive (0.0f, amount, amount);
        EXPECT_EQ (hammer.gain, 1.0f);

        const auto input = signal();
        auto buffer = input;

        for (int block = 0; block < 3; ++block)
        {
            // Each block starts again from the same input, so the check after three blocks also
            // shows that settled memory leaves the result unchanged.
            buffer = input;
            hammer.process (buffer);
        }

        expectScaled (buffer, input, 1.0, 0.0, "hammer");
    }
}

TEST (SaturationStages, HammerDriveSetsGainAndAmounts)
{
    DspContext context;
    HammerStage hammer (&context);
    hammer.prepare (stagesSpec);

    // The gain falls 2.5 dB per unit of drive: drive 1 gives 10^(-2.5/20), about 0.7499, and drive
    // 0.5 gives 10^-0.0625.
    hammer.setDrive (1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ (hammer.gain, 0.74989420f);

    // With every unit at 1 the two paths cancel and only the gain is left.
    const auto input = signal();
    auto buffer = input;
    hammer.process (buffer);
    expectScaled (buffer, input, (double) hammer.gain, 0.0, "hammer at drive 1");

    // B and D get 0.22 more per unit of drive.
    hammer.setDrive (0.5f, 0.1f, 0.2f);
    // Drive 0.5 adds 0.22 × 0.5 = 0.11. B gets 0.1 + 0.11 = 0.21 from the first amount, and D gets
    // 0.2 + 0.11 = 0.31 from the second, while A and C take the amounts unchanged.
    EXPECT_EQ (hammer.unitA->amount, 0.1f);
    EXPECT_EQ (hammer.unitC->amount, 0.2f);
    EXPECT_NEAR (hammer.unitB->amount, 0.21f, 1.0e-6f);
    EXPECT_NEAR (hammer.unitD->amount, 0.31f, 1.0e-6f);
    EXPECT_FLOAT_EQ (hammer.gain, std::pow (10.0f, -0.0625f));

    // A drive of 100 must give a gain of exactly 0, not just a very small one.
    hammer.setDrive (100.0f, 0.1f, 0.2f);
    EXPECT_EQ (hammer.gain, 0.0f);
}

TEST (SaturationStages, HammerIsTheDifferenceOfItsTwoPaths)
{
    DspContext context;
    HammerStage hammer (&context);
    hammer.prepare (stagesSpec);
    // With A and C disabled, the q path passes the sample through and cancels the dry sample, so
    // what remains is B then D, scaled by the gain.
    hammer.setDrive (1.0f, 0.0f, 0.0f);   // A and C off, B and D at 0.22

    auto expected = signal();
    auto buffer = expected;
    ReferenceUnit b (0, 0.22f, 20.0f), d (1, 0.22f, 20.0f);

    hammer.process (buffer);
    b.run (expected);
    d.run (expected);
    expected.applyGain ((double) hammer.gain);

    // The comparison is near rather than exact, with 1e-15 allowed.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_NEAR (buffer.getSample (c, i), expected.getSample (c, i), 1.0e-15);
}

TEST (SaturationStages, DrivePairVoicings)
{
    struct Case { bool mode; float drive; float amountA, amountB, outputDb; };
    // Each voicing runs linearly from the minimum of -100 up to drive 0 and holds there above 0.
    // In the true mode the sine amount goes from 0 to 0.015, the cubic from 0.01 to 0.19, and the
    // trim from -0.1 to -1.7 dB, so drive -50 lands halfway at 0.0075, 0.1 and -0.9. The false
    // mode spans 0 to 0.045, 0.2 to 0.57, and -1.8 to -4.2 dB.
    const Case cases[] = {
        { true,  -100.0f, 0.0f,    0.01f,  -0.1f },
        { true,  -50.0f,  0.0075f, 0.1f,   -0.9f },
        { true,  0.0f,    0.015f,  0.19f,  -1.7f },
        { true,  37.0f,   0.015f,  0.19f,  -1.7f },
        { false, -100.0f, 0.0f,    0.2f,   -1.8f },
        { false, -50.0f,  0.0225f, 0.385f, -3.0f },
        { false, 0.0f,    0.045f,  0.57f,  -4.2f },
        { false, 0.5f,    0.045f,  0.57f,  -4.2f },
    };

    for (const auto& c : cases)
    {
        DspContext context;
        DrivePair pair (&context);
        pair.prepare (stagesSpec, -100.0f);
        pair.setMode (c.mode);
        pair.setDrive (c.drive);

        const auto what = testing::Message() << "mode " << c.mode << " drive " << c.drive;
        EXPECT_EQ (pair.drive.load(), c.drive) << what;
        EXPECT_NEAR (pair.unitA->amount, c.amountA, 1.0e-7f) << what;
        EXPECT_NEAR (pair.unitB->amount, c.amountB, 1.0e-6f) << what;
        EXPECT_NEAR (pair.outputDb, c.outputDb, 1.0e-6f) << what;
        // Unit A is disabled exactly when its amount is 0, which happens only at the bottom of the
        // range.
        EXPECT_EQ (disabled (*pair.unitA), c.amountA == 0.0f) << what;
        // getAmounts returns unitB's cubic amount first and unitA's sine amount second.
        EXPECT_EQ (pair.getAmounts().first, pair.unitB->amount);
        EXPECT_EQ (pair.getAmounts().second, pair.unitA->amount);
    }

    // Both voicings meet the full setting exactly at drive 0.
    for (const auto mode : { false, true })
    {
        DspContext context;
        DrivePair pair (&context);
        pair.prepare (stagesSpec, -100.0f);
        pair.setMode (mode);
        // EXPECT_EQ below means the hold above 0 must give the very same float as drive 0.
        pair.setDrive (0.0f);
        const auto atZero = pair.outputDb;
        pair.setDrive (1.0f);
        EXPECT_EQ (atZero, pair.outputDb) << "mode " << mode;
    }
}

TEST (SaturationStages, DrivePairRunsCubicThenSineThenTrim)
{
    DspContext context;
    DrivePair pair (&context);
    pair.prepare (stagesSpec, -100.0f);
    pair.setMode (false);
    pair.setCutoff (25.0f);
    pair.setDrive (0.0f);

    auto expected = signal();
    auto buffer = expected;
    // At drive 0 in the false mode the pair holds 0.57 cubic, 0.045 sine and a -4.2 dB trim; the
    // references use the same 25 Hz cutoff that setCutoff gave the pair.
    ReferenceUnit cubicUnit (0, 0.57f, 25.0f), sineUnit (1, 0.045f, 25.0f);

    for (int block = 0; block < 3; ++block)
    {
        pair.process (buffer);
        cubicUnit.run (expected);
        sineUnit.run (expected);
        // The trim 10^(-4.2/20) is computed in float, so it matches the pair's own gain bit for
        // bit.
        expected.applyGain (std::pow (10.0f, -4.2f * 0.05f));
    }

    expectEqualBuffers (buffer, expected);
}

TEST (SaturationStages, DrivePairKeepsItsDriveButPrepareSilencesTheUnits)
{
    DspContext context;
    DrivePair pair (&context);
    pair.prepare (stagesSpec, -100.0f);
    // Preparing again with a new minimum keeps the stored drive of -20, but it leaves both units
    // disabled until the drive is set again.
    pair.setDrive (-20.0f);
    pair.prepare (stagesSpec, -50.0f);

    EXPECT_EQ (pair.drive.load(), -20.0f);
    EXPECT_EQ (pair.driveMin, -50.0f);
    EXPECT_TRUE (disabled (*pair.unitA));
    EXPECT_TRUE (disabled (*pair.unitB));

    // The new minimum is the new bottom of the range.
    pair.setDrive (-50.0f);
    EXPECT_TRUE (disabled (*pair.unitA));
}

TEST (SaturationStages, SplitPairOverflow)
{
    struct Case { float amount, a, b; };
    // Unit A takes the amount up to 1, and B takes the overflow, also capped at 1: 1.5 gives 1 and
    // 0.5, and 2.5 gives 1 and 1. An amount of 0.00005 leaves both at exactly 0.
    const Case cases[] = { { 1.5f, 1.0f, 0.5f }, { 0.7f, 0.7f, 0.0f }, { 1.0f, 1.0f, 0.0f },
                           { 2.5f, 1.0f, 1.0f }, { 0.00005f, 0.0f, 0.0f } };

    for (const auto& c : cases)
    {
        DspContext context;
        SplitPair split (&context);
        split.prepare (stagesSpec);
        split.setAmount (c.amount);
        EXPECT_EQ (split.unitA->amount, c.a) << c.amount;
        EXPECT_EQ (split.unitB->amount, c.b) << c.amount;
        EXPECT_EQ (disabled (*split.unitB), c.b == 0.0f) << c.amount;
    }
}

TEST (SaturationStages, InputStageRoutesItsParameters)
{
    DspContext context;
    InputStage stage (&context);
    stage.prepare (stagesSpec, -100.0f);
    // The input stage comes out of prepare in the true voicing.
    EXPECT_TRUE (stage.drive.mode);

    // Index 0 is the drive, and 10 lies above 0, so the cubic amount holds at the full 0.19. Index
    // 2 sets the split amount, where 1.25 overflows 0.25 into unit B. Index 1 leaves the drive at
    // 10.
    stage.setParameter (0, 10.0f);
    EXPECT_EQ (stage.drive.drive.load(), 10.0f);
    EXPECT_EQ (stage.drive.unitB->amount, 0.19f);
    stage.setParameter (2, 1.25f);
    EXPECT_EQ (stage.split.unitB->amount, 0.25f);
    stage.setParameter (1, 1.0f);
    EXPECT_EQ (stage.drive.drive.load(), 10.0f);
    EXPECT_EQ (stage.split.unitA->amount, 1.0f);
}

TEST (SaturationStages, InputStageSaturatesEighteenDecibelsDown)
{
    DspContext context;
    InputStage stage (&context);
    stage.prepare (stagesSpec, -100.0f);
    stage.setParameter (0, 10.0f);   // the full voicing
    // 0.5 keeps the split within unit A, leaving unit B disabled.
    stage.setParameter (2, 0.5f);

    const auto input = signal();
    auto buffer = input;
    stage.process (buffer);

    // The same units at the signal's level would change it far more.
    auto expected = input;
    // 10^-0.9 is the 18 dB drop, and 10^0.9 restores it after the drive pair (0.19 cubic, 0.015
    // sine, -1.7 dB trim) and the split's cubic unit at 0.5, all at 15 Hz.
    expected.applyGain (std::pow (10.0, -0.9));
    ReferenceUnit cubicUnit (0, 0.19f, 15.0f), sineUnit (1, 0.015f, 15.0f), splitUnit (0, 0.5f, 15.0f);
    cubicUnit.run (expected);
    sineUnit.run (expected);
    expected.applyGain ((double) std::pow (10.0f, -1.7f * 0.05f));
    splitUnit.run (expected);
    expected.applyGain (std::pow (10.0, 0.9));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (buffer.getSample (c, i), expected.getSample (c, i), 1.0e-14);
}

TEST (SaturationStages, ParallelStageRoutesItsParameters)
{
    DspContext context;
    ParallelSaturationStage stage (&context);
    stage.prepare (stagesSpec, -100.0f);
    // The parallel stage comes out of prepare in the false voicing.
    EXPECT_FALSE (stage.drive.mode);

    // Indices 0 and 2 take parallelDrive (0), whatever they are given.
    stage.setParameter (0, 50.0f);
    EXPECT_EQ (stage.drive.drive.load(), 0.0f);
    EXPECT_EQ (stage.drive.unitA->amount, 0.045f);
    EXPECT_EQ (stage.drive.unitB->amount, 0.57f);
    EXPECT_NEAR (stage.drive.outputDb, -4.2f, 1.0e-6f);

    stage.setParameter (2, 1.5f);
    EXPECT_TRUE (disabled (*stage.split.unitA));
    EXPECT_TRUE (disabled (*stage.split.unitB));

    // Index 1 drives the hammer with the drive pair's amounts.
    stage.setParameter (1, 0.5f);
    EXPECT_EQ (stage.hammer.unitA->amount, 0.57f);
    EXPECT_EQ (stage.hammer.unitC->amount, 0.045f);
    EXPECT_NEAR (stage.hammer.unitB->amount, 0.68f, 1.0e-6f);
    EXPECT_NEAR (stage.hammer.unitD->amount, 0.155f, 1.0e-6f);
}

TEST (SaturationStages, ParallelStageAddsItsCopySixtyFiveDecibelsDown)
{
    DspContext context;
    ParallelSaturationStage stage (&context);
    stage.prepare (stagesSpec, -100.0f);
    stage.setParameter (0, 0.0f);
    stage.setParameter (1, 0.7f);

    const auto input = signal();
    auto buffer = input;
    stage.process (buffer);

    // The copy: -23 dB, drive pair, hammer, split (off), +23 dB, -65 dB.
    DspContext referenceContext;
    DrivePair drive (&referenceContext);
    HammerStage hammer (&referenceContext);
    drive.prepare (stagesSpec, -100.0f);
    hammer.prepare (stagesSpec);
    drive.setDrive (0.0f);
    hammer.setDrive (0.7f, 0.57f, 0.045f);

    auto copy = input;
    // 10^-1.15 and 10^1.15 are the 23 dB on either side of the chain, and 10^-3.25 is the 65 dB
    // drop.
    copy.applyGain (std::pow (10.0, -1.15));
    drive.process (copy);
    hammer.process (copy);
    copy.applyGain (std::pow (10.0, 1.15));
    copy.applyGain (std::pow (10.0, -3.25));

    bool saturated = false;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // The output must be exactly the input plus the copy, bit for bit, so the dry signal
            // is added after the copy is scaled.
            ASSERT_EQ (buffer.getSample (c, i), copy.getSample (c, i) + input.getSample (c, i));
            // 0.00056234133 is 10^-3.25. If the copy were only the input scaled by that, the chain
            // would have done nothing, so one sample off by more than 1e-9 shows it saturated.
            saturated = saturated || std::abs (copy.getSample (c, i) - 0.00056234133 * input.getSample (c, i)) > 1.0e-9;
        }

    EXPECT_TRUE (saturated);
}

TEST (SaturationStages, ParallelStageGivesTheSameResultForAnyBlockShape)
{
    // Blocks longer or wider than prepared run in pieces, with the same result.
    const auto run = [] (juce::uint32 preparedSamples, juce::uint32 preparedChannels, std::vector<int> blocks)
    {
        DspContext context;
        ParallelSaturationStage stage (&context);
        stage.prepare ({ 44100.0, preparedSamples, preparedChannels }, -100.0f);
        stage.setParameter (0, 0.0f);
        stage.setParameter (1, 0.9f);

        auto whole = signal (4, 600, 11);
        int start = 0;

        for (auto length : blocks)
        {
            juce::AudioBuffer<double> piece (whole.getArrayOfWritePointers(), 4, start, length);
            stage.process (piece);
            start += length;
        }

        return whole;
    };

    // The reference is prepared for the full 600 × 4 block. Preparing for 64 × 2 forces splitting
    // in both time and channels, and 128 × 1 does the same with uneven blocks of 100, 300 and 200.
    const auto reference = run (600, 4, { 600 });
    expectEqualBuffers (run (64, 2, { 600 }), reference);
    expectEqualBuffers (run (128, 1, { 100, 300, 200 }), reference);
}

TEST (SaturationStages, ParallelStageCopiesAClearedBufferAsSilence)
{
    DspContext context;
    ParallelSaturationStage stage (&context);
    stage.prepare (stagesSpec, -100.0f);
    stage.setParameter (0, 0.0f);
    stage.setParameter (1, 0.5f);

    // Exact zeros in must give exact zeros out, with nothing left over from the copy's chain.
    juce::AudioBuffer<double> buffer (2, 256);
    buffer.clear();
    stage.process (buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.0);
}

TEST (SaturationStages, MonoBufferUsesOnlyChannelZeroMemory)
{
    // A stage that has run mono blocks treats channel 1 like a fresh one.
    const auto run = [] (bool monoFirst)
    {
        DspContext context;
        SaturatorPair pair (&context);
        pair.prepare (stagesSpec);
        pair.setAmounts (0.5f, 0.8f);

        if (monoFirst)
        {
            // The 0.3 offset on the mono block shifts channel 0's memory enough for the channel 0
            // comparison below to show a difference.
            auto mono = signal (1, 256, 5);
            for (int i = 0; i < mono.getNumSamples(); ++i)
                mono.setSample (0, i, mono.getSample (0, i) + 0.3);
            pair.process (mono);
        }

        auto stereo = signal (2, 256, 9);
        pair.process (stereo);
        return stereo;
    };

    const auto afterMono = run (true);
    const auto fresh = run (false);

    // Channel 1 must match a fresh stage exactly, which shows that the mono block touched no
    // channel 1 memory.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (afterMono.getSample (1, i), fresh.getSample (1, i));

    bool channelZeroDiffers = false;
    for (int i = 0; i < 256; ++i)
        channelZeroDiffers = channelZeroDiffers || afterMono.getSample (0, i) != fresh.getSample (0, i);

    EXPECT_TRUE (channelZeroDiffers);
}

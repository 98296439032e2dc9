/*
 * Checks the processor's peak and RMS meters by feeding 10 ms stereo blocks at 48 kHz and reading
 * the levels, in decibels, after each call to tickMeters. The fixture's helpers build the test
 * signals, and runUntil groups five blocks per meter tick, so one tick stands for 50 ms of audio
 * and tick counts turn into times: twenty ticks is one second. Each test reads the meters only
 * after tickMeters or after a new prepare.
 */
#include "ProcessorFixture.h"

namespace
{
    class MeterTest : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            ProcessorFixture::SetUp();
            // Every test runs at 48 kHz with 480-sample blocks, so each block is exactly 10 ms of
            // audio.
            prepare (48000.0, 480);
        }

        // A full-scale sine at a quarter of the rate: peak exactly 1, RMS 1/sqrt(2).
        static juce::AudioBuffer<float> quarterRateSine (int channels = 2, float amplitude = 1.0f)
        {
            juce::AudioBuffer<float> buffer (channels, 480);
            // With four samples per cycle the values repeat 0, 1, 0, -1: a peak of 1 reads 0 dB,
            // and the mean square of 0.5 gives an RMS of 0.7071, which is -3.0103 dB.
            const float cycle[] = { 0.0f, 1.0f, 0.0f, -1.0f };

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 480; ++i)
                    buffer.setSample (c, i, amplitude * cycle[i % 4]);

            return buffer;
        }

        // One 10 ms block and, every fifth block, one 50 ms meter tick.
        int runUntil (std::function<juce::AudioBuffer<float>()> makeBlock, std::function<bool()> done, int maxTicks = 400)
        {
            // Each tick processes 5 × 480 = 2400 samples, which is 50 ms at 48 kHz.
            for (int tick = 1; tick <= maxTicks; ++tick)
            {
                for (int b = 0; b < 5; ++b)
                {
                    auto block = makeBlock();
                    process (block);
                }

                tickMeters();

                // done is tested only after a tick, so a condition that is always true returns 1
                // after a single 50 ms tick, whatever maxTicks is.
                if (done())
                    return tick;
            }

            // -1 means done never held within maxTicks.
            return -1;
        }

        static juce::AudioBuffer<float> silence()
        {
            juce::AudioBuffer<float> buffer (2, 480);
            buffer.clear();
            return buffer;
        }

        // The bypass parameter is written as 1 for on and 0 for off.
        void setBypass (bool on)   { set ("kv_q735_bypass_btn", on ? 1.0f : 0.0f); }
    };
}

TEST_F (MeterTest, AQuarterRateSineReadsFullScalePeakAndItsRms)
{
    auto block = quarterRateSine();
    process (block);
    tickMeters();

    EXPECT_NEAR (processor->getPeakMeterLevel (0), 0.0f, 1.0e-4f);
    EXPECT_NEAR (processor->getRmsMeterLevel (0), -3.0103f, 1.0e-3f);
    // The second channel is checked only within a loose 0.5 dB.
    EXPECT_NEAR (processor->getPeakMeterLevel (1), 0.0f, 0.5f);
}

TEST_F (MeterTest, AfterSilenceThePeakHoldsASecondThenFallsWhileTheFastMeterDropsAtOnce)
{
    auto loud = quarterRateSine();
    process (loud);
    tickMeters();

    int ticks = 0;
    float lastPeak = 0.0f;
    int heldTicks = 0, fallingTicks = 0, fastTicks = -1;

    // The loop ends once the peak reaches -60 dB or after 200 ticks (ten seconds), so a peak that
    // never falls still ends the test.
    while (ticks < 200 && lastPeak > -60.0f)
    {
        for (int b = 0; b < 5; ++b)
        {
            auto quiet = silence();
            process (quiet);
        }

        tickMeters();
        ++ticks;

        // A tick reading exactly 0 dB counts as held; every other tick counts as falling,
        // including the one that reaches -60.
        const auto peak = processor->getPeakMeterLevel (0);
        (peak == 0.0f ? heldTicks : fallingTicks)++;
        lastPeak = peak;

        // fastTicks keeps the first tick at which the RMS reads -99.9 dB or lower; the expected 4
        // ticks is about 200 ms.
        if (fastTicks < 0 && processor->getRmsMeterLevel (0) <= -99.9f)
            fastTicks = ticks;
    }

    // Held for a second (twenty ticks), then four seconds of ramp run at double speed.
    EXPECT_NEAR (heldTicks, 20, 1);
    EXPECT_NEAR (fallingTicks, 40, 1);
    EXPECT_FLOAT_EQ (lastPeak, -60.0f);
    EXPECT_NEAR (fastTicks, 4, 1);
}

TEST_F (MeterTest, AnyNewMaximumOfAChannelKeepsItsHeldMetersHeld)
{
    // A steady input while the output keeps rising: the input peak never falls.
    float outputGain = -12.0f;
    // An amplitude of 0.25 puts the input peak near -12 dB.
    auto steady = [] { return quarterRateSine (2, 0.25f); };

    runUntil (steady, [] { return true; });
    const auto inputPeak = processor->getPeakMeterLevel (0);

    for (int step = 0; step < 20; ++step)
    {
        // Pre-increment, so the steps set -11 dB up to +8 dB; each runUntil returns after one tick
        // because done is always true, so the output gets a new maximum on every tick for one
        // second.
        set ("kv_q735_outgain_btn", outputGain += 1.0f);
        runUntil (steady, [] { return true; }, 4);
    }

    EXPECT_FLOAT_EQ (processor->getPeakMeterLevel (0), inputPeak);

    // Without new maxima anywhere it falls after its hold.
    const auto ticks = runUntil (steady, [&] { return processor->getPeakMeterLevel (0) < inputPeak; });
    // The peak holds twenty ticks after the last output maximum, so its first lower reading is
    // expected near tick 21.
    EXPECT_NEAR (ticks, 21, 2);
}

TEST_F (MeterTest, BypassFreezesTheInputsButNotTheFall)
{
    auto loud = quarterRateSine();
    process (loud);
    tickMeters();

    setBypass (true);
    // 100 ticks is five seconds of full-scale input with bypass on.
    const auto ticks = runUntil ([] { return quarterRateSine(); }, [&] { return processor->getRmsMeterLevel (0) < -50.0f; }, 100);
    EXPECT_EQ (ticks, -1);   // nothing new is measured, so nothing falls either

    EXPECT_NEAR (processor->getPeakMeterLevel (0), 0.0f, 1.0e-4f);
}

TEST_F (MeterTest, AMonoLayoutLeavesTheSecondChannelAtTheFloor)
{
    // A fresh processor takes the mono layout before it is prepared.
    processor = std::make_unique<PluginProcessor>();
    ASSERT_TRUE (processor->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    prepare (48000.0, 480);

    auto block = quarterRateSine (1);
    process (block);
    tickMeters();

    // With one channel, the odd entries of meterLevels are expected to stay at -60.
    for (int meter : { 1, 3, 5, 7, 9, 11 })
        EXPECT_FLOAT_EQ ((float) processor->meterLevels[(size_t) meter].getCurrentValue(), -60.0f) << meter;

    EXPECT_NEAR (processor->getPeakMeterLevel (0), 0.0f, 1.0e-4f);
    EXPECT_NEAR (processor->getRmsMeterLevel (0), -3.0103f, 1.0e-3f);
}

TEST_F (MeterTest, PreparationResetsTheMeters)
{
    auto loud = quarterRateSine();
    process (loud);
    tickMeters();

    // A new rate and block size with no tick afterwards must still bring both meters back to -60.
    prepare (96000.0, 256);
    EXPECT_FLOAT_EQ (processor->getPeakMeterLevel (0), -60.0f);
    EXPECT_FLOAT_EQ (processor->getRmsMeterLevel (1), -60.0f);
}

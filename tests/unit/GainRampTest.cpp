// The gain ramps around the Hammer's saturation: they drive it by "Voicing" and
// take the drive back off afterwards, and their product must stay near unity
// whatever order the switches and "Voicing" change in.
#include "ProcessorFixture.h"

namespace
{
    class GainRampTest : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            ProcessorFixture::SetUp();
            prepare (48000.0, 512);
        }

        // Runs blocks of the input and returns the highest output sample.
        float peakOver (int blocks, const juce::AudioBuffer<float>& input)
        {
            float peak = 0.0f;

            for (int i = 0; i < blocks; ++i)
            {
                auto block = input;
                process (block);
                peak = juce::jmax (peak, block.getMagnitude (0, block.getNumSamples()));
            }

            return peak;
        }
    };
}

TEST_F (GainRampTest, SwitchingTheHammerOnStartsFromTheCurrentDrive)
{
    const auto tone = TestSupport::sine<float> (2, 512, 1000.0, 48000.0, 0.1);   // -20 dBFS

    // "Voicing" while the Hammer was last on, then while it is off and switched on again.
    const std::pair<float, float> cases[] = { { 0.0f, 100.0f }, { 100.0f, -100.0f }, { 100.0f, 0.0f } };

    for (auto [before, after] : cases)
    {
        SetUp();

        set (kv_q735_hammeractv_btn, 1.0f);
        set (kv_q735_voicing_sldr, before);
        peakOver (20, tone);

        set (kv_q735_hammeractv_btn, 0.0f);
        peakOver (5, tone);
        set (kv_q735_voicing_sldr, after);
        peakOver (20, tone);

        set (kv_q735_hammeractv_btn, 1.0f);
        const auto atSwitchOn = peakOver (5, tone);
        peakOver (20, tone);
        const auto settled = peakOver (10, tone);

        ASSERT_GT (settled, 0.0f);
        EXPECT_LT (juce::Decibels::gainToDecibels (atSwitchOn / settled), 1.0f) << before << " to " << after;
    }
}

TEST_F (GainRampTest, RandomAutomationKeepsTheOutputBounded)
{
    const auto input = TestSupport::noise<float> (2, 512, 3, 0.5);
    juce::Random random (11);
    float peak = 0.0f;

    for (int i = 0; i < 600; ++i)
    {
        switch (random.nextInt (5))
        {
            case 0:  set (kv_q735_hammeractv_btn, (float) random.nextInt (2)); break;
            case 1:  set (kv_q735_voicing_sldr, -100.0f + 200.0f * random.nextFloat()); break;
            case 2:  set (kv_q735_bypass_btn, random.nextInt (4) == 0 ? 1.0f : 0.0f); break;
            case 3:  processor->setStageEnabled (kv_q735_voicing_sldr, random.nextInt (2)); break;
            default: break;
        }

        peak = juce::jmax (peak, peakOver (1, input));
    }

    // The input peaks at 0.5. Switching and the glide of the drive may add a
    // few dB (measured: under 3); a gain or filter state left over from long
    // ago gives tens of dB.
    EXPECT_LT (peak, 4.0f);
}

TEST_F (GainRampTest, AnEmptyBlockRefreshesTheTargets)
{
    set (kv_q735_voicing_sldr, 30.0f);
    peakOver (10, TestSupport::sine<float> (2, 512, 1000.0, 48000.0, 0.1));
    ASSERT_DOUBLE_EQ (processor->driveRamp.getCurrentValue(), 36.0);

    processor->preGainRamp->setTarget (0.0);
    processor->postGainRamp->setTarget (0.0);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);

    EXPECT_NEAR (processor->preGainRamp->getTarget(), std::pow (10.0, 36.0 / 20.0), 1.0e-9);
    EXPECT_NEAR (processor->postGainRamp->getTarget(), std::pow (10.0, -36.0 / 20.0), 1.0e-12);
}

// "Voicing" -20, then 40, then -20 again over a steady tone with the Hammer on:
// the drive goes in before the saturation and comes off after it, so the
// level must not bulge while the drive glides, however long the host's blocks
// are, at the host rate and oversampled.
TEST_F (GainRampTest, AVoicingJumpKeepsTheLevelAtEveryRateAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 32, 64, 512, 2048, 4096, 8192 })
        {
            for (int oversampling : { 0, 1 })
            {
                SetUp();
                prepare (rate, blockSize);
                set (kv_q735_hammeractv_btn, 1.0f);
                set (kv_q735_os_btn, (float) oversampling);
                set (kv_q735_voicing_sldr, -20.0f);

                // Each setting is held for a quarter of a second, and at least two blocks.
                const auto hold = juce::jmax (2, (int) std::ceil (0.25 * rate / blockSize)) * blockSize;
                auto output = TestSupport::sine<float> (2, 3 * hold, 1000.0, rate, 0.25);

                const auto run = [&] (int segment)
                {
                    for (int start = segment * hold; start < (segment + 1) * hold; start += blockSize)
                    {
                        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, blockSize);
                        process (block);
                    }
                };

                run (0);
                set (kv_q735_voicing_sldr, 40.0f);
                run (1);
                set (kv_q735_voicing_sldr, -20.0f);
                run (2);

                const auto settledPeak = output.getMagnitude (0, hold / 2, hold / 2);
                const auto peak = output.getMagnitude (0, hold, 2 * hold);

                ASSERT_GT (settledPeak, 0.1f);
                EXPECT_LT (juce::Decibels::gainToDecibels (peak / settledPeak), 3.0f)
                    << rate << " Hz, blocks of " << blockSize << (oversampling != 0 ? ", oversampled" : "");
            }
        }
    }
}

/*
 * Runs the whole processor chain through ProcessorFixture. It checks the latency reported for each
 * sample rate with oversampling and the hammer switch, how often the host is told of latency
 * changes, and the alignment of the dry path. It also covers the fixed and switchable filters, the
 * stage switches, finite output at every rate, block size and layout, and how transparent the
 * defaults are. Most tests call SetUp again before each case so that parameter settings do not
 * carry over.
 */
#include "ProcessorFixture.h"

namespace
{
    struct LatencyListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        // Counts only notifications that flag a latency change and ignores all other change
        // details.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++latencyChanges;
        }

        int latencyChanges = 0;
    };

    class ChainTest : public ProcessorFixture
    {
    protected:
        // Runs a few blocks, then lets the meter timer tell the host about latency.
        void settle (int blocks = 3, int blockSize = 256)
        {
            for (int i = 0; i < blocks; ++i)
            {
                juce::AudioBuffer<float> block (2, blockSize);
                block.clear();
                process (block);
            }

            // This tick is what passes a new latency on to the host, so latency counts are read
            // only after it.
            tickMeters();
        }

        // RMS level in dB of the second half of a steady tone after the chain.
        float levelAfterChain (double frequency, double rate = 48000.0)
        {
            const auto input = TestSupport::sine<float> (2, (int) rate, frequency, rate, 0.1);
            const auto output = processInBlocks (input, 512);
            const auto half = (int) rate / 2;
            // The tone lasts one second at amplitude 0.1, and only its second half is compared so
            // filters and ramps have settled.
            return juce::Decibels::gainToDecibels (output.getRMSLevel (0, half, half) / input.getRMSLevel (0, half, half));
        }
    };
}

TEST_F (ChainTest, LatencyFollowsRateOversamplingAndHammer)
{
    struct RateCase { double rate; int latency; int index; };
    // At 88.2 and 96 kHz oversampler 1 gives 49 samples, and above 96 kHz no oversampler runs at
    // all.
    const RateCase cases[] = {
        { 44100.0, 59, 2 }, { 48000.0, 59, 2 }, { 88200.0, 49, 1 },
        { 96000.0, 49, 1 }, { 176400.0, 0, 0 }, { 192000.0, 0, 0 },
    };

    for (auto& c : cases)
    {
        for (int os = 0; os < 2; ++os)
        {
            for (int hammer = 0; hammer < 2; ++hammer)
            {
                SetUp();
                set ("kv_q735_os_btn", (float) os);
                set ("kv_q735_hammeractv_btn", (float) hammer);
                prepare (c.rate, 256);

                // Latency appears only with both switches on. The oversampler index follows the
                // oversampling switch alone.
                const auto expected = os == 1 && hammer == 1 ? c.latency : 0;
                const auto index = os == 1 ? c.index : 0;
                EXPECT_EQ (processor->getLatencySamples(), expected) << c.rate << " os " << os << " hammer " << hammer;
                EXPECT_EQ (processor->oversamplingIndex.load(), index) << c.rate;

                if (expected > 0)
                {
                    // The reported latency must equal the chosen oversampler's own latency, so the
                    // dry delay matches it.
                    EXPECT_EQ (expected, (int) processor->oversamplers[(size_t) index]->getLatencyInSamples());
                }
            }
        }
    }
}

TEST_F (ChainTest, TheHostHearsOfALatencyChangeOnce)
{
    prepare (48000.0, 256);
    LatencyListener listener;
    processor->addListener (&listener);

    set ("kv_q735_hammeractv_btn", 1.0f);
    settle();
    // The hammer alone adds no latency at 48 kHz, so the host hears nothing.
    EXPECT_EQ (listener.latencyChanges, 0);
    EXPECT_EQ (processor->getLatencySamples(), 0);

    set ("kv_q735_os_btn", 1.0f);
    // Two settles allow for the block that applies the change and the tick that reports it.
    // Exactly one notification must result.
    settle();
    settle();
    EXPECT_EQ (listener.latencyChanges, 1);
    EXPECT_EQ (processor->getLatencySamples(), 59);

    // The same value again, another block, a new preparation at the same rate: nothing to tell.
    set ("kv_q735_os_btn", 1.0f);
    settle();
    prepare (48000.0, 256);
    settle();
    EXPECT_EQ (listener.latencyChanges, 1);

    // Bypass changes nothing about the latency either.
    set ("kv_q735_bypass_btn", 1.0f);
    settle();
    EXPECT_EQ (listener.latencyChanges, 1);

    set ("kv_q735_hammeractv_btn", 0.0f);
    settle();
    EXPECT_EQ (listener.latencyChanges, 2);
    EXPECT_EQ (processor->getLatencySamples(), 0);

    // A preparation at a rate above 96 kHz drops the oversampling.
    set ("kv_q735_hammeractv_btn", 1.0f);
    settle();
    EXPECT_EQ (listener.latencyChanges, 3);
    prepare (192000.0, 256);
    // Here the notification comes from prepare itself, with no settle in between, as the latency
    // falls from 59 to 0.
    EXPECT_EQ (listener.latencyChanges, 4);
    EXPECT_EQ (processor->getLatencySamples(), 0);

    processor->removeListener (&listener);
}

TEST_F (ChainTest, FullyDryMixGivesTheInputDelayedByTheLatency)
{
    struct MixCase { bool oversampled; bool polarity; };

    for (auto c : { MixCase { false, false }, MixCase { true, false }, MixCase { true, true } })
    {
        SetUp();
        // A mix of 100 means fully dry. Voicing 60 would distort the wet path audibly, so an exact
        // match shows no wet signal leaks in.
        set ("kv_q735_mix_sldr", 100.0f);
        set ("kv_q735_hammeractv_btn", 1.0f);
        set ("kv_q735_voicing_sldr", 60.0f);
        set ("kv_q735_os_btn", c.oversampled ? 1.0f : 0.0f);
        set ("kv_q735_pol_btn", c.polarity ? 1.0f : 0.0f);
        prepare (44100.0, 256);

        const auto latency = processor->getLatencySamples();
        EXPECT_EQ (latency, c.oversampled ? 59 : 0);

        const auto input = TestSupport::noise<float> (2, 44100);
        const auto output = processInBlocks (input, 256);
        const auto sign = c.polarity ? -1.0f : 1.0f;

        // After the mixer's own smoothing has settled, the output is the dry input exactly.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 22050; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), sign * input.getSample (ch, i - latency))
                    << "oversampled " << c.oversampled << " polarity " << c.polarity << " at " << i;
    }
}

// When the saturation path starts running oversampled again, by "OS" or by the
// Hammer's switch, nothing that its filters or the dry signal's delay held
// from before may play: silence in gives silence out, wet and dry.
TEST_F (ChainTest, OversamplingBackOnPlaysNoOldAudio)
{
    for (auto* id : { "kv_q735_os_btn", "kv_q735_hammeractv_btn" })
    {
        for (float mix : { 0.0f, 100.0f })
        {
            SetUp();
            prepare (48000.0, 512);
            set ("kv_q735_hammeractv_btn", 1.0f);
            set ("kv_q735_os_btn", 1.0f);
            set ("kv_q735_mix_sldr", mix);
            // Loud noise fills the filters and the dry delay before the switch goes off.
            processInBlocks (TestSupport::noise<float> (2, 24000, 5, 0.4), 512);

            // Long enough for every filter of the chain to have rung out.
            juce::AudioBuffer<float> silence (2, 48000);
            silence.clear();
            // One second of silence runs with the stage off, then it goes back on. Any audio held
            // from before the switch would break the 1e-6 bound.
            set (id, 0.0f);
            processInBlocks (silence, 512);

            set (id, 1.0f);
            const auto output = processInBlocks (silence, 512);
            EXPECT_LT (output.getMagnitude (0, output.getNumSamples()), 1.0e-6f) << id << ", mix " << mix;
        }
    }
}

TEST_F (ChainTest, TheHighPassRunsOnlyAtItsTwoPositions)
{
    struct PositionCase { float position; bool filtered; };

    for (auto c : { PositionCase { 0.0f, true }, PositionCase { 1.0f, true }, PositionCase { 50.0f, false } })
    {
        SetUp();
        // The position is written into every preset, because prepare reads it back from the
        // "Default" preset.
        processor->setValueInAllPresets ((int) c.position, kv_q735_hpfpos_btn, paramTag);
        set ("kv_q735_hpf_sldr", 12.0f);   // 392 Hz
        prepare (48000.0, 512);            // re-reads the position from the "Default" preset
        ASSERT_EQ (processor->parameterMirror.hpfpos.load(), c.position);

        const auto level = levelAfterChain (40.0);
        // A 40 Hz tone loses more than 20 dB only at positions 0 and 1. Position 50 is neither, so
        // no filter runs.
        EXPECT_EQ (level < -20.0f, c.filtered) << "position " << c.position << ": " << level << " dB";
    }
}

TEST_F (ChainTest, TheSteppedLowPass)
{
    prepare (48000.0, 512);
    set ("kv_q735_lpactv_btn", 1.0f);

    struct LowPassCase { float step; double frequency; bool cut; };
    const LowPassCase cases[] = {
        { 0.0f, 5000.0, true },     // 815.8 Hz
        { 7.0f, 22000.0, true },    // 19850.21 Hz
        { 7.0f, 5000.0, false },
        { 8.0f, 22000.0, false },   // "OFF"
    };

    for (auto& c : cases)
    {
        set ("kv_q735_lpf_btn", c.step);
        const auto level = levelAfterChain (c.frequency);
        // The -3 dB mark is checked on each side of the corner, and step 8 lets 22 kHz through.
        EXPECT_EQ (level < -3.0f, c.cut) << "step " << c.step << " at " << c.frequency << ": " << level << " dB";
    }

    set ("kv_q735_lpf_btn", 0.0f);
    // The uppercase id still names the same stage, as the lowercase check after it shows.
    processor->setStageEnabled ("KV_Q735_LPF_BTN", 0);
    EXPECT_FALSE (processor->isStageEnabled ("kv_q735_lpf_btn"));
    // With the stage disabled, step 0's corner at 815.8 Hz no longer cuts 5 kHz.
    EXPECT_NEAR (levelAfterChain (5000.0), 0.0f, 0.5f);
}

TEST_F (ChainTest, StageSwitches)
{
    EXPECT_TRUE (processor->isStageEnabled ("kv_q735_os_btn"));
    processor->setStageEnabled ("kv_q735_os_btn", 0);
    // The oversampling stage cannot be disabled, so the switch has no effect on it.
    EXPECT_TRUE (processor->isStageEnabled ("kv_q735_os_btn"));

    for (auto* id : { "kv_q735_eq1stpfreq_sldr", "KV_Q735_VOICING_SLDR", "kv_q735_lsgain_sldr", "kv_q735_mix_sldr" })
    {
        processor->setStageEnabled (id, 0);
        EXPECT_FALSE (processor->isStageEnabled (id)) << id;
        processor->setStageEnabled (id, 1);
        EXPECT_TRUE (processor->isStageEnabled (id)) << id;
    }

    // With the mix switched off the output is fully processed whatever "Mix" says.
    set ("kv_q735_mix_sldr", 100.0f);
    set ("kv_q735_outgain_btn", -12.0f);
    prepare (48000.0, 512);
    // While the mix stage runs, a fully dry mix hides the -12 dB output gain.
    EXPECT_NEAR (levelAfterChain (1000.0), 0.0f, 0.2f);

    processor->setStageEnabled ("kv_q735_mix_sldr", 0);
    // With the mix stage disabled, the output gain applies in full.
    EXPECT_NEAR (levelAfterChain (1000.0), -12.0f, 0.3f);
}

TEST_F (ChainTest, EveryRateBlockSizeAndLayoutStaysFinite)
{
    const std::pair<const char*, float> extremes[] = {
        { "kv_q735_hammeractv_btn", 1 }, { "kv_q735_os_btn", 1 }, { "kv_q735_voicing_sldr", 100 },
        { "kv_q735_eq1gain_sldr", 12 }, { "kv_q735_eq2gain_sldr", -12 }, { "kv_q735_eq3gain_sldr", 12 },
        { "kv_q735_eq4gain_sldr", 12 }, { "kv_q735_eq4freq_sldr", 18500 }, { "kv_q735_hbstp_btn", 0 },
        { "kv_q735_hbtype_sldr", 1 }, { "kv_q735_lbtype_sldr", 1 }, { "kv_q735_lsfgain_sldr", 1 },
        { "kv_q735_lsgain_sldr", 1 }, { "kv_q735_hsfreq_sldr", 18000 }, { "kv_q735_lsfreq_sldr", 20 },
        { "kv_q735_lpactv_btn", 1 }, { "kv_q735_lpf_btn", 7 }, { "kv_q735_hpf_sldr", 12 },
        { "kv_q735_trgain_btn", 1 }, { "kv_q735_outgain_btn", 12 }, { "kv_q735_mix_sldr", 30 },
    };

    for (double rate : { 32000.0, 44100.0, 48000.0, 64000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (int channels : { 1, 2 })
        {
            SetUp();
            // This local named set hides the fixture's set, so the loop below names
            // ProcessorFixture::set explicitly.
            const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            ASSERT_TRUE (processor->setBusesLayout ({ { set }, { set } }));

            for (auto& [id, value] : extremes)
                ProcessorFixture::set (id, value);

            prepare (rate, 512);

            for (int blockSize : { 1, 7, 32, 512, 4096 })
            {
                const auto input = TestSupport::noise<float> (channels, (int) (rate / 8), blockSize, 0.9);
                const auto output = processInBlocks (input, blockSize);
                ASSERT_TRUE (allFinite (output)) << rate << " Hz, " << channels << " channels, blocks of " << blockSize;
                // Finite output alone is not enough. The peak must also stay below 1000 with every
                // extreme setting at once.
                ASSERT_LT (output.getMagnitude (0, output.getNumSamples()), 1000.0f) << rate << " " << blockSize;
            }
        }
    }
}

TEST_F (ChainTest, DefaultsLeaveAToneAlone)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SetUp();
        prepare (rate, 512);
        // The tone lasts two seconds and only the second is measured, per channel, within 0.05 dB.
        const auto input = TestSupport::sine<float> (2, (int) rate * 2, 1000.0, rate, 0.1);   // -20 dBFS
        const auto output = processInBlocks (input, 512);
        const auto n = (int) rate;

        for (int c = 0; c < 2; ++c)
        {
            const auto change = juce::Decibels::gainToDecibels (output.getRMSLevel (c, n, n) / input.getRMSLevel (c, n, n));
            EXPECT_NEAR (change, 0.0f, 0.05f) << rate << " Hz, channel " << c;
        }
    }
}

TEST_F (ChainTest, TheFixedLowPassRunsAboveFortyEightKilohertzOnly)
{
    struct RateCase { double rate; float frequency; };
    const RateCase cases[] = {
        { 88200.0, 41751.66f }, { 96000.0, 44874.35f }, { 176400.0, 47251.367f },
        { 192000.0, 47251.367f }, { 64000.0, 30295.94f },
    };

    for (auto& c : cases)
    {
        SetUp();
        prepare (c.rate, 512);

        // Above its corner a tone loses level; far below it passes.
        EXPECT_LT (levelAfterChain (juce::jmin (c.frequency * 1.4, 0.49 * c.rate), c.rate), -2.0f) << c.rate;
        EXPECT_NEAR (levelAfterChain (1000.0, c.rate), 0.0f, 0.1f) << c.rate;

        // Once its glide from the earlier design is over, it sits at its design.
        EXPECT_NEAR (processor->nyquistLowPass.getFrequency (0), c.frequency, 0.05f) << c.rate;
        EXPECT_FLOAT_EQ (processor->nyquistLowPass.getQ (0), 0.728f) << c.rate;
    }

    SetUp();
    prepare (48000.0, 512);
    // At 48 kHz the fixed low pass does not run, so even 21 kHz passes within 0.2 dB.
    EXPECT_NEAR (levelAfterChain (21000.0, 48000.0), 0.0f, 0.2f);
}

TEST_F (ChainTest, EachSectionSwitchTakesItsSectionOut)
{
    struct SectionCase
    {
        const char* sectionSwitch;
        std::vector<std::pair<const char*, float>> settings;   // settings that make the section heard
        double probe;
    };

    const SectionCase cases[] = {
        { "kv_q735_lsactv_btn", { { "kv_q735_lsfreq_sldr", 200.0f }, { "kv_q735_lsfgain_sldr", 1.0f } }, 50.0 },
        { "kv_q735_hsactv_btn", { { "kv_q735_hsfreq_sldr", 4000.0f }, { "kv_q735_lsgain_sldr", 1.0f } }, 12000.0 },
        { "kv_q735_hpactv_btn", { { "kv_q735_hpf_sldr", 12.0f } }, 100.0 },
        { "kv_q735_lpactv_btn", { { "kv_q735_lpf_btn", 0.0f } }, 5000.0 },
    };

    for (auto& c : cases)
    {
        // The section off without its settings, then with them on, then with them off.
        float levels[3] = {};

        for (int round = 0; round < 3; ++round)
        {
            SetUp();

            if (round > 0)
                for (auto& [id, value] : c.settings)
                    set (id, value);

            set (c.sectionSwitch, round == 1 ? 1.0f : 0.0f);

            prepare (48000.0, 512);
            levels[round] = levelAfterChain (c.probe);
        }

        EXPECT_GT (std::abs (levels[1] - levels[0]), 3.0f) << c.sectionSwitch << " on";
        // With the switch off, the settings must leave no trace beyond 0.05 dB of the baseline.
        EXPECT_NEAR (levels[2], levels[0], 0.05f) << c.sectionSwitch << " off";
    }
}

/*
 * Tests the processor's random drift of filter settings. It covers the per-band gain deviations
 * and their ranges, the bounds of the tremor and subsonic filters, how often the tremor is
 * redrawn, and the drift of the high-pass and low-pass resonance. It also checks that every
 * schedule counts processed samples and not the clock. Each test feeds blocks of silence through
 * processBlock at 48 kHz and reads the filters' settings back between blocks. Block length is the
 * only timing lever, so runBlock (0) moves the audio count by one sample, which lets a glide
 * finish without reaching the next redraw. DriftSource::advanceManualClock moves the clock on its
 * own, to show that the clock does not drive the draws.
 */
#include "ProcessorFixture.h"

namespace
{
    class DriftTest : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            ProcessorFixture::SetUp();
            // 9600 is 48 × 200, the sample count of the longest block any test below runs.
            prepare (48000.0, 9600);
        }

        // One block of silence that lasts the given time (a single sample for
        // 0); the drift runs once per block, and its schedules count the audio.
        void runBlock (int milliseconds = 10)
        {
            // 48 samples make one millisecond at 48 kHz, so the default 10 ms is 480 samples; jmax
            // turns 0 ms into a single sample rather than an empty buffer.
            juce::AudioBuffer<float> block (2, juce::jmax (1, 48 * milliseconds));
            block.clear();
            juce::MidiBuffer midi;
            processor->processBlock (block, midi);
        }
    };
}

TEST_F (DriftTest, BandDeviationsFollowTheGainRanges)
{
    // The pointer to member lets one table name the band whose deviation each case reads.
    struct RangeCase { const char* id; float gain; EqBand PluginProcessor::* band; float percent; };

    const RangeCase cases[] = {
        { "kv_q735_eq1gain_sldr", 3.0f, &PluginProcessor::bandLB, 0.25f },    // a bound belongs to the range it starts
        { "kv_q735_eq1gain_sldr", 2.99f, &PluginProcessor::bandLB, 0.35f },
        { "kv_q735_eq1gain_sldr", 12.0f, &PluginProcessor::bandLB, 0.1f },
        { "kv_q735_eq2gain_sldr", -12.0f, &PluginProcessor::bandLMB, 0.25f },
        { "kv_q735_eq3gain_sldr", 9.0f, &PluginProcessor::bandMHB, 0.5f },
        { "kv_q735_eq4gain_sldr", 10.5f, &PluginProcessor::bandHB, 7.0f },
        { "kv_q735_eq4gain_sldr", 2.0f, &PluginProcessor::bandHB, 0.63f },
    };

    for (auto& c : cases)
    {
        // The block after the change lets the new gain's range take hold before any draw is
        // checked.
        set (c.id, c.gain);
        runBlock();

        float highest[2] = { 0.0f, 0.0f };
        bool channelsDiffer = false;

        // 400 blocks of 10 ms give four seconds of draws, enough for each channel to come near the
        // top of its range.
        for (int i = 0; i < 400; ++i)
        {
            runBlock();
            const auto& band = (*processor).*c.band;

            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_GE (band.gainDeviation[ch], 0.0f);
                // The table's percent becomes a fraction here, so 0.25 % bounds each draw to [0,
                // 0.0025).
                ASSERT_LT (band.gainDeviation[ch], c.percent / 100.0f) << c.id << " at " << c.gain;
                highest[ch] = juce::jmax (highest[ch], band.gainDeviation[ch]);
            }

            // One block with unequal channels is enough; identical draws throughout would show the
            // channels share one draw.
            channelsDiffer |= band.gainDeviation[0] != band.gainDeviation[1];
            ASSERT_LT (band.refreshMultiplier, 0.0015f);
        }

        // The draws reach near the top of their range, and the channels draw separately.
        EXPECT_GT (highest[0], 0.9f * c.percent / 100.0f) << c.id << " at " << c.gain;
        // With 0.25 % the highest draw must pass 0.9 × 0.0025 = 0.00225.
        EXPECT_GT (highest[1], 0.9f * c.percent / 100.0f) << c.id << " at " << c.gain;
        EXPECT_TRUE (channelsDiffer);
    }

    // These intervals are checked after the gain loop and are the same whatever gains the bands
    // were given.
    EXPECT_FLOAT_EQ (processor->bandLB.refreshIntervalMs, 39.0f);
    EXPECT_FLOAT_EQ (processor->bandLMB.refreshIntervalMs, 22.0f);
    EXPECT_FLOAT_EQ (processor->bandMHB.refreshIntervalMs, 16.0f);
    EXPECT_FLOAT_EQ (processor->bandHB.refreshIntervalMs, 7.0f);
}

TEST_F (DriftTest, TremorFilterStaysWithinItsBounds)
{
    struct TremorCase { float tremorGain; float frequency, gain; };
    // The tremor gain switch moves both the frequency and the gain bases, from 7.83 Hz and 0.7107
    // to 23.4 Hz and 1.7107.
    const TremorCase cases[] = { { 0.0f, 7.83f, 0.7107f }, { 1.0f, 23.4f, 1.7107f } };

    for (auto& c : cases)
    {
        set ("kv_q735_trgain_btn", c.tremorGain);

        // Two seconds for the glide from wherever the filter was.
        for (int i = 0; i < 200; ++i)
            runBlock();

        for (int i = 0; i < 1000; ++i)
        {
            runBlock();
            const auto& tremor = processor->tremorFilter;
            // Drift only raises a setting above its base. For 7.83 Hz the range is [7.8292,
            // 8.2356): 0.9999 leaves room for float rounding and 1.0518 is the upper limit.
            ASSERT_GE (tremor.getFrequency (0), c.frequency * 0.9999f);
            ASSERT_LT (tremor.getFrequency (0), c.frequency * 1.0518f);
            ASSERT_GE (tremor.getGain (0), c.gain * 0.9999f);
            ASSERT_LT (tremor.getGain (0), c.gain * 1.0518f);
            ASSERT_GE (tremor.getQ (0), 0.9f * 0.9999f);
            ASSERT_LT (tremor.getQ (0), 0.9f * 1.0518f);
        }
    }
}

TEST_F (DriftTest, TheSubsonicHighPassBarelyMoves)
{
    // 300 blocks of 10 ms is three seconds of audio.
    for (int i = 0; i < 300; ++i)   // the glide down from its construction design, restarted by every redraw
        runBlock();

    for (int i = 0; i < 500; ++i)
    {
        runBlock();
        // Over five more seconds the frequency stays within 0.00015 Hz above 4.92, and Q never
        // leaves 0.707.
        ASSERT_GE (processor->subsonicHighPass.getFrequency (0), 4.92f);
        ASSERT_LT (processor->subsonicHighPass.getFrequency (0), 4.92015f);
        ASSERT_FLOAT_EQ (processor->subsonicHighPass.getQ (0), 0.707f);
    }
}

TEST_F (DriftTest, TheTremorIsRedrawnAboutEveryHundredAndSixtyMilliseconds)
{
    // Blocks 50 ms apart: at most one change in any three consecutive blocks.
    int changes = 0;
    // Frequency alone marks a redraw here, so a draw that repeated the previous frequency would go
    // uncounted.
    auto last = processor->tremorFilter.getFrequency (0);

    // Sixty 50 ms blocks are 3000 ms of audio, plus 720 single samples from the settling. At one
    // draw per 160 ms that is about 18.75 draws, hence the 15 to 20 window.
    for (int i = 0; i < 60; ++i)
    {
        for (int settle = 0; settle < 12; ++settle)   // let the glide finish without moving the clock
            runBlock (0);

        runBlock (50);
        const auto now = processor->tremorFilter.getFrequency (0);
        changes += now != last ? 1 : 0;
        last = now;
    }

    EXPECT_GE (changes, 15);
    EXPECT_LE (changes, 20);

    // Blocks 200 ms apart: a new draw every block.
    changes = 0;

    for (int i = 0; i < 30; ++i)
    {
        // Each 200 ms block is longer than the redraw period, so each one must bring a draw of its
        // own.
        runBlock (200);

        for (int settle = 0; settle < 12; ++settle)
            runBlock (0);

        const auto now = processor->tremorFilter.getFrequency (0);
        changes += now != last ? 1 : 0;
        last = now;
    }

    EXPECT_EQ (changes, 30);
}

TEST_F (DriftTest, TheHighPassOffStepNeverDrifts)
{
    // At step 0 the resonance stays at exactly 0.707 through ten seconds of 50 ms blocks.
    set ("kv_q735_hpf_sldr", 0.0f);
    runBlock();

    for (int i = 0; i < 200; ++i)
    {
        runBlock (50);
        // The cast compares against 0.707 as rounded to float, the precision the resonance holds.
        ASSERT_EQ (processor->highPassFilter->getResonance(), (double) 0.707f);
    }

    set ("kv_q735_hpf_sldr", 1.0f);
    bool drifted = false;

    for (int i = 0; i < 200; ++i)
    {
        runBlock (50);
        const auto q = processor->highPassFilter->getResonance();
        ASSERT_GE (q, (double) 1.11f);
        // The step-1 resonance may only rise above 1.11, and by less than 1.99 %, with 1e-6 added
        // for rounding.
        ASSERT_LT (q, 1.11 * 1.0199 + 1.0e-6);
        drifted |= q != (double) 1.11f;
    }

    EXPECT_TRUE (drifted);
}

TEST_F (DriftTest, TheLowPassResonanceDriftsWithinItsStep)
{
    set ("kv_q735_lpactv_btn", 1.0f);

    for (int step : { 0, 4, 6, 8 })
    {
        set ("kv_q735_lpf_btn", (float) step);
        runBlock();

        // lpQs and lpQDrift give each step's base Q and its drift in percent. A drift of 2 would
        // give highest = 1.02 × q.
        const auto q = (double) lpQs[step];
        const auto highest = q * (1.0 + lpQDrift[step] / 100.0);
        bool drifted = false;

        for (int i = 0; i < 200; ++i)
        {
            runBlock (50);
            const auto resonance = processor->lowPassFilter->getResonance();
            // The base passes through float, so the lower bound is q as a float minus a part in a
            // million.
            ASSERT_GE (resonance, (double) (float) q * 0.999999) << "step " << step;
            ASSERT_LT (resonance, highest * 1.000001) << "step " << step;
            // The resonance counts as drifted only once it is more than 0.01 % above the base,
            // which is more than rounding could explain.
            drifted |= resonance > q * 1.0001;
        }

        EXPECT_TRUE (drifted) << "step " << step;
    }
}

TEST_F (DriftTest, SchedulesCountTheProcessedAudioNotTheClock)
{
    // The lambda counts, for each of three settings, the blocks after which the setting changed.
    // The single-sample settle blocks let each glide finish before the reading is taken.
    const auto changesOver = [this] (int blocks, int milliseconds, juce::uint32 clockStep)
    {
        int tremor = 0, subsonic = 0, highPass = 0;
        auto lastTremor = processor->tremorFilter.getFrequency (0);
        auto lastSubsonic = processor->subsonicHighPass.getFrequency (0);
        auto lastHighPass = processor->highPassFilter->getResonance();

        for (int i = 0; i < blocks; ++i)
        {
            DriftSource::advanceManualClock (clockStep);
            runBlock (milliseconds);

            for (int settle = 0; settle < 12; ++settle)
                runBlock (0);

            tremor += processor->tremorFilter.getFrequency (0) != lastTremor ? 1 : 0;
            subsonic += processor->subsonicHighPass.getFrequency (0) != lastSubsonic ? 1 : 0;
            highPass += processor->highPassFilter->getResonance() != lastHighPass ? 1 : 0;
            lastTremor = processor->tremorFilter.getFrequency (0);
            lastSubsonic = processor->subsonicHighPass.getFrequency (0);
            lastHighPass = processor->highPassFilter->getResonance();
        }

        return std::array<int, 3> { tremor, subsonic, highPass };
    };

    // A discarded run leaves every last-seen value settled after a redraw before the counted runs
    // begin.
    changesOver (1, 200, 0);

    // Twenty 200 ms blocks while the clock stands still (a render far faster
    // than real time): every schedule fires every block.
    const auto rendered = changesOver (20, 200, 0);
    EXPECT_GE (rendered[0], 18);
    EXPECT_GE (rendered[1], 15);
    // At least 18 of 20 blocks must bring a change for the tremor and high-pass, and 15 for the
    // subsonic filter.
    EXPECT_GE (rendered[2], 18);

    // Seconds pass on the clock while hardly any audio runs: nothing is redrawn.
    const auto idle = changesOver (20, 0, 1000);
    // This is twenty seconds of clock against 20 single samples plus 240 settle samples of audio.
    EXPECT_EQ (idle, (std::array<int, 3> { 0, 0, 0 }));
}

TEST_F (DriftTest, RenderingFasterThanRealTimeGivesTheSameBandSettings)
{
    // The same automation, rendered with the clock keeping pace with the audio
    // and with the clock moving a tenth as fast.
    const auto render = [this] (juce::uint32 clockMsPerBlock)
    {
        // Each render rebuilds the processor through SetUp. The fixed Random seed then replays the
        // same parameter moves, so only the clock differs between the two renders.
        SetUp();
        std::vector<float> settings;
        juce::Random random (4);
        const char* const bandIds[][3] = {
            { "kv_q735_eq1freq_sldr", "kv_q735_eq1gain_sldr", "kv_q735_lbtype_sldr" },
            { "kv_q735_eq2freq_sldr", "kv_q735_eq2gain_sldr", "kv_q735_lmbtype_sldr" },
            { "kv_q735_eq3freq_sldr", "kv_q735_eq3gain_sldr", "kv_q735_mhbtype_sldr" },
            { "kv_q735_eq4freq_sldr", "kv_q735_eq4gain_sldr", "kv_q735_hbtype_sldr" },
        };

        for (int block = 0; block < 300; ++block)
        {
            // Every tenth block sets the frequency, gain and type of one band to random values.
            if (block % 10 == 0)
            {
                for (auto* id : bandIds[random.nextInt (4)])
                {
                    auto* parameter = processor->parameterTree.getParameter (id);
                    parameter->setValueNotifyingHost (random.nextFloat());
                }
            }

            DriftSource::advanceManualClock (clockMsPerBlock);
            runBlock (10);

            // Each block records 4 bands × 3 filters × 2 channels × 3 values, which is 72
            // settings; that count is why the message splits the index by 72.
            for (auto* band : { &processor->bandLB, &processor->bandLMB, &processor->bandMHB, &processor->bandHB })
                for (auto* filter : { band->mainFilter.get(), band->secondFilter.get(), band->thirdFilter.get() })
                    for (int channel = 0; channel < 2; ++channel)
                        settings.insert (settings.end(), { filter->getFrequency (channel), filter->getQ (channel), filter->getGain (channel) });
        }

        return settings;
    };

    // Ten clock milliseconds per 10 ms block keeps pace with the audio, while one per block runs
    // the clock ten times slower. The two renders must agree to the last bit.
    const auto realTime = render (10);
    const auto faster = render (1);
    ASSERT_EQ (realTime.size(), faster.size());

    for (size_t i = 0; i < realTime.size(); ++i)
        ASSERT_EQ (realTime[i], faster[i]) << "setting " << i % 72 << " after block " << i / 72;
}

/*
 * Checks the biquad wrapper of four filter types (0 low-pass, 1 high-pass, 2 peak, 3
 * Nyquist-matched peak) and the peaking section it builds on. Each check builds a filter with
 * preparedFilter, sets frequency, Q and gain for channel 0 and optionally channel 1, lets glides
 * finish with settle, and then reads the coefficients, the per-channel gains from
 * FilterMeasure::gainAt, or the processed samples. Later checks cover the design clamps, the unity
 * pass-through, how many blocks a glide lasts, and what happens to channels the filter does not
 * own, to small state values and to bypassed contexts.
 */
#include <gtest/gtest.h>

#include "dsp/BiquadFilter.h"
#include "FilterMeasure.h"
#include "TestSupport.h"

#include <memory>

namespace
{
    // Returns the filter already prepared, so every test can call the setters and process at once;
    // the block size is passed on so that glide checks run at the size they then process.
    std::unique_ptr<BiquadFilter> preparedFilter (int type, double rate, int blockSize = 512, int channels = 2)
    {
        auto filter = std::make_unique<BiquadFilter> (type);
        filter->prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
        return filter;
    }

    // Runs silent blocks until every glide has arrived.
    void settle (BiquadFilter& filter, int blockSize = 64)
    {
        // Twenty blocks are more than the longest glide counted in GlideLastsAFixedNumberOfBlocks,
        // which is 12 blocks at 48 kHz, and that count does not depend on the block size.
        juce::AudioBuffer<double> silence (2, blockSize);
        silence.clear();

        for (int i = 0; i < 20; ++i)
            filter.process (silence);
    }

    // Returns the gain of channels 0 and 1 at one frequency, as linear factors, for whatever state
    // the filter is in at the call.
    std::array<double, 2> measure (BiquadFilter& filter, double frequency, double rate)
    {
        return FilterMeasure::gainAt ([&] (auto& b) { filter.process (b); }, frequency, rate);
    }

    // The linear factor for +12 dB, used as the gain of the Nyquist peak cases.
    const float twelveDb = (float) FilterMeasure::fromDb (12.0);
}

//==============================================================================
TEST (BiquadFilter, ChannelOneFollowsChannelZeroWhenGivenNothingPositive)
{
    struct Case { float first, second, expected0, expected1; };

    // The first frequency of 0 or -3 settles at 5 Hz, and a second value of 0 or below copies
    // channel 0. So { 0, -1 } gives 5 Hz on both channels, while { 1000, 0 } gives 1000 on both.
    const Case cases[] = {
        { 0.0f,    -1.0f,   5.0f,    5.0f },
        { 1000.0f, 2000.0f, 1000.0f, 2000.0f },
        { 1000.0f, 0.0f,    1000.0f, 1000.0f },
        { -3.0f,   2000.0f, 5.0f,    2000.0f },
        { 300.0f,  -7.0f,   300.0f,  300.0f },
    };

    for (const auto& c : cases)
    {
        auto filter = preparedFilter (0, 44100.0);
        filter->setFrequency (c.first, c.second);
        // The second Q is -1 exactly when the second frequency is not positive, so the Q fallback
        // is tested on the same cases: channel 1 then expects 2, the value of channel 0.
        filter->setQ (2.0f, c.second > 0.0f ? 3.0f : -1.0f);
        // A second gain of 0 must leave channel 1 at channel 0's 1.5.
        filter->setGain (1.5f, 0.0f);
        settle (*filter);

        EXPECT_EQ (filter->getFrequency (0), c.expected0) << c.first << ", " << c.second;
        EXPECT_EQ (filter->getFrequency (1), c.expected1) << c.first << ", " << c.second;
        EXPECT_EQ (filter->getQ (0), 2.0f);
        EXPECT_EQ (filter->getQ (1), c.second > 0.0f ? 3.0f : 2.0f);
        EXPECT_EQ (filter->getGain (1), 1.5f);
    }
}

//==============================================================================
// Responses measured on the running filter.
TEST (BiquadFilter, MeasuredResponsesMatchTheDesigns)
{
    struct Setting { float frequency, q, gain; };
    struct Case
    {
        const char* what;
        int type;
        double rate;
        Setting channel0, channel1;     // channel 1 values of 0 follow channel 0
        double probe;
        double expected0, expected1;
        double toleranceDb;
    };

    // A low-pass or high-pass measured at its own frequency gives a gain equal to its Q, so Q is
    // the expected value. At 88.2 kHz, 41751.66 Hz is 0.476 of the rate, which is the ceiling
    // checked in FrequencyIsKeptBelowNyquist.
    const Case cases[] = {
        { "peak boost and cut per channel", 2, 44100.0, { 1000.0f, 0.7f, 2.0f },  { 1000.0f, 2.0f, 0.5f },  1000.0, 2.0, 0.5, 1.0e-3 },
        { "peak at 48 kHz",                 2, 48000.0, { 3000.0f, 1.1f, 4.0f },  { 0, 0, 0 },              3000.0, 4.0, 4.0, 1.0e-3 },
        { "wide low cut at 96 kHz",         2, 96000.0, { 100.0f, 0.28f, 0.25f }, { 0, 0, 0 },              100.0,  0.25, 0.25, 1.0e-3 },
        { "low-pass gives Q at f",          0, 44100.0, { 1000.0f, 0.707f, 1.0f },{ 1000.0f, 2.0f, 1.0f },  1000.0, 0.707f, 2.0, 1.0e-3 },
        { "low-pass near Nyquist",          0, 88200.0, { 41751.66f, 0.728f, 1.0f }, { 0, 0, 0 },          41751.66f, 0.728f, 0.728f, 1.0e-3 },
        { "high-pass gives Q at f",         1, 48000.0, { 100.0f, 0.707f, 1.0f }, { 100.0f, 1.5f, 1.0f },  100.0,  0.707f, 1.5f, 1.0e-3 },
        { "Nyquist peak at its centre",     3, 44100.0, { 1000.0f, 2.0f, twelveDb }, { 0, 0, 0 },           1000.0, twelveDb, twelveDb, 1.0e-3 },
        { "Nyquist peak, unity at DC",      3, 44100.0, { 1000.0f, 2.0f, twelveDb }, { 0, 0, 0 },           0.0,    1.0, 1.0, 1.0e-4 },
        { "Nyquist peak, 1 kHz at Nyquist", 3, 44100.0, { 1000.0f, 2.0f, twelveDb }, { 0, 0, 0 },           22050.0, FilterMeasure::fromDb (0.023), FilterMeasure::fromDb (0.023), 5.0e-4 },
        { "Nyquist peak at 15 kHz",         3, 44100.0, { 15000.0f, 1.0f, twelveDb }, { 0, 0, 0 },          15000.0, twelveDb, twelveDb, 1.0e-3 },
        { "Nyquist peak, 15 kHz at Nyquist",3, 44100.0, { 15000.0f, 1.0f, twelveDb }, { 0, 0, 0 },          22050.0, FilterMeasure::fromDb (9.44), FilterMeasure::fromDb (9.44), 5.0e-3 },
        { "Nyquist cut at 96 kHz",          3, 96000.0, { 5000.0f, 3.0f, 0.5f }, { 8000.0f, 0, 2.0f },      5000.0, 0.5, 0.0, 1.0e-3 },
        { "Nyquist cut, unity at DC",       3, 96000.0, { 5000.0f, 3.0f, 0.5f }, { 8000.0f, 0, 2.0f },      0.0,    1.0, 1.0, 1.0e-4 },
        { "second channel centre",          3, 96000.0, { 5000.0f, 3.0f, 0.5f }, { 8000.0f, 0, 2.0f },      8000.0, 0.0, 2.0, 1.0e-3 },
    };

    for (const auto& c : cases)
    {
        auto filter = preparedFilter (c.type, c.rate);
        filter->setFrequency (c.channel0.frequency, c.channel1.frequency);
        filter->setQ (c.channel0.q, c.channel1.q);
        filter->setGain (c.channel0.gain, c.channel1.gain);

        const auto measured = measure (*filter, c.probe, c.rate);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto expected = channel == 0 ? c.expected0 : c.expected1;

            // An expected value of 0 means that channel is not checked at this probe. An example
            // is channel 0 at 8 kHz, where only channel 1 has its centre.
            if (expected > 0.0)
            {
                EXPECT_NEAR (FilterMeasure::toDb (measured[(size_t) channel]), FilterMeasure::toDb (expected), c.toleranceDb)
                    << c.what << ", channel " << channel;
            }
        }
    }
}

TEST (BiquadFilter, FrequencyIsKeptBelowNyquist)
{
    // At 44.1 kHz, 30 kHz is designed at 0.476 x 44100 = 20991.6 Hz, where a
    // low-pass gives its Q.
    auto filter = preparedFilter (0, 44100.0);
    filter->setQ (1.3f);
    filter->setFrequency (30000.0f);
    settle (*filter);

    EXPECT_FLOAT_EQ (filter->getFrequency (0), 20991.6f);
    EXPECT_NEAR (measure (*filter, 20991.6, 44100.0)[0], 1.3, 1.0e-3);

    // The same 0.476 ceiling holds for the peak type: 18 kHz at 32 kHz becomes 15232 Hz, and 25
    // kHz at 44.1 kHz becomes 20991.6 Hz.
    for (auto [rate, asked] : { std::pair { 32000.0, 18000.0f }, std::pair { 44100.0, 25000.0f } })
    {
        auto peak = preparedFilter (2, rate);
        peak->setFrequency (asked);
        peak->setGain (4.0f);
        settle (*peak);
        EXPECT_FLOAT_EQ (peak->getFrequency (0), (float) (0.476 * rate));
    }
}

TEST (BiquadFilter, PeakWithZeroOrNegativeGainStaysFinite)
{
    for (auto g : { 0.0f, -1.0f })
    {
        auto filter = preparedFilter (2, 44100.0);
        filter->setFrequency (1000.0f);
        filter->setGain (g);
        settle (*filter);

        for (auto k : filter->getCoefficients (0))
            EXPECT_TRUE (std::isfinite (k));

        // One second of noise at 44.1 kHz must come out finite and below 10, even with the gain at
        // 0 or below.
        auto noise = TestSupport::noise<double> (2, 44100);
        filter->process (noise);
        EXPECT_TRUE (FilterMeasure::finiteAndBelow (noise, 10.0));
        EXPECT_LT (measure (*filter, 1000.0, 44100.0)[0], 1.0e-4);   // a deep notch
    }
}

// The design clamps of the Nyquist-matched peak: a setting outside its range
// sounds exactly like the nearest setting inside it.
TEST (BiquadFilter, NyquistPeakClampsItsSettings)
{
    struct Setting { float frequency, q, gain; };
    struct Case { const char* what; Setting outside, inside; };

    const auto rate = 44100.0;
    // The range limits here are Q 1 to 5, gain 0.01 to 5, and frequency rate / 24576 to rate /
    // 2.125. At 44.1 kHz that is about 1.79 Hz to 20752.9 Hz.
    const Case cases[] = {
        { "Q below 1",       { 1000.0f, 0.3f, 2.0f },   { 1000.0f, 1.0f, 2.0f } },
        { "Q above 5",       { 1000.0f, 20.0f, 2.0f },  { 1000.0f, 5.0f, 2.0f } },
        { "gain 0",          { 1000.0f, 2.0f, 0.0f },   { 1000.0f, 2.0f, 0.01f } },
        { "gain above 5",    { 1000.0f, 2.0f, 10.0f },  { 1000.0f, 2.0f, 5.0f } },
        { "frequency high",  { 21000.0f, 2.0f, 2.0f },  { (float) (rate / 2.125), 2.0f, 2.0f } },
        { "frequency low",   { 1.0f, 2.0f, 2.0f },      { (float) (rate / 24576.0), 2.0f, 2.0f } },
    };

    for (const auto& c : cases)
    {
        auto outside = preparedFilter (3, rate);
        auto inside = preparedFilter (3, rate);

        for (auto& [filter, s] : { std::pair { outside.get(), c.outside }, std::pair { inside.get(), c.inside } })
        {
            filter->setFrequency (s.frequency);
            filter->setQ (s.q);
            filter->setGain (s.gain);
            settle (*filter);
        }

        auto a = TestSupport::noise<double> (2, 4096);
        auto b = a;
        outside->process (a);
        inside->process (b);

        double largest = 0.0;

        // Only channel 0 is compared, because the setters were given one value each and channel 1
        // follows it.
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (0, i) - b.getSample (0, i)));

        EXPECT_LT (largest, 1.0e-5) << c.what;
    }

    // And the clamped gains are what the centre of the bell measures.
    for (auto [set, expected] : { std::pair { 0.0f, 0.01 }, std::pair { 10.0f, 5.0 } })
    {
        auto filter = preparedFilter (3, rate);
        filter->setFrequency (1000.0f);
        filter->setQ (2.0f);
        filter->setGain (set);
        EXPECT_NEAR (measure (*filter, 1000.0, rate)[0] / expected, 1.0, 1.0e-4) << set;
    }
}

TEST (BiquadFilter, UnityGainPassesThrough)
{
    // The Nyquist-matched peak becomes an exact pass-through at unity gain.
    auto nyquistPeak = preparedFilter (3, 44100.0);
    nyquistPeak->setFrequency (3000.0f);
    nyquistPeak->setQ (2.0f);
    nyquistPeak->setGain (2.0f);
    settle (*nyquistPeak);
    // The gain is first moved away from unity and then glided back, so the exact identity must
    // also come out at the end of a glide.
    nyquistPeak->setGain (1.0f);
    settle (*nyquistPeak);

    EXPECT_EQ (nyquistPeak->getCoefficients (0), (std::array<double, 5> { 1.0, 0.0, 0.0, 0.0, 0.0 }));

    // The framework peak at unity gain has b = a and so is flat.
    auto peak = preparedFilter (2, 44100.0);
    peak->setFrequency (3000.0f);
    peak->setQ (2.0f);
    peak->setGain (1.0f);
    settle (*peak);

    // The checks pair index 1 with 3 and index 2 with 4, and index 0 with 1. This is how b = a
    // shows up in the five returned values.
    const auto k = peak->getCoefficients (0);
    EXPECT_DOUBLE_EQ (k[1], k[3]);
    EXPECT_NEAR (k[0], 1.0, 1.0e-15);
    EXPECT_NEAR (k[2], k[4], 1.0e-15);

    const auto input = TestSupport::noise<double> (2, 4096);

    for (auto* filter : { nyquistPeak.get(), peak.get() })
    {
        auto output = input;
        filter->process (output);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i), filter == nyquistPeak.get() ? 0.0 : 1.0e-12);
    }
}

//==============================================================================
// A change glides over a fixed number of blocks whatever the block size.
TEST (BiquadFilter, GlideLastsAFixedNumberOfBlocks)
{
    struct RateCase { double rate; int blocks; };
    // The count of blocks a glide takes depends only on the rate, never on the block size. A block
    // of 1 sample glides for as many blocks as one of 512.
    const RateCase rates[] = { { 32000.0, 11 }, { 44100.0, 11 }, { 48000.0, 12 }, { 96000.0, 11 }, { 192000.0, 11 } };

    for (auto type : { 0, 1, 2, 3 })
    {
        for (const auto& r : rates)
        {
            for (auto blockSize : { 1, 64, 512 })
            {
                auto filter = preparedFilter (type, r.rate, blockSize);
                filter->setFrequency (1000.0f);
                filter->setQ (1.2f);
                settle (*filter, blockSize);

                const auto before = filter->getCoefficients (0);

                // Low-pass and high-pass are moved by frequency, the two peak types by gain.
                if (type < 2)
                    filter->setFrequency (2000.0f);
                else
                    filter->setGain (2.0f);

                // Nothing has moved yet: the setter recomputes the same coefficients.
                EXPECT_EQ (filter->getCoefficients (0), before);

                auto block = TestSupport::noise<double> (2, blockSize);
                int changed = 0, firstUnchanged = -1;

                // Forty blocks leave room beyond the longest expected glide of 12. The checks
                // require the coefficients to change in every block from the first on and then
                // stop. firstUnchanged therefore equals the count, and no change may come after an
                // unchanged block.
                for (int i = 0; i < 40; ++i)
                {
                    const auto previous = filter->getCoefficients (0);
                    filter->process (block);

                    if (filter->getCoefficients (0) != previous)
                    {
                        ++changed;
                        EXPECT_EQ (firstUnchanged, -1) << "the glide paused";
                    }
                    else if (firstUnchanged < 0)
                    {
                        firstUnchanged = i;
                    }
                }

                EXPECT_EQ (changed, r.blocks) << "type " << type << ", " << r.rate << " Hz, blocks of " << blockSize;
                EXPECT_EQ (firstUnchanged, r.blocks);
            }
        }
    }
}

TEST (BiquadFilter, ChannelsBeyondTheSecondPassUnchanged)
{
    for (auto type : { 0, 1, 2, 3 })
    {
        auto filter = preparedFilter (type, 48000.0);
        filter->setFrequency (2000.0f);
        filter->setGain (3.0f);

        // Three channels are processed, and the third must be returned exactly as given, for every
        // type, even though setGain was also called on the low-pass and high-pass.
        const auto input = TestSupport::noise<double> (3, 1024);
        auto output = input;
        filter->process (output);

        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (2, i), input.getSample (2, i)) << "type " << type;
    }
}

//==============================================================================
TEST (PeakingBiquad, FlushesSmallMemoryAndLeavesUnpreparedChannelsAlone)
{
    PeakingBiquad filter;
    // Prepared for one channel only. Channel 1 of the two-channel buffer, and channel 3 passed to
    // processSample, are returned unchanged.
    filter.prepare ({ 44100.0, 512, 1 });
    filter.centreFrequency = 1000.0;
    filter.bandwidth = 0.5;
    filter.peakGain = 3.0;
    filter.updateCoefficients();

    // A tiny impulse leaves memory values far below 1e-8: they read exactly 0.
    juce::AudioBuffer<double> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 1.0e-9);
    buffer.setSample (1, 0, 0.25);
    buffer.setSample (1, 5, -0.5);
    const auto untouched = buffer;

    juce::dsp::AudioBlock<double> block (buffer);
    filter.process (juce::dsp::ProcessContextReplacing<double> (block));

    EXPECT_EQ (filter.getState (0, 0), 0.0);
    EXPECT_EQ (filter.getState (0, 1), 0.0);
    EXPECT_NE (buffer.getSample (0, 1), 0.0);   // it did filter channel 0

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        EXPECT_EQ (buffer.getSample (1, i), untouched.getSample (1, i));

    EXPECT_EQ (filter.processSample (3, 0.75), 0.75);

    // Larger memory values are kept.
    buffer.clear();
    // The impulse sits on the last sample, so the memory after the block still holds its response
    // instead of having decayed within the block.
    buffer.setSample (0, 63, 1.0);
    filter.process (juce::dsp::ProcessContextReplacing<double> (block));
    EXPECT_NE (filter.getState (0, 0), 0.0);
}

TEST (PeakingBiquad, BypassedContextCopiesTheInput)
{
    PeakingBiquad filter;
    filter.prepare ({ 44100.0, 512, 2 });
    filter.centreFrequency = 1000.0;
    filter.peakGain = 3.0;
    filter.updateCoefficients();

    auto input = TestSupport::noise<double> (2, 256);
    juce::AudioBuffer<double> output (2, 256);
    output.clear();

    juce::dsp::AudioBlock<double> out (output);
    // The copy goes into output after the block was made on it, so the bypassed context carries
    // the input samples.
    output.makeCopyOf (input);
    juce::dsp::ProcessContextReplacing<double> bypassed (out);
    bypassed.isBypassed = true;
    filter.process (bypassed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i));

    // A bypassed block leaves the filter memory at 0. The memory does not run along with the
    // skipped signal.
    EXPECT_EQ (filter.getState (0, 0), 0.0);
}

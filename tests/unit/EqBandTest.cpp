/*
 * Tests one EQ band, built from a main filter, a second filter and a third filter. Each test sets
 * the band's fields and calls updateFilters, then settles the band with silent blocks at times the
 * fixture advances. The filters glide only as those refreshes come, so settings are read after the
 * glide. The tests check the gain, frequency and Q that each filter reaches for the band's type
 * and gain, and that the processed response is that of the filters the type and gain call for.
 * They also check per-channel deviation in dual mono, that switching off waits for the next
 * refresh, and that the companions track the main filter.
 */
#include <gtest/gtest.h>

#include "dsp/EqBand.h"
#include "FilterMeasure.h"
#include "TestSupport.h"

namespace
{
    // The third filter sits at the band frequency divided by phi, with a gain of minus the main dB
    // over phi. For example, 1000 Hz and 6 dB give 618.034 Hz and -3.708 dB.
    constexpr double phi = 1.6180339887498949;

    // Bands take their time from the test, so every refresh is under its control.
    class EqBandTest : public ::testing::Test
    {
    protected:
        double nowMs = 100000.0;

        static void prepare (EqBand& band, double rate = 44100.0)
        {
            band.prepare ({ rate, 512, 2 });
        }

        static void configure (EqBand& band, int bandType, float frequency, float gainDb)
        {
            band.bandType = bandType;
            band.frequency = frequency;
            band.gainDb = gainDb;
            // With zero deviation, every gain in the expectations is exact.
            band.setGainDeviation (0.0f, -1.0f);
            band.updateFilters();
        }

        // Runs silent blocks, each one refresh interval later, until every
        // filter and its companions have arrived at their settings.
        void settle (EqBand& band)
        {
            juce::AudioBuffer<double> silence (2, 64);

            // Forty blocks, each 50 ms after the last, cover two seconds: enough refreshes for
            // every glide to arrive.
            for (int i = 0; i < 40; ++i)
            {
                silence.clear();
                nowMs += 50;
                band.process (silence, nowMs);
            }
        }

        static float dB (float gain)    { return (float) FilterMeasure::toDb (gain); }
    };
}

//==============================================================================
TEST_F (EqBandTest, FilterSettingsFollowTheBandTypeAndGain)
{
    struct Case
    {
        const char* what;
        int filterType, bandType;
        float frequency, gainDb;
        float mainDb, secondGain, thirdDb;
    };

    const auto third = [] (double geDb) { return (float) (-geDb / phi); };

    // Punchx2 doubles the main dB (3 → 6, -12 → -24). For cuts, the second gain in this table is 1
    // + |main dB| / 60, so -6 gives 1.1 and -24 gives 1.4; boosts give 1.
    const Case cases[] = {
        { "Peak boost",          2, EqBand::peak,    1000.0f,  6.0f, 6.0f,  1.0f, third (6.0) },
        { "Peak cut",            2, EqBand::peak,    1000.0f, -6.0f, -6.0f, 1.1f, third (-6.0) },
        { "Punchx1 boost",       2, EqBand::punchx1, 1000.0f,  6.0f, 6.0f,  1.0f, third (6.0) },
        { "Punchx2 boost",       3, EqBand::punchx2, 4000.0f,  3.0f, 6.0f,  1.0f, third (6.0) },
        { "Punchx1 full cut",    2, EqBand::punchx1, 200.0f, -12.0f, -12.0f, 1.2f, third (-12.0) },
        { "Punchx2 full cut",    3, EqBand::punchx2, 5000.0f, -12.0f, -24.0f, 1.4f, third (-24.0) },
        { "just below 0 dB",     2, EqBand::peak,    1000.0f, -0.01f, -0.01f, 1.0001666f, third (-0.01) },
    };

    for (const auto& c : cases)
    {
        EqBand band (c.filterType, "test");
        prepare (band);
        configure (band, c.bandType, c.frequency, c.gainDb);
        settle (band);

        // A filter that does not run keeps its glide where it was, so only the
        // ones that run are looked at.
        const bool secondRuns = c.gainDb < 0.0f;
        // The second filter runs only for cuts, and the third only for the punch types.
        const bool thirdRuns = c.bandType != EqBand::peak;

        EXPECT_NEAR (dB (band.mainFilter->getGain (0)), c.mainDb, 1.0e-4) << c.what;
        EXPECT_FLOAT_EQ (band.mainFilter->getFrequency (0), c.frequency) << c.what;

        if (secondRuns)
        {
            EXPECT_NEAR (band.secondFilter->getGain (0), c.secondGain, 1.0e-5) << c.what;
            EXPECT_FLOAT_EQ (band.secondFilter->getFrequency (0), c.frequency) << c.what;
            // The second filter shares the band frequency at twice the main filter's Q; the third
            // shares the main Q.
            EXPECT_FLOAT_EQ (band.secondFilter->getQ (0), 2.0f * band.mainFilter->getQ (0)) << c.what;
        }

        if (thirdRuns)
        {
            EXPECT_NEAR (dB (band.thirdFilter->getGain (0)), c.thirdDb, 1.0e-4) << c.what;
            EXPECT_FLOAT_EQ (band.thirdFilter->getFrequency (0), (float) (c.frequency / phi)) << c.what;
            EXPECT_FLOAT_EQ (band.thirdFilter->getQ (0), band.mainFilter->getQ (0)) << c.what;
        }
    }
}

TEST_F (EqBandTest, PunchBandPutsItsThirdFilterAGoldenRatioLower)
{
    EqBand band (2, "LMB");
    prepare (band);
    configure (band, EqBand::punchx1, 1000.0f, 6.0f);
    settle (band);

    EXPECT_NEAR (band.thirdFilter->getFrequency (0), 618.034, 1.0e-3);
    EXPECT_NEAR (dB (band.thirdFilter->getGain (0)), -3.708, 1.0e-3);
}

TEST_F (EqBandTest, ResonanceReferenceValues)
{
    struct Case { int filterType; double rate; float frequency, gainDb, q; };

    // The Q depends on filter type, gain and, for type 2 at 12 dB, the rate. Type 3 at 2500 Hz and
    // 0 dB gives 1.575 at both rates.
    const Case cases[] = {
        { 2, 44100.0, 1000.0f, -12.0f, 1.095f },
        { 2, 44100.0, 1000.0f,   0.0f, 0.28f },
        { 2, 96000.0, 1000.0f,  12.0f, 0.667f },
        { 3, 44100.0, 2500.0f,   0.0f, 1.575f },
        { 3, 96000.0, 2500.0f,   0.0f, 1.575f },
        { 3, 44100.0, 2500.0f,  12.0f, 0.175f },
        { 3, 44100.0, 12000.0f,  0.0f, 2.0f * 9500.0f / 19550.0f + 1.575f },
    };

    for (const auto& c : cases)
    {
        EqBand band (c.filterType, "test");
        prepare (band, c.rate);
        configure (band, EqBand::peak, c.frequency, c.gainDb);
        settle (band);

        EXPECT_NEAR (band.mainFilter->getQ (0), c.q, 1.0e-5)
            << "type " << c.filterType << ", " << c.gainDb << " dB at " << c.frequency << " Hz, " << c.rate;
    }
}

// The band's response is that of exactly the filters its gain and type call for.
TEST_F (EqBandTest, RunsTheFiltersItsTypeAndGainCallFor)
{
    struct Case { int filterType, bandType; float gainDb; bool second, third; };

    // The last case shows that a punch type runs its third filter even at 0 dB, while the second
    // filter stays off.
    const Case cases[] = {
        { 2, EqBand::peak,     6.0f, false, false },
        { 2, EqBand::peak,    -6.0f, true,  false },
        { 3, EqBand::punchx1,  6.0f, false, true },
        { 3, EqBand::punchx2, -4.0f, true,  true },
        { 2, EqBand::punchx2,  0.0f, false, true },
    };

    const auto rate = 48000.0;

    for (const auto& c : cases)
    {
        EqBand band (c.filterType, "test");
        prepare (band, rate);
        configure (band, c.bandType, 2000.0f, c.gainDb);
        settle (band);

        // The probes sit where the third filter acts (2000 / phi), at the band frequency, and well
        // above it.
        for (auto probe : { 2000.0 / phi, 2000.0, 5000.0 })
        {
            // The expected response is the product of the responses of the filters that should
            // run; an extra or missing filter shifts the measured dB.
            auto expected = FilterMeasure::responseOf (band.mainFilter->getCoefficients (0), probe, rate);

            if (c.second)
                expected *= FilterMeasure::responseOf (band.secondFilter->getCoefficients (0), probe, rate);

            if (c.third)
                expected *= FilterMeasure::responseOf (band.thirdFilter->getCoefficients (0), probe, rate);

            const auto measured = FilterMeasure::gainAt ([&] (auto& b) { band.process (b, nowMs); }, probe, rate, 0.5);

            EXPECT_NEAR (FilterMeasure::toDb (measured[0]), FilterMeasure::toDb (expected), 1.0e-3)
                << "type " << c.filterType << ", band type " << c.bandType << ", " << c.gainDb << " dB at " << probe;
        }
    }
}

//==============================================================================
TEST_F (EqBandTest, DualMonoGivesChannelOneItsOwnDeviation)
{
    for (bool dualMono : { true, false })
    {
        EqBand band (3, "HB");
        prepare (band);
        band.dualMono = dualMono;
        configure (band, EqBand::punchx1, 3000.0f, -6.0f);
        // Channel 0 gains are raised by 1 %, and in dual mono channel 1 gains by 2 %.
        band.setGainDeviation (0.01f, 0.02f);
        settle (band);

        // -6 dB is a linear gain of about 0.501, which is raised 1 % by the deviation.
        const auto mainGain = std::pow (10.0f, -6.0f * 0.05f);
        EXPECT_FLOAT_EQ (band.mainFilter->getGain (0), 1.01f * mainGain);
        EXPECT_FLOAT_EQ (band.secondFilter->getGain (0), 1.01f * 1.1f);

        for (auto* filter : { band.mainFilter.get(), band.secondFilter.get(), band.thirdFilter.get() })
        {
            if (dualMono)
                EXPECT_FLOAT_EQ (filter->getGain (1), filter->getGain (0) * 1.02f / 1.01f);
            else
                EXPECT_EQ (filter->getGain (1), filter->getGain (0));
        }
    }

    // In dual mono a channel-1 deviation of -1 still means "as channel 0".
    EqBand band (2, "LB");
    prepare (band);
    configure (band, EqBand::peak, 100.0f, 4.0f);
    band.setGainDeviation (0.005f, -1.0f);
    settle (band);
    EXPECT_EQ (band.mainFilter->getGain (1), band.mainFilter->getGain (0));
}

TEST_F (EqBandTest, SwitchingOffTakesEffectAtTheNextRefresh)
{
    EqBand band (2, "LMB");
    prepare (band);
    configure (band, EqBand::peak, 1000.0f, 6.0f);
    band.setRefreshInterval (0.5f, 20.0f);     // every 30 ms
    settle (band);

    const auto boosted = band.mainFilter->getGain (0);
    ASSERT_NEAR (dB (boosted), 6.0f, 1.0e-4);

    juce::AudioBuffer<double> silence (2, 64);
    silence.clear();

    // The last refresh was at the last settle block; 29 ms later nothing changes.
    band.off = true;
    // Blocks processed at the same time run the glide but start no refresh, so the boosted gain
    // holds.
    nowMs += 29;

    for (int i = 0; i < 20; ++i)
        band.process (silence, nowMs);

    EXPECT_EQ (band.mainFilter->getGain (0), boosted);

    // At 30 ms the band refreshes and glides to unity.
    nowMs += 1;

    for (int i = 0; i < 20; ++i)
        band.process (silence, nowMs);

    EXPECT_EQ (band.mainFilter->getGain (0), 1.0f);
    EXPECT_EQ (band.thirdFilter->getGain (0), 1.0f);
    EXPECT_EQ (band.secondFilter->getGain (0), 1.0f);
}

TEST_F (EqBandTest, CompanionsFollowTheMainFilterAsItGlides)
{
    EqBand band (3, "MHB");
    prepare (band);
    configure (band, EqBand::punchx2, 1000.0f, -3.0f);
    settle (band);

    // The companions take the main filter's current frequency, which still
    // lags at the moment of the change; the refreshes bring them along.
    band.frequency = 4000.0f;
    // updateFilters reads the main filter's current, still-gliding frequency for the companions,
    // so they stay at 1000 Hz until later refreshes.
    band.updateFilters();
    EXPECT_EQ (band.secondFilter->getFrequency (0), 1000.0f);

    settle (band);
    EXPECT_EQ (band.secondFilter->getFrequency (0), 4000.0f);
    EXPECT_FLOAT_EQ (band.thirdFilter->getFrequency (0), (float) (4000.0 / phi));
}

// The level display: the held and falling RMS numbers, the clamps, the peak
// colour in both modes and the text areas at the panel's design size. Sources
// are plain values; the timers are ticked by hand.
#include <gtest/gtest.h>

#include "LookTestSupport.h"
#include "editor/IOMeter.h"

namespace
{
    // Plain values that the meter's four callables read on every poll; a test changes them and
    // then ticks to feed the meter a new reading. All four start at -60 dB, the display floor.
    struct FakeSources
    {
        float inputLevel = -60.0f, inputPeak = -60.0f, outputLevel = -60.0f, outputPeak = -60.0f;
    };

    // Holds a meter wired to the fake sources. No real timer runs in the test: each timer callback
    // is called by hand.
    class LevelMeter : public ::testing::Test
    {
    protected:
        FakeSources sources;
        // The four callables capture this and read the sources field live, so a value assigned in
        // a test is seen on the next poll. The sources field is declared above the meter, so it is
        // constructed first.
        IOMeter meter { [this] { return sources.inputLevel; }, [this] { return sources.inputPeak; },
                        [this] { return sources.outputLevel; }, [this] { return sources.outputPeak; } };

        // 35 x 52 is the meter size that the panel test expects at the 240 x 689 design size, so
        // the text areas below are checked at that size.
        void SetUp() override { meter.setSize (35, 52); }

        // Each call stands for one poll of the 50 ms poll timer, so twenty ticks are about one
        // second of polling.
        void tick (int count = 1)
        {
            for (int i = 0; i < count; ++i)
                meter.timerCallback (IOMeter::pollTimer);
        }

        // The pixels of the pure colour within the area of one line.
        int pixelsOf (const juce::Image& image, bool output, juce::Colour colour)
        {
            // Only the rows and columns of the chosen line are scanned, so the colour of the other
            // line's number never counts here.
            const auto area = meter.numberArea (output);
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            int count = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (data.getPixelColour (x, y) == colour)
                        ++count;

            return count;
        }
    };

    const juce::Colour red { 0xffff0000 }, white { 0xffffffff };
}

TEST_F (LevelMeter, StartsAtTheFloorAndPollsEvery50Milliseconds)
{
    // The poll timer is already running once the meter is built, without any call from the test.
    EXPECT_TRUE (meter.isTimerRunning (IOMeter::pollTimer));
    EXPECT_EQ (meter.getTimerInterval (IOMeter::pollTimer), 50);

    tick();
    // In mode 0, a source at the -60 floor reads -60.0 on both lines.
    EXPECT_EQ (meter.numberText (false), "-60.0");
    EXPECT_EQ (meter.numberText (true), "-60.0");

    meter.displayMode = 1;
    // Mode 1 shows the RMS number, which reads 3 dB above its source in these tests: -60 gives
    // -57.0, -20 gives -17.0 and -30 gives -27.0.
    EXPECT_EQ (meter.numberText (false), "-57.0");
    EXPECT_EQ (meter.numberText (true), "-57.0");

    // Silence: the fast RMS meters sink to -100 dB.
    sources.inputLevel = sources.outputLevel = -100.0f;
    // Firing the hold timers by hand ends any hold, so the shown numbers are free to fall.
    meter.timerCallback (IOMeter::inputHoldTimer);
    meter.timerCallback (IOMeter::outputHoldTimer);
    // After eleven polls the fall has reached its end. -100 + 3 = -97 lies below the floor, so
    // mode 1 shows the clamp value -60.0, not -97.0.
    tick (11);
    EXPECT_EQ (meter.numberText (false), "-60.0");
    EXPECT_EQ (meter.numberText (true), "-60.0");
}

TEST_F (LevelMeter, HoldsARiseForASecondThenFallsSmoothly)
{
    meter.displayMode = 1;
    sources.inputLevel = -20.0f;
    tick();
    EXPECT_EQ (meter.numberText (false), "-17.0");
    // A rise starts the input hold timer with a one-second interval.
    EXPECT_TRUE (meter.isTimerRunning (IOMeter::inputHoldTimer));
    EXPECT_EQ (meter.getTimerInterval (IOMeter::inputHoldTimer), 1000);

    sources.inputLevel = -40.0f;
    // Nineteen polls are 950 ms, so the hold is still in force and the lower -40 source does not
    // move the number.
    tick (19);   // just under a second of polling
    EXPECT_EQ (meter.numberText (false), "-17.0");

    // When the hold timer fires, it stops itself, so the timer is no longer running.
    meter.timerCallback (IOMeter::inputHoldTimer);
    EXPECT_FALSE (meter.isTimerRunning (IOMeter::inputHoldTimer));

    tick();
    // On the first poll after the hold, the number falls from -17.0 to -18.8, not straight to the
    // -37.0 target.
    EXPECT_EQ (meter.numberText (false), "-18.8");

    tick (9);
    // After ten polls of the fall the number has not yet reached -37.0 (-40 + 3); the eleventh
    // poll reaches it.
    EXPECT_NE (meter.numberText (false), "-37.0");
    tick();
    EXPECT_EQ (meter.numberText (false), "-37.0");

    // A level at or above the shown number jumps to it and holds again.
    sources.inputLevel = -30.0f;
    tick();
    EXPECT_EQ (meter.numberText (false), "-27.0");
    // A reading at or above the shown number restarts the one-second hold.
    EXPECT_TRUE (meter.isTimerRunning (IOMeter::inputHoldTimer));

    // The output side went its own way.
    EXPECT_EQ (meter.numberText (true), "-57.0");
}

TEST_F (LevelMeter, ClampsEveryReading)
{
    struct Case { float source; const char* rms; const char* peak; };
    // Each case gives a source value, the expected RMS text and the expected peak text. 20 reads
    // 12.0 in both modes, which is the ceiling. -100 reads -60.0, the floor. 5 reads 8.0 as RMS (5
    // + 3) but 5.0 as peak.
    const Case cases[] = { { 20.0f, "12.0", "12.0" }, { -100.0f, "-60.0", "-60.0" }, { 5.0f, "8.0", "5.0" } };

    for (const auto& c : cases)
    {
        sources = { c.source, c.source, c.source, c.source };
        // Ending the holds before polling lets a case that goes lower than the one before, such as
        // 20 followed by -100, fall instead of staying held at the old number.
        meter.timerCallback (IOMeter::inputHoldTimer);
        meter.timerCallback (IOMeter::outputHoldTimer);
        // Twelve polls leave room for the eleven-poll fall shown in the hold test.
        tick (12);

        for (const auto output : { false, true })
        {
            meter.displayMode = 1;
            EXPECT_EQ (meter.numberText (output), c.rms) << c.source;
            meter.displayMode = 0;
            EXPECT_EQ (meter.numberText (output), c.peak) << c.source;
        }
    }
}

TEST_F (LevelMeter, DrawsARedNumberAtAPeakOfZeroInBothModes)
{
    struct Case { float inputPeak, outputPeak; };
    // The peaks straddle zero: 0.0 and 3.0 should draw in red and -0.1 in white. Each case puts
    // the input and output lines on opposite sides of zero.
    const Case cases[] = { { 0.0f, -0.1f }, { -0.1f, 0.0f }, { 3.0f, -20.0f } };

    for (const auto mode : { 0, 1 })
    {
        for (const auto& c : cases)
        {
            sources.inputPeak = c.inputPeak;
            sources.outputPeak = c.outputPeak;
            meter.displayMode = mode;
            tick();

            const auto image = LookTest::paint (meter);

            for (const auto output : { false, true })
            {
                const auto shouldBeRed = (output ? c.outputPeak : c.inputPeak) >= 0.0f;
                // Each line must hold pure red pixels and no pure white pixels, or the other way
                // round. This catches a number drawn in both colours as well as one drawn in the
                // wrong colour.
                EXPECT_EQ (pixelsOf (image, output, red) > 0, shouldBeRed) << mode << " " << output;
                EXPECT_EQ (pixelsOf (image, output, white) > 0, ! shouldBeRed) << mode << " " << output;
            }
        }
    }
}

TEST_F (LevelMeter, DrawsNoNumbersInAnyOtherMode)
{
    tick();

    for (const auto mode : { 2, -1 })
    {
        meter.displayMode = mode;
        // Any mode other than 0 and 1 gives empty text, and painting leaves every pixel
        // transparent.
        EXPECT_EQ (meter.numberText (false), juce::String());
        EXPECT_TRUE (LookTest::isBlank (LookTest::paint (meter))) << mode;
    }

    meter.displayMode = 0;
    // Mode 0 paints something, so the blank result above comes from the mode and not from an empty
    // meter.
    EXPECT_FALSE (LookTest::isBlank (LookTest::paint (meter)));
}

TEST_F (LevelMeter, PlacesItsTextAtThePanelsDesignSize)
{
    EXPECT_EQ (meter.numberFont().getHeight(), 13.0f);
    EXPECT_EQ (meter.numberFont().getHorizontalScale(), 0.8f);
    // At 35 x 52, the output line sits on top at y 4 and the input line at y 35. Each line is 35
    // wide and 15 high.
    EXPECT_EQ (meter.numberArea (true), juce::Rectangle<int> (0, 4, 35, 15));
    EXPECT_EQ (meter.numberArea (false), juce::Rectangle<int> (0, 35, 35, 15));

    // Nothing is drawn outside the two lines.
    tick();
    const auto image = LookTest::paint (meter);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! meter.numberArea (true).contains (x, y) && ! meter.numberArea (false).contains (x, y))
            {
                // ASSERT stops at the first stray pixel, so one misplaced glyph reports a single
                // position instead of hundreds.
                ASSERT_EQ (data.getPixelColour (x, y).getAlpha(), 0) << x << "," << y;
            }
}

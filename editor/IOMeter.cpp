/*
 * Polls four reading sources every 50 ms, keeps every reading between -60 and +12 dB and paints
 * one number per side. Peak readings are shown as read. Level readings go through one linear
 * smoother per side, which rises at once, holds while that side's hold timer runs, then falls a
 * little at each poll. The shared timer ids link each hold timer to its side's released flag.
 */
#include "IOMeter.h"

namespace
{
    // Readings are clamped to this range, and each display starts at its lowest value.
    constexpr float lowestLevel = -60.0f, highestLevel = 12.0f;

    float clampLevel (float level)
    {
        return juce::jlimit (lowestLevel, highestLevel, level);
    }

    // 5 ms at 44.1 kHz: 220 steps from one shown value to the next.
    void resetDisplay (IOMeter::Display& display)
    {
        // The smoother never sees audio samples; only the skip calls made at each poll move it.
        display.reset (44100.0, (double) 0.005f);
        display.setCurrentAndTargetValue (lowestLevel);
    }
}

IOMeter::IOMeter (std::function<float()> inputLevelFunction, std::function<float()> inputPeakFunction,
                  std::function<float()> outputLevelFunction, std::function<float()> outputPeakFunction)
    : inputLevelSource (std::move (inputLevelFunction)),
      inputPeakSource (std::move (inputPeakFunction)),
      outputLevelSource (std::move (outputLevelFunction)),
      outputPeakSource (std::move (outputPeakFunction))
{
    resetDisplay (inputDisplay);
    resetDisplay (outputDisplay);
    startTimer (pollTimer, 50);
}

IOMeter::~IOMeter() = default;

void IOMeter::timerCallback (int timerID)
{
    if (timerID == inputHoldTimer || timerID == outputHoldTimer)
    {
        stopTimer (timerID);
        (timerID == inputHoldTimer ? inputHoldReleased : outputHoldReleased) = 1;
        return;
    }

    if (timerID != pollTimer)
        return;

    // 3 dB is added before clamping, so a source value of -70 shows as -60 and one of +10 shows as
    // +12.
    inputLevel = inputLevelSource() + 3.0f;
    inputPeak = clampLevel (inputPeakSource());
    inputLevel = clampLevel (inputLevel);
    followLevel (inputLevel, inputDisplay, inputHoldReleased, inputHoldTimer);

    outputLevel = outputLevelSource() + 3.0f;
    outputPeak = clampLevel (outputPeakSource());
    outputLevel = clampLevel (outputLevel);
    followLevel (outputLevel, outputDisplay, outputHoldReleased, outputHoldTimer);

    repaint();
}

void IOMeter::followLevel (float level, Display& display, int& holdReleased, int holdTimer)
{
    if (display.getCurrentValue() <= level)
    {
        // A rise (or the same level) shows at once and starts the hold again.
        display.setTargetValue (level);
        // 300 skipped steps are more than the 220 in the ramp, so the new level is reached at
        // once.
        display.skip (300);
        holdReleased = 0;
        // Starting a running timer restarts its second, so each rise pushes the release back.
        startTimer (holdTimer, 1000);
    }
    else if (holdReleased != 0)
    {
        // While the hold runs, lower levels are ignored. After release, a steady level keeps the
        // linear ramp at 20 of its 220 steps per poll, finishing in 11 polls, about 0.55 s. A new
        // lower level restarts the ramp from the shown value.
        display.setTargetValue (level);
        display.skip (20);
    }
}

juce::String IOMeter::numberText (bool output) const
{
    const auto& display = output ? outputDisplay : inputDisplay;

    switch (displayMode)
    {
        // Peak mode shows the clamped peak reading, not the smoothed display.
        case 0:  return juce::String (output ? outputPeak : inputPeak, 1);
        case 1:  return juce::String (display.getCurrentValue(), 1);
        default: return {};
    }
}

juce::Colour IOMeter::numberColour (bool output) const
{
    // The colour always follows the peak reading, even in level mode: red from 0 dB up.
    return (output ? outputPeak : inputPeak) >= 0.0f ? juce::Colour (0xffff0000) : juce::Colour (0xffffffff);
}

juce::Rectangle<int> IOMeter::numberArea (bool output) const
{
    const auto w = getWidth();
    const auto h = (float) getHeight();
    // Output sits above input. On a 200-pixel meter the output box starts at y = 16 and the input
    // box at y = 136, each 60 pixels high.
    return { 0, (int) (h * (output ? 0.08f : 0.68f)), w, (int) (h * 0.3f) };
}

juce::Font IOMeter::numberFont() const
{
    juce::Font font;
    font.setHorizontalScale (0.8f);
    // Truncated to whole pixels: a height of 90 gives 22-pixel text, not 22.5.
    font.setHeight ((float) (int) ((float) getHeight() * 0.25f));
    return font;
}

void IOMeter::paint (juce::Graphics& g)
{
    // Other modes draw nothing, while polling goes on.
    if (displayMode != 0 && displayMode != 1)
        return;

    g.setFont (numberFont());

    for (const auto output : { true, false })
    {
        g.setColour (numberColour (output));
        g.drawFittedText (numberText (output), numberArea (output), juce::Justification::centred, 1);
    }
}

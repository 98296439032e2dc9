// The level display: output and input levels in decibels, one decimal each.
// It shows either the processor's held peak readings or RMS readings that it
// holds for a second and then lets fall smoothly by itself.
#pragma once

#include <functional>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class IOMeter : public juce::Component,
                public juce::MultiTimer
{
public:
    IOMeter (std::function<float()> inputLevelFunction, std::function<float()> inputPeakFunction,
             std::function<float()> outputLevelFunction, std::function<float()> outputPeakFunction);

    using Display = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    ~IOMeter() override;

    void paint (juce::Graphics&) override;

    // Timer 0 polls the sources every 50 ms; timers 1 and 2 end the input and output holds.
    void timerCallback (int timerID) override;

    // The number drawn for a side (empty when the mode shows no numbers), its
    // colour, its area and the font, as the current size and readings give them.
    juce::String numberText (bool output) const;
    juce::Colour numberColour (bool output) const;
    juce::Rectangle<int> numberArea (bool output) const;
    juce::Font numberFont() const;

    std::function<float()> inputLevelSource, inputPeakSource, outputLevelSource, outputPeakSource;

    float inputLevel = -100.0f, outputLevel = -100.0f;
    Display inputDisplay, outputDisplay;
    int inputHoldReleased = 1, outputHoldReleased = 1;
    float inputPeak = -60.0f, outputPeak = -60.0f;

    // 0: peak readings, 1: held RMS readings, anything else: no numbers.
    int displayMode = 0;

    static constexpr int pollTimer = 0, inputHoldTimer = 1, outputHoldTimer = 2;

private:
    void followLevel (float level, Display& display, int& holdReleased, int holdTimer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeter)
};

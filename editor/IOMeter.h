// The level display: output and input levels in decibels, one decimal each.
#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

class IOMeter : public juce::Component,
                public juce::MultiTimer
{
public:
    IOMeter (std::function<float()> inputLevel, std::function<float()> inputPeak,
             std::function<float()> outputLevel, std::function<float()> outputPeak);
    ~IOMeter() override;

    void paint (juce::Graphics&) override {}
    void timerCallback (int) override {}

    std::function<float()> inputLevelSource, inputPeakSource, outputLevelSource, outputPeakSource;

    // 0: peak readings, 1: held RMS readings, anything else: no numbers.
    int displayMode = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeter)
};

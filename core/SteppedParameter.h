// A parameter whose few values each name a setting: an on/off switch, a band
// type, a step of a stepped filter. Hosts see it as discrete, with its number
// of values (a switch as a boolean); its range, value texts and stored value
// are those of any other float parameter, and a host value between two steps
// is taken as the nearest step, as every ranged parameter does.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class SteppedParameter : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;

    bool isDiscrete() const override    { return true; }
    bool isBoolean() const override     { return getNumSteps() == 2; }
    int getNumSteps() const override    { return juce::RangedAudioParameter::getNumSteps(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SteppedParameter)
};

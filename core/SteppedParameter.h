// A parameter whose few values each name a setting: an on/off switch, a band
// type, a step of a stepped filter. Hosts see it as discrete, with its number
// of values (a switch as a boolean); its range, value texts and stored value
// are those of any other float parameter.
//
// A host may still send a value between two steps. The parameter takes the
// nearest step, as every ranged parameter does, and notes that the host holds
// another value; reportStep, on the message thread, then tells the host the
// step in use, so that what the host shows and saves is what the plug-in uses.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class SteppedParameter : public juce::AudioParameterFloat,
                         private juce::AudioProcessorParameter::Listener
{
public:
    SteppedParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                      juce::NormalisableRange<float> valueRange, float defaultValue,
                      const juce::AudioParameterFloatAttributes& attributes);
    ~SteppedParameter() override;

    bool isDiscrete() const override    { return true; }
    bool isBoolean() const override     { return getNumSteps() == 2; }
    int getNumSteps() const override    { return juce::RangedAudioParameter::getNumSteps(); }

    // Message thread: tells the host the step in use when the host last set a
    // value between steps.
    void reportStep();

private:
    // Any thread, the audio thread included: lock-free.
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // The value in use, normalised.
    float currentStep() const noexcept;

    std::atomic<bool> hostValueBetweenSteps { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SteppedParameter)
};

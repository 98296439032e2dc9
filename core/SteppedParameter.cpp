#include "SteppedParameter.h"

#include <cmath>

SteppedParameter::SteppedParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                    juce::NormalisableRange<float> valueRange, float defaultValue,
                                    const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (parameterId, parameterName, valueRange, defaultValue, attributes)
{
    addListener (this);
}

SteppedParameter::~SteppedParameter()
{
    removeListener (this);
}

void SteppedParameter::parameterValueChanged (int, float newValue)
{
    // The listeners hear the value as it was set; the parameter holds the step.
    if (newValue != currentStep())
        hostValueBetweenSteps.store (true);
}

float SteppedParameter::currentStep() const noexcept
{
    return convertTo0to1 (get());
}

void SteppedParameter::reportStep()
{
    if (! hostValueBetweenSteps.exchange (false))
        return;

    // Told, not set: should the host set another value meanwhile, the plug-in
    // keeps that one, and the report, heard as a value between steps, is
    // followed by the step in use on the next call.
    const auto step = currentStep();

    if (std::isfinite (step))
        sendValueChangedMessageToListeners (step);
}

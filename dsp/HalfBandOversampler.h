// Oversampling by 1, 2, 4 or 8 through cascaded two-times stages of linear-phase
// half-band FIR filters: the framework's equiripple design at maximum quality,
// with the framework's latency and no integer-latency compensation.
//
// The stages run channel pairs side by side and keep their input history in a
// buffer that is carried over once per block, instead of shifting the filter
// memory on every sample; each output sums its taps in the framework's order,
// so the result is the framework's to the bit.
//
// Construction and initProcessing allocate; reset and the processing do not.
// The processing operations are virtual so that the framework's own
// oversampler can stand in for this one where the two are compared.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

class HalfBandOversampler
{
public:
    // factorExponent: the number of two-times stages (0 gives a plain copy).
    HalfBandOversampler (size_t numberOfChannels, size_t factorExponent);
    virtual ~HalfBandOversampler();

    virtual void initProcessing (size_t maximumNumberOfSamplesBeforeOversampling);

    // Clears what the filters remember of earlier blocks.
    virtual void reset() noexcept;

    // The delay of the way up and back down, in samples at the host rate:
    // each stage's filters delay by half their orders at that stage's rate.
    double getLatencyInSamples() const noexcept     { return latency; }
    size_t getOversamplingFactor() const noexcept   { return factor; }

    // The block at the oversampled rate, in the oversampler's own storage.
    virtual juce::dsp::AudioBlock<double> processSamplesUp (const juce::dsp::AudioBlock<const double>& inputBlock) noexcept;

    // Filters the oversampled block back down into outputBlock.
    virtual void processSamplesDown (juce::dsp::AudioBlock<double>& outputBlock) noexcept;

    // Channels to prepare for (as the framework's oversampler's public member).
    size_t numChannels;

private:
    struct Stage;

    juce::dsp::AudioBlock<double> passThroughUp (const juce::dsp::AudioBlock<const double>& inputBlock) noexcept;

    std::vector<std::unique_ptr<Stage>> stages;
    juce::AudioBuffer<double> passThrough;
    double latency = 0.0;
    size_t factor = 1;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (HalfBandOversampler)
};

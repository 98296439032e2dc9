// Oversampling by 1, 2, 4 or 8 through cascaded two-times stages of linear-phase
// half-band FIR filters: the framework's equiripple design at maximum quality,
// with the framework's latency and no integer-latency compensation.
//
// The stages run channel pairs side by side and keep their input history in a
// buffer that is carried over once per block, instead of shifting the filter
// memory on every sample; each output sums its taps in the framework's order,
// so the result is the framework's to the bit. The framework's own oversampler
// is kept beside it as the reference path (see StereoKernels.h).
//
// Construction and initProcessing allocate; reset and the processing do not.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

class HalfBandOversampler
{
public:
    // factorExponent: the number of two-times stages (0 gives a plain copy).
    HalfBandOversampler (size_t numberOfChannels, size_t factorExponent);
    ~HalfBandOversampler();

    void initProcessing (size_t maximumNumberOfSamplesBeforeOversampling);
    void reset() noexcept;

    // The framework's oversampler has the same stages, so it gives these.
    double getLatencyInSamples() const noexcept     { return reference.getLatencyInSamples(); }
    size_t getOversamplingFactor() const noexcept   { return reference.getOversamplingFactor(); }

    // The block at the oversampled rate, in the oversampler's own storage.
    juce::dsp::AudioBlock<double> processSamplesUp (const juce::dsp::AudioBlock<const double>& inputBlock) noexcept;

    // Filters the oversampled block back down into outputBlock.
    void processSamplesDown (juce::dsp::AudioBlock<double>& outputBlock) noexcept;

    // Channels to prepare for (as the framework's oversampler's public member).
    size_t numChannels;

private:
    struct Stage;

    juce::dsp::AudioBlock<double> passThroughUp (const juce::dsp::AudioBlock<const double>& inputBlock) noexcept;

    std::vector<std::unique_ptr<Stage>> stages;
    juce::AudioBuffer<double> passThrough;
    bool ready = false;

    juce::dsp::Oversampling<double> reference;

    JUCE_DECLARE_NON_COPYABLE (HalfBandOversampler)
};

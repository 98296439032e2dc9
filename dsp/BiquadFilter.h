// Second-order filters: a stereo biquad of one of four designs, whose settings
// glide to new values over a fixed number of blocks, and a peaking filter with
// a prescribed gain at the Nyquist frequency.
//
// Every method here runs on the audio thread (or while the owner prepares with
// the audio callback held off). After preparation nothing allocates: the
// coefficients are written in place into storage created at construction.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include "StereoKernels.h"

#include <array>
#include <atomic>
#include <vector>

//==============================================================================
// A peaking filter whose response is matched at the Nyquist frequency as well
// as at its centre (Orfanidis' design), so a bell near the top of the band keeps
// its shape instead of cramping against Nyquist.
class PeakingBiquad
{
public:
    PeakingBiquad() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);

    // Designs the coefficients from centreFrequency, bandwidth and peakGain.
    void updateCoefficients() noexcept;

    // Transposed direct form II. A channel that was not prepared passes unchanged.
    double processSample (int channel, double x) noexcept;

    void process (const juce::dsp::ProcessContextReplacing<double>& context) noexcept;

    // Resets the memory of every channel.
    void reset() noexcept;

    // Memory of one channel (index 0: s1, index 1: s2), for inspection.
    double getState (int channel, int index) const noexcept;

    // Coefficients: b0, b1, b2, then the negated a1 and a2 (a0 is 1).
    double getCoefficient (int index) const noexcept   { return coefficients[(size_t) index].load (std::memory_order_relaxed); }

    double referenceGain = 1.0;
    double sampleRate = 44100.0;
    std::array<std::vector<double>, 2> state;
    std::array<std::atomic<double>, 5> coefficients { { { 1.0 }, { 0.0 }, { 0.0 }, { 0.0 }, { 0.0 } } };
    double minFrequency = 20.0;
    double maxFrequency = 20000.0;
    double centreFrequency = 20.0;
    double bandwidth = 0.5;
    double peakGain = 0.0;
    double radiansPerHz = juce::MathConstants<double>::twoPi / 44100.0;

private:
    void storeCoefficient (size_t index, double value) noexcept;

    JUCE_DECLARE_NON_COPYABLE (PeakingBiquad)
};

//==============================================================================
// A stereo second-order filter with one type for its whole life:
//   0 low-pass, 1 high-pass, 2 peak, 3 peak with prescribed Nyquist gain.
// Channels 0 and 1 have their own frequency, resonance and linear gain; further
// channels pass through unchanged.
class BiquadFilter
{
public:
    explicit BiquadFilter (int filterType);

    void prepare (const juce::dsp::ProcessSpec& spec);

    // Each setter takes the value of channel 0 and that of channel 1; channel 1
    // follows channel 0 when its value is 0 or less. The change glides, except
    // before the first block after construction or preparation, when it takes
    // effect at once.
    void setFrequency (float frequency0, float frequency1 = -1.0f) noexcept;
    void setQ (float q0, float q1 = -1.0f) noexcept;
    void setGain (float gain0, float gain1 = -1.0f) noexcept;

    // The settings the coefficients were last computed from.
    float getFrequency (int channel) const noexcept    { return frequency[channel == 1 ? 1 : 0]; }
    float getQ (int channel) const noexcept            { return q[channel == 1 ? 1 : 0]; }
    float getGain (int channel) const noexcept         { return gain[channel == 1 ? 1 : 0]; }
    int getType() const noexcept                       { return type; }

    // The normalised coefficients of a channel: b0, b1, b2, a1, a2 (a0 = 1).
    std::array<double, 5> getCoefficients (int channel) const noexcept;

    void updateCoefficients() noexcept;

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // Filters run one after the other over a buffer in one pass: the same
    // result as calling process on each in turn.
    static constexpr int maximumCascade = 12;
    static void processCascade (BiquadFilter* const* filters, int count, juce::AudioBuffer<double>& buffer) noexcept;

    struct Cascade
    {
        void add (BiquadFilter& filter) noexcept
        {
            jassert (count < maximumCascade);

            if (count < maximumCascade)
                filters[count++] = &filter;
        }

        void process (juce::AudioBuffer<double>& buffer) noexcept    { processCascade (filters, count, buffer); }

        BiquadFilter* filters[maximumCascade] {};
        int count = 0;
    };

private:
    enum RampIndex { frequencyRamp0, frequencyRamp1, qRamp0, qRamp1, gainRamp0, gainRamp1, numRamps };

    void advanceGlides() noexcept;
    void finishBlock() noexcept;
    bool getSection (StereoKernels::BiquadSection& section) noexcept;
    void processWithFramework (juce::AudioBuffer<double>& buffer) noexcept;
    void setTargets (int rampIndex, float value0, float value1) noexcept;
    void designIir (int channel) noexcept;
    bool settingsReachedTargets() const noexcept;

    double sampleRate = 44100.0;
    int maximumBlockSize = 512;
    int numChannels = 1;
    float frequency[2] = { 100.0f, 100.0f };
    float q[2] = { 0.707f, 0.707f };
    float gain[2] = { 1.0f, 1.0f };
    int type;
    // The framework's filters (types 0 to 2) and the peaking filters (type 3)
    // hold the designs; the block loop runs both channels at once on the
    // memory below. They run the block themselves only on the reference path
    // (see StereoKernels.h), with memory of their own.
    std::array<juce::dsp::IIR::Filter<double>, 2> iirFilters;
    std::array<PeakingBiquad, 2> peakingFilters;
    StereoKernels::Memory memory[2];
    std::array<juce::SmoothedValue<float>, numRamps> ramps;
    double rampStepFactor = (double) 0.0001f;
    double rampSeconds = (double) 0.001f;
    bool ranSincePrepare = false;

    JUCE_DECLARE_NON_COPYABLE (BiquadFilter)
};

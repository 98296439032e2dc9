// Inner loops of the filters and the oversampler that run the two channels of a
// stereo signal side by side: each loop step works on one sample frame, with
// channel 0 in one lane and channel 1 in the other, so the two channels' chains
// of dependent operations overlap instead of running one after the other.
//
// Every operation is the same double-precision multiply, add or subtract, in
// the same order, as in the one-channel loop it replaces; nothing is fused
// (this file is built without floating-point contraction), so each lane gives
// exactly the result the one-channel loop would.
//
// Three ways to run them, chosen for the whole process:
//   vector     SSE2 registers (the default on x86-64);
//   scalar     two plain doubles, for any machine (the default elsewhere);
//   framework  the reference to compare the other two against: the framework's
//              own filters, the peaking filter's and the state-variable
//              section's one-channel loops, one filter and one channel after
//              the other. Slower; meant for tests.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>

namespace StereoKernels
{
    enum class Path { vector, scalar, framework };

    // True when the vector path exists on this build.
    bool hasVectorPath() noexcept;

    Path currentPath() noexcept;
    void setPath (Path newPath) noexcept;

    // Memory of one channel of a second-order section.
    struct Memory
    {
        double s1 = 0.0, s2 = 0.0;
    };

    // Memory values at most this small in magnitude are flushed to zero after a block.
    constexpr double flushThreshold = (double) 1.0e-8f;

    inline void flushTinyValue (double& value) noexcept
    {
        if (std::abs (value) <= flushThreshold)
            value = 0.0;
    }

    // Coefficients of a second-order section for both channels; a0 is 1.
    struct BiquadCoefficients
    {
        double b0[2], b1[2], b2[2], a1[2], a2[2];
    };

    // A second-order section in one of two transposed direct forms:
    //   the framework's filter:  y = x b0 + s1;  s1 = (x b1 - y a1) + s2;  s2 = x b2 - y a2
    //                            then the framework's snap to zero of the memory;
    //   the peaking filter:      y = b0 x + s1;  s1 = (b1 x + s2) + (-a1) y;  s2 = b2 x + (-a2) y
    //                            (a1 and a2 are given negated), then the memory
    //                            values at most 1e-8 in magnitude flushed to 0.
    struct BiquadSection
    {
        BiquadCoefficients coefficients;
        Memory* memory;      // two channels
        bool peakingForm;
    };

    // Runs the sections one after the other over the block (up to four of one
    // form in one loop). Runs channel 0 alone when channel1 is null.
    void biquadCascade (double* channel0, double* channel1, int numSamples,
                        const BiquadSection* sections, int count) noexcept;

    // One step of the trapezoidal state-variable filter and the output it gives.
    enum class StateVariableOutput
    {
        lowPass, bandPass, highPass,                    // the plain responses
        scaledLowPass, scaledHighPass, scaledBandPass,  // l times the response
        lowShelf, highShelf, bell                       // x + l times the response / divisor
    };

    struct StateVariableSettings
    {
        double g = 0.0, r2 = 0.0, h = 0.0;
        StateVariableOutput output = StateVariableOutput::lowPass;
        double level = 1.0;     // l
        double divisor = 1.0;   // q, or 3 q for a bell with a negative l
    };

    // hp = (x - s1 (g + r2) - s2) h;  bp = hp g + s1;  s1 = hp g + bp;
    // lp = bp g + s2;  s2 = bp g + lp.  No flush: the callers flush as they must.
    void stateVariable (double* channel0, double* channel1, int numSamples,
                        const StateVariableSettings& settings, Memory* memory) noexcept;

    // Two sections one after the other on a stereo block (memories: two each).
    void stateVariablePair (double* channel0, double* channel1, int numSamples,
                            const StateVariableSettings* settings, Memory* const* memories) noexcept;

    // The even phase of a half-band FIR stage. The history holds frames of the
    // two channels interleaved (channel 0, channel 1, channel 0, ...); for each
    // output frame i, with w the history from frame i on:
    //   out[i] = 0 + (w[0] + w[span]) c[0] + (w[1] + w[span - 1]) c[1] + ...
    // over `taps` terms, summed in that order. The output is interleaved too.
    void halfBandSums (const double* history, int span, const double* c, int taps,
                       double* out, int numFrames) noexcept;
}

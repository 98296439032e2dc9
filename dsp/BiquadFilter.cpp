/*
 * Implements the filtering for two classes. PeakingBiquad designs a peaking section that is
 * matched at Nyquist, keeps its five coefficients in atomics and runs each channel in transposed
 * direct form II. BiquadFilter keeps six smoothed ramps, one each for frequency, Q and gain on
 * channels 0 and 1. It clamps their current values and turns them into coefficients, through
 * designIir for types 0 to 2 or through its two PeakingBiquad members for type 3. In each block
 * processCascade first advances every filter's glides, then filters the buffer with the framework
 * objects or in one stereo StereoKernels pass, and finishBlock then redesigns the filters that are
 * still gliding.
 */
#include "BiquadFilter.h"

#include <cmath>

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // The lowest linear gain the peak design (type 2) is computed with: -100 dB,
    // where the band model already treats a cut as silence. A gain of 0 would
    // divide by zero in the design.
    constexpr double minimumPeakGain = 1.0e-5;

    // A ratio that counts as 0 when its divisor is 0.
    double ratio (double numerator, double divisor) noexcept
    {
        return divisor != 0.0 ? numerator / divisor : 0.0;
    }
}

//==============================================================================
void PeakingBiquad::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // One vector per state slot (s1, s2), each with one entry per channel. This resize is where
    // the state gets its size, and processSample passes through any channel beyond it.
    for (auto& memory : state)
        memory.assign ((size_t) spec.numChannels, 0.0);

    // Converts Hz to radians per sample: at 48 kHz, 1000 Hz gives about 0.1309 rad.
    radiansPerHz = pi * 2.0 / sampleRate;
    // These are the clamp limits for centreFrequency used by BiquadFilter::updateCoefficients: at
    // 48 kHz the maximum is 48000 / 2.125 ≈ 22588 Hz and the minimum is 48000 / 24576 ≈ 1.95 Hz.
    maxFrequency = sampleRate / 2.125;
    minFrequency = sampleRate / 24576.0;
    // Redesigns with the new radiansPerHz, so the coefficients follow a rate change even when no
    // setting moves.
    updateCoefficients();
}

void PeakingBiquad::reset() noexcept
{
    for (auto& memory : state)
        std::fill (memory.begin(), memory.end(), 0.0);
}

double PeakingBiquad::getState (int channel, int index) const noexcept
{
    // Any index other than 1 reads s1, and an out-of-range channel reads 0.
    const auto& memory = state[index == 1 ? 1 : 0];
    return juce::isPositiveAndBelow (channel, (int) memory.size()) ? memory[(size_t) channel] : 0.0;
}

void PeakingBiquad::storeCoefficient (size_t index, double value) noexcept
{
    // Writes only when the value differs, so an unchanged coefficient costs just a relaxed load.
    if (coefficients[index].load (std::memory_order_relaxed) != value)
        coefficients[index].exchange (value, std::memory_order_relaxed);
}

void PeakingBiquad::updateCoefficients() noexcept
{
    // G0 is the reference gain (referenceGain, 1 unless assigned) and G is the peak gain.
    const auto G0 = referenceGain;
    const auto G = peakGain;

    // Gain at the edges of the band: the peak gain in dB divided by the square root of 2.
    const auto peakDb = G > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (G)) : -100.0;
    const auto edgeDb = peakDb / juce::MathConstants<double>::sqrt2;
    // Example: G = 2 gives peakDb ≈ 6.02, edgeDb ≈ 4.26 and GB ≈ 1.63. At the -100 dB floor GB is
    // exactly 0.
    const auto GB = edgeDb > -100.0 ? std::pow (10.0, edgeDb / 20.0) : 0.0;

    const auto w0 = centreFrequency * radiansPerHz;
    // Bandwidth in radians per sample, which works out to w0 × bandwidth: with bandwidth 0.5 (Q =
    // 2) and w0 = 0.1309, dw ≈ 0.0654.
    const auto dw = ((w0 / bandwidth) * bandwidth) * bandwidth;

    // These identity coefficients are the ones stored when the design below is skipped.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    // G equals GB for a flat peak (G = 1 gives GB = 1) and for G = 0, the default peakGain, where
    // both are 0. The filter then passes the signal unchanged and never divides by F = |G² − GB²|.
    if (G != GB)
    {
        const auto G2 = G * G, GB2 = GB * GB, G02 = G0 * G0;
        const auto pi2 = pi * pi;
        const auto dw2 = dw * dw;
        // (w0² − π²)² is zero only at w0 = π, and maxFrequency keeps w0 below that: 22588 Hz at 48
        // kHz is about 2.957 rad.
        const auto nyquistTerm = (w0 * w0 - pi2) * (w0 * w0 - pi2);

        // F, G00 and F00 are the squared-gain distances that the design divides by. A zero
        // distance makes ratio return 0 instead of an infinity.
        const auto F = std::abs (G2 - GB2);
        const auto G00 = std::abs (G2 - G02);
        const auto F00 = std::abs (GB2 - G02);

        // Gain at the Nyquist frequency, matched to the analogue prototype.
        const auto G1 = std::sqrt (ratio (ratio (F00 * G2 * pi2 * dw2, F) + G02 * nyquistTerm,
                                          ratio (F00 * pi2 * dw2, F) + nyquistTerm));

        const auto G01 = std::abs (G2 - G0 * G1);
        const auto G11 = std::abs (G2 - G1 * G1);
        const auto F01 = std::abs (GB2 - G0 * G1);
        const auto F11 = std::abs (GB2 - G1 * G1);

        const auto tanHalf = std::tan (w0 / 2.0);
        const auto W2 = std::sqrt (ratio (G11, G00)) * tanHalf * tanHalf;
        const auto DW = (1.0 + std::sqrt (ratio (F00, F11)) * W2) * std::tan (dw / 2.0);

        const auto C = F11 * DW * DW - 2.0 * W2 * (F01 - std::sqrt (F00 * F11));
        const auto D = 2.0 * W2 * (G01 - std::sqrt (G00 * G11));

        const auto A = std::sqrt (ratio (C + D, F));
        const auto B = std::sqrt (ratio (G2 * C + GB2 * D, F));

        // Every coefficient below is divided by den, so a0 is 1 and is not stored.
        const auto den = 1.0 + W2 + A;

        b0 = ratio (G1 + G0 * W2 + B, den);
        b1 = ratio (-2.0 * (G1 - G0 * W2), den);
        b2 = ratio (G1 + G0 * W2 - B, den);
        a1 = ratio (-2.0 * (1.0 - G0 * W2), den);
        a2 = ratio (1.0 + G0 * W2 - A, den);
    }

    storeCoefficient (0, b0);
    storeCoefficient (1, b1);
    storeCoefficient (2, b2);
    // The feedback terms are stored negated, so both processing loops add them instead of
    // subtracting.
    storeCoefficient (3, -a1);
    storeCoefficient (4, -a2);
}

double PeakingBiquad::processSample (int channel, double x) noexcept
{
    // A channel beyond the prepared count passes x unchanged; before prepare the state is empty,
    // so every channel does.
    if (! juce::isPositiveAndBelow (channel, (int) state[0].size()))
        return x;

    auto& s1 = state[0][(size_t) channel];
    auto& s2 = state[1][(size_t) channel];

    const auto b0 = coefficients[0].load (std::memory_order_relaxed);
    const auto b1 = coefficients[1].load (std::memory_order_relaxed);
    const auto b2 = coefficients[2].load (std::memory_order_relaxed);
    const auto minusA1 = coefficients[3].load (std::memory_order_relaxed);
    const auto minusA2 = coefficients[4].load (std::memory_order_relaxed);

    // y uses the s1 left by the previous sample, and s1 must be updated before s2 because it still
    // needs the old s2.
    const auto y = b0 * x + s1;
    s1 = b1 * x + s2 + minusA1 * y;
    s2 = b2 * x + minusA2 * y;
    return y;
}

void PeakingBiquad::process (const juce::dsp::ProcessContextReplacing<double>& context) noexcept
{
    auto&& input = context.getInputBlock();
    auto&& output = context.getOutputBlock();

    // Bypass copies the input and leaves the state untouched.
    if (context.isBypassed)
    {
        output.copyFrom (input);
        return;
    }

    // The coefficients are loaded once, so every sample of the block uses the same loaded values.
    const auto b0 = coefficients[0].load (std::memory_order_relaxed);
    const auto b1 = coefficients[1].load (std::memory_order_relaxed);
    const auto b2 = coefficients[2].load (std::memory_order_relaxed);
    const auto minusA1 = coefficients[3].load (std::memory_order_relaxed);
    const auto minusA2 = coefficients[4].load (std::memory_order_relaxed);

    // Only channels that have both state and output are filtered. The context works in place, so
    // the other channels keep their input.
    const auto channels = juce::jmin ((size_t) state[0].size(), output.getNumChannels());
    const auto numSamples = output.getNumSamples();

    for (size_t channel = 0; channel < channels; ++channel)
    {
        auto* samples = output.getChannelPointer (channel);
        // The state is held in locals through the inner loop and written back after it.
        auto s1 = state[0][channel];
        auto s2 = state[1][channel];

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            const auto y = b0 * x + s1;
            s1 = b1 * x + s2 + minusA1 * y;
            s2 = b2 * x + minusA2 * y;
            samples[i] = y;
        }

        state[0][channel] = s1;
        state[1][channel] = s2;
    }

    // This runs over every stored state value, including channels this block did not touch.
    for (auto& memory : state)
        for (auto& value : memory)
            StereoKernels::flushTinyValue (value);
}

//==============================================================================
BiquadFilter::BiquadFilter (int filterType)
    : type (filterType)
{
    // Biquad coefficient storage, created once here and rewritten in place afterwards.
    for (auto& filter : iirFilters)
    {
        // Starts as an identity section: b0 = a0 = 1 and every other term 0.
        filter.coefficients = new juce::dsp::IIR::Coefficients<double> (1.0, 0.0, 0.0, 1.0, 0.0, 0.0);
        filter.reset();
    }

    // The order matches RampIndex: frequency, q, gain, each with channel 0 then channel 1.
    const float initial[numRamps] = { frequency[0], frequency[1], q[0], q[1], gain[0], gain[1] };
    // Ramp length in samples at the default rate: floor(44100 × 0.001) = 44 steps.
    const auto steps = (int) std::floor (sampleRate * rampSeconds);

    for (int i = 0; i < numRamps; ++i)
    {
        ramps[(size_t) i].setCurrentAndTargetValue (initial[i]);
        ramps[(size_t) i].reset (steps);
    }
}

void BiquadFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    maximumBlockSize = (int) spec.maximumBlockSize;
    numChannels = (int) spec.numChannels;

    for (auto& filter : peakingFilters)
        filter.prepare (spec);

    // The audio after a preparation starts afresh: a glide under way ends at
    // its target, and until the first block the settings take effect at once.
    const auto steps = (int) std::floor (sampleRate * rampSeconds);

    for (auto& ramp : ramps)
    {
        const auto target = ramp.getTargetValue();
        // reset(steps) sets the new length before the value is pinned; at 48 kHz steps = 48.
        ramp.reset (steps);
        ramp.setCurrentAndTargetValue (target);
    }

    // Until the first advanceGlides call, the setters jump straight to their values.
    ranSincePrepare = false;

    for (auto& filter : iirFilters)
        filter.prepare (spec);

    // Designs from the ramps' current values, which now equal their targets.
    updateCoefficients();

    for (auto& filter : iirFilters)
        filter.reset();

    // Clears the stereo memory that the kernel block loop works on.
    for (auto& m : memory)
        m = {};
}

void BiquadFilter::setTargets (int rampIndex, float value0, float value1) noexcept
{
    // Channel 1 follows channel 0 when its value is 0 or less, so setQ (2.0f) sets both Q ramps to
    // 2.
    const float values[] = { value0, value1 > 0.0f ? value1 : value0 };

    for (size_t c = 0; c < 2; ++c)
    {
        // rampIndex must be a channel-0 index, because channel 1's ramp is the next one.
        auto& ramp = ramps[(size_t) rampIndex + c];

        // Nothing has been heard yet that a glide would smooth.
        if (ranSincePrepare)
            ramp.setTargetValue (values[c]);
        else
            ramp.setCurrentAndTargetValue (values[c]);
    }
}

void BiquadFilter::setFrequency (float frequency0, float frequency1) noexcept
{
    // Only channel 0 needs this floor, since channel 1 either has a positive value or copies
    // channel 0.
    if (frequency0 <= 0.0f)
        frequency0 = 5.0f;

    setTargets (RampIndex::frequencyRamp0, frequency0, frequency1);
    // Designs at once from the ramps' current values. Before the first block these are already the
    // new values; afterwards the glide has not moved yet.
    updateCoefficients();
}

void BiquadFilter::setQ (float newQ0, float newQ1) noexcept
{
    setTargets (RampIndex::qRamp0, newQ0, newQ1);
    updateCoefficients();
}

void BiquadFilter::setGain (float newGain0, float newGain1) noexcept
{
    setTargets (RampIndex::gainRamp0, newGain0, newGain1);
    updateCoefficients();
}

std::array<double, 5> BiquadFilter::getCoefficients (int channel) const noexcept
{
    // Any channel other than 1 reads channel 0.
    const auto c = channel == 1 ? 1 : 0;

    if (type == 3)
    {
        const auto& p = peakingFilters[(size_t) c];
        // The peaking filter stores a1 and a2 negated, and negating them back gives the same order
        // as the framework's raw coefficients.
        return { p.getCoefficient (0), p.getCoefficient (1), p.getCoefficient (2),
                 -p.getCoefficient (3), -p.getCoefficient (4) };
    }

    const auto* raw = iirFilters[(size_t) c].coefficients->getRawCoefficients();
    return { raw[0], raw[1], raw[2], raw[3], raw[4] };
}

void BiquadFilter::designIir (int channel) noexcept
{
    // Reads the values clamped by updateCoefficients, not the ramps.
    const auto f = (double) frequency[channel];
    const auto Q = (double) q[channel];
    const auto g = (double) gain[channel];
    const auto fs = sampleRate;

    double b0, b1, b2, a0, a1, a2;

    if (type == 0)
    {
        // Low-pass with K = cot(πf/fs), whose gain at 0 Hz is 4n / 4n = 1. At fs 48 kHz, f 1 kHz
        // and Q 0.707, K ≈ 15.26 and b0 = n ≈ 0.0039.
        const auto K = 1.0 / std::tan (pi * f / fs);
        const auto n = 1.0 / (1.0 + K / Q + K * K);
        b0 = n;
        b1 = 2.0 * n;
        b2 = n;
        a0 = 1.0;
        a1 = 2.0 * n * (1.0 - K * K);
        a2 = n * (1.0 - K / Q + K * K);
    }
    else if (type == 1)
    {
        // High-pass with K = tan(πf/fs): b0 + b1 + b2 = 0, so the gain at 0 Hz is 0.
        const auto K = std::tan (pi * f / fs);
        const auto n = 1.0 / (1.0 + K / Q + K * K);
        b0 = n;
        b1 = -2.0 * n;
        b2 = n;
        a0 = 1.0;
        a1 = 2.0 * n * (K * K - 1.0);
        a2 = n * (1.0 - K / Q + K * K);
    }
    else
    {
        // The frequency is floored at 2 Hz and A = √g, with g floored at minimumPeakGain, so the
        // gain at the centre equals g: g = 4 gives A = 2 and a centre gain of 4, about +12 dB.
        const auto w = 2.0 * pi * juce::jmax (f, 2.0) / fs;
        const auto alpha = std::sin (w) / (2.0 * Q);
        const auto A = std::sqrt (juce::jmax (g, minimumPeakGain));
        const auto cosine = std::cos (w);
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cosine;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cosine;
        a2 = 1.0 - alpha / A;
    }

    // Written in place: the storage was sized at construction.
    auto* raw = iirFilters[(size_t) channel].coefficients->getRawCoefficients();
    // A zero a0 gives all-zero coefficients, which silence the channel, instead of a division by
    // zero.
    const auto scale = a0 != 0.0 ? 1.0 / a0 : 0.0;
    raw[0] = b0 * scale;
    raw[1] = b1 * scale;
    raw[2] = b2 * scale;
    // raw[3] and raw[4] keep the sign of a1 and a2, in the framework's order.
    raw[3] = a1 * scale;
    raw[4] = a2 * scale;
}

void BiquadFilter::updateCoefficients() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        // These are the ramps' current values, which lag the targets during a glide.
        frequency[c] = ramps[(size_t) (RampIndex::frequencyRamp0 + c)].getCurrentValue();
        q[c] = ramps[(size_t) (RampIndex::qRamp0 + c)].getCurrentValue();
        gain[c] = ramps[(size_t) (RampIndex::gainRamp0 + c)].getCurrentValue();
    }

    // Keeps every design below the Nyquist frequency.
    const auto limit = (float) (0.476 * sampleRate);

    // At 48 kHz the limit is 0.476 × 48000 = 22848 Hz.
    for (auto& f : frequency)
        if (f >= limit)
            f = limit;

    if (type != 3)
    {
        designIir (0);
        designIir (1);
        return;
    }

    // The peaking design is redone only for a channel whose clamped settings moved.
    for (int c = 0; c < 2; ++c)
    {
        auto& p = peakingFilters[(size_t) c];
        bool changed = false;

        // Clamped again to this peaking filter's own range from prepare, so centreFrequency can
        // differ from frequency[c].
        const auto f = juce::jlimit (p.minFrequency, p.maxFrequency, (double) frequency[c]);

        if (f != p.centreFrequency)
        {
            p.centreFrequency = f;
            changed = true;
        }

        // Q is limited to 1..5 and becomes bandwidth = 1/Q, so Q = 0.707 becomes bandwidth 1 and Q
        // = 2 gives 0.5.
        const auto bandwidth = 1.0 / juce::jlimit (1.0, 5.0, (double) q[c]);

        if (bandwidth != p.bandwidth)
        {
            p.bandwidth = bandwidth;
            changed = true;
        }

        // Gain is limited to 0.01..5 linear, about -40 dB to +14 dB.
        const auto g = juce::jlimit (0.01, 5.0, (double) gain[c]);

        if (g != p.peakGain)
        {
            p.peakGain = g;
            changed = true;
        }

        if (changed)
            p.updateCoefficients();
    }
}

bool BiquadFilter::settingsReachedTargets() const noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        // The comparison is exact: a ramp at rest returns its target, so equality marks a finished
        // glide.
        if (frequency[c] != ramps[(size_t) (RampIndex::frequencyRamp0 + c)].getTargetValue()
            || q[c] != ramps[(size_t) (RampIndex::qRamp0 + c)].getTargetValue()
            || gain[c] != ramps[(size_t) (RampIndex::gainRamp0 + c)].getTargetValue())
            return false;
    }

    return true;
}

void BiquadFilter::advanceGlides() noexcept
{
    // Every setting moves the same number of ramp steps per block, whatever the
    // block size, so a change glides over a fixed number of blocks. At least one
    // step, so settings still arrive at rates below 10 kHz.
    const auto stepsPerBlock = juce::jmax (1, (int) (rampStepFactor * sampleRate));
    // From here on, the setters glide instead of jumping.
    ranSincePrepare = true;

    // A ramp at rest already holds its target: skipping it would change nothing.
    for (auto& ramp : ramps)
        if (ramp.isSmoothing())
            ramp.skip (stepsPerBlock);
}

void BiquadFilter::finishBlock() noexcept
{
    // The glide step taken before the block reaches the coefficients only here, so the
    // coefficients trail the ramps by one block.
    if (! settingsReachedTargets())
        updateCoefficients();
}

bool BiquadFilter::getSection (StereoKernels::BiquadSection& section) noexcept
{
    const auto peakingForm = type == 3;
    section.memory = memory;
    section.peakingForm = peakingForm;

    // An unprepared peaking filter passes the signal.
    if (peakingForm && peakingFilters[0].state[0].empty())
        return false;

    // The peaking form takes a1 and a2 negated.
    const auto feedbackSign = peakingForm ? -1.0 : 1.0;
    auto& k = section.coefficients;

    for (int c = 0; c < 2; ++c)
    {
        const auto coefficients = getCoefficients (c);
        k.b0[c] = coefficients[0];
        k.b1[c] = coefficients[1];
        k.b2[c] = coefficients[2];
        // For type 3 this negates getCoefficients' a1 and a2 again, which restores the stored -a1
        // and -a2 that the peaking form takes.
        k.a1[c] = feedbackSign * coefficients[3];
        k.a2[c] = feedbackSign * coefficients[4];
    }

    return true;
}

void BiquadFilter::processWithFramework (juce::AudioBuffer<double>& buffer) noexcept
{
    // Only channels 0 and 1 are filtered, and an empty buffer returns before any block is built.
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (channels < 1 || buffer.getNumSamples() < 1)
        return;

    juce::dsp::AudioBlock<double> block (buffer);

    for (int c = 0; c < channels; ++c)
    {
        auto channelBlock = block.getSingleChannelBlock ((size_t) c);
        // Each channel runs through its own filter object as a one-channel block, so it uses
        // channel 0 of that object's state.
        juce::dsp::ProcessContextReplacing<double> context (channelBlock);

        if (type == 3)
            peakingFilters[(size_t) c].process (context);
        else
            iirFilters[(size_t) c].process (context);
    }
}

void BiquadFilter::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // Runs as a cascade of one, so a single filter takes the same glide and design steps as a
    // filter in a chain.
    auto* self = this;
    processCascade (&self, 1, buffer);
}

void BiquadFilter::processCascade (BiquadFilter* const* filters, int count, juce::AudioBuffer<double>& buffer) noexcept
{
    // count must not exceed maximumCascade, because sections has only that many slots.
    jassert (count <= maximumCascade);

    // On the reference path each filter advances, filters and redesigns in turn.
    if (StereoKernels::currentPath() == StereoKernels::Path::framework)
    {
        for (int i = 0; i < count; ++i)
        {
            filters[i]->advanceGlides();
            filters[i]->processWithFramework (buffer);
            filters[i]->finishBlock();
        }

        return;
    }

    // Each filter's glide and design touch only that filter, so all glides can
    // move first and all designs follow the block, with the same results as
    // running the filters one after the other.
    StereoKernels::BiquadSection sections[maximumCascade];
    int active = 0;

    for (int i = 0; i < count; ++i)
    {
        filters[i]->advanceGlides();

        // A filter whose getSection returns false (an unprepared type 3) is left out, so the
        // signal passes it unchanged.
        if (filters[i]->getSection (sections[active]))
            ++active;
    }

    const auto channels = juce::jmin (2, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();

    // For a mono buffer the channel-1 pointer is null.
    if (channels > 0 && numSamples > 0 && active > 0)
        StereoKernels::biquadCascade (buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr,
                                      numSamples, sections, active);

    // Every filter gets its post-block design, whether or not it took part in the kernel pass.
    for (int i = 0; i < count; ++i)
        filters[i]->finishBlock();
}

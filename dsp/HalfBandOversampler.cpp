/*
 * Oversamples by chaining two-times stages, each with an up and a down half-band filter from the
 * framework's equiripple design. processSamplesUp runs the input through the stages in turn, each
 * stage's output feeding the next, and returns the last stage's buffer. processSamplesDown works
 * back from the last stage, each stage decimating its own buffer into the buffer of the stage
 * before it, and the first stage writes into the caller's block. Channels travel in pairs,
 * interleaved two per frame in per-pair histories, and StereoKernels::halfBandSums supplies both
 * lanes' outer-tap sums. Until initProcessing runs, processing returns an empty block or does
 * nothing.
 */
#include "HalfBandOversampler.h"
#include "StereoKernels.h"

#include <algorithm>
#include <cstring>

namespace
{
    // One phase of a half-band filter: a symmetric FIR of odd length N = 2 span + 1
    // whose every other tap is 0 except the centre one. The non-zero outer taps
    // are kept in order (taps[m] is tap 2 m), the centre tap apart.
    struct HalfBandPhase
    {
        // A design of length 7 gives span 3, the centre raw[3] and taps raw[0] and raw[2], so
        // there are (span + 1) / 2 outer taps; raw[1] and raw[5] are not kept.
        explicit HalfBandPhase (const juce::dsp::FIR::Coefficients<double>& design)
        {
            const auto length = (int) design.getFilterOrder() + 1;
            const auto* raw = design.getRawCoefficients();

            // The design has a length of 4 k + 3: an odd span, so the centre
            // tap sits on the phase that the outer taps leave out.
            jassert (length % 4 == 3);

            span = length / 2;
            centre = raw[span];

            for (int k = 0; k < span; k += 2)
                taps.push_back (raw[k]);
        }

        int span = 0;
        double centre = 0.0;
        std::vector<double> taps;
    };
}

//==============================================================================
struct HalfBandOversampler::Stage
{
    // Both filters are designed once here, and the later calls reuse them.
    Stage (int channels, float transitionUp, float stopbandUp, float transitionDown, float stopbandDown)
        : up (*juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod (transitionUp, stopbandUp)),
          down (*juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod (transitionDown, stopbandDown)),
          numChannels (channels)
    {
    }

    // The stage's buffer holds twice maximumInput frames, the doubled output of a full block.
    void initProcessing (int maximumInput, int channels)
    {
        numChannels = channels;
        maximumFrames = maximumInput;
        buffer.setSize (numChannels, maximumInput * 2, false, false, true);

        // A pair for every two channels, rounding up: three channels make two pairs, the second
        // with one lane.
        const auto pairs = (size_t) (numChannels + 1) / 2;
        const auto delay = (down.span + 1) / 2;

        // Each history holds two lanes of span frames carried over plus a full block of new ones;
        // the delay line does the same with delay frames.
        upHistory.assign (pairs, std::vector<double> ((size_t) (2 * (up.span + maximumInput)), 0.0));
        downHistory.assign (pairs, std::vector<double> ((size_t) (2 * (down.span + maximumInput)), 0.0));
        downDelay.assign (pairs, std::vector<double> ((size_t) (2 * (delay + maximumInput)), 0.0));
        sums.assign ((size_t) (2 * maximumInput), 0.0);
        reset();
    }

    // Only the frames carried over from one block to the next are ever read
    // before a block writes them: clearing those forgets every earlier block.
    void reset() noexcept
    {
        // frames counts interleaved frames, so twice as many values are cleared.
        const auto clearFront = [] (std::vector<std::vector<double>>& histories, int frames)
        {
            for (auto& history : histories)
                std::fill (history.begin(), history.begin() + 2 * frames, 0.0);
        };

        clearFront (upHistory, up.span);
        clearFront (downHistory, down.span);
        clearFront (downDelay, (down.span + 1) / 2);
    }

    // The stage's own delay, at its input rate: half of each filter's order.
    double latencyInSamples() const noexcept
    {
        // The sum of the two spans: spans of 3 and 5 give 8.
        return (double) (2 * up.span + 2 * down.span) * 0.5;
    }

    juce::dsp::AudioBlock<double> processedSamples (size_t numSamples) noexcept
    {
        return juce::dsp::AudioBlock<double> (buffer).getSubBlock (0, numSamples);
    }

    // The input doubled, zero-stuffed and low-passed: output frame 2 i is the
    // outer taps' sum, frame 2 i + 1 the centre tap on a delayed input.
    void processUp (const juce::dsp::AudioBlock<const double>& input) noexcept
    {
        // Frames beyond the prepared maximum are left out.
        const auto n = juce::jmin ((int) input.getNumSamples(), maximumFrames);
        const auto channels = juce::jmin ((int) input.getNumChannels(), numChannels);
        const auto span = up.span;
        // The centre tap's delay in input frames: a span of 3 gives 2.
        const auto centreOffset = (span + 1) / 2;

        for (int pair = 0; 2 * pair < channels; ++pair)
        {
            const auto c0 = 2 * pair;
            const bool second = c0 + 1 < channels;
            auto* history = upHistory[(size_t) pair].data();
            // New frames go after the span frames carried over from the previous block.
            auto* fresh = history + 2 * span;

            const auto* x0 = input.getChannelPointer ((size_t) c0);
            const auto* x1 = second ? input.getChannelPointer ((size_t) c0 + 1) : nullptr;

            for (int i = 0; i < n; ++i)
            {
                // Stuffing a zero between samples halves the level, and the factor of 2 restores
                // it.
                fresh[2 * i] = 2 * x0[i];
                // A missing second lane is filled with zeros, so the kernel can still run the pair
                // as two lanes.
                fresh[2 * i + 1] = second ? 2 * x1[i] : 0.0;
            }

            StereoKernels::halfBandSums (history, span, up.taps.data(), (int) up.taps.size(), sums.data(), n);

            for (int lane = 0; lane < (second ? 2 : 1); ++lane)
            {
                auto* out = buffer.getWritePointer (c0 + lane);

                for (int i = 0; i < n; ++i)
                {
                    out[2 * i] = sums[(size_t) (2 * i + lane)];
                    // Only the centre tap meets a non-zero input on this phase, so the odd frame
                    // is that tap on the input delayed by centreOffset frames.
                    out[2 * i + 1] = history[2 * (i + centreOffset) + lane] * up.centre;
                }
            }

            // The last span frames become the carried-over front of the next block.
            std::memmove (history, history + 2 * n, sizeof (double) * (size_t) (2 * span));
        }
    }

    // The oversampled signal in this stage's buffer filtered and decimated into output.
    void processDown (juce::dsp::AudioBlock<double>& output) noexcept
    {
        // n counts output frames, each taken from two frames of the stage's buffer.
        const auto n = juce::jmin ((int) output.getNumSamples(), maximumFrames);
        const auto channels = juce::jmin ((int) output.getNumChannels(), numChannels);
        const auto span = down.span;
        const auto delay = (span + 1) / 2;

        for (int pair = 0; 2 * pair < channels; ++pair)
        {
            const auto c0 = 2 * pair;
            const bool second = c0 + 1 < channels;
            auto* history = downHistory[(size_t) pair].data();
            auto* delayed = downDelay[(size_t) pair].data();

            for (int lane = 0; lane < 2; ++lane)
            {
                const auto* in = lane == 0 || second ? buffer.getReadPointer (c0 + lane) : nullptr;

                for (int i = 0; i < n; ++i)
                {
                    // Even frames go to the outer taps' history, and odd frames to the delay line
                    // for the centre tap.
                    history[2 * (span + i) + lane] = in != nullptr ? in[2 * i] : 0.0;
                    delayed[2 * (delay + i) + lane] = in != nullptr ? in[2 * i + 1] : 0.0;
                }
            }

            StereoKernels::halfBandSums (history, span, down.taps.data(), (int) down.taps.size(), sums.data(), n);

            for (int lane = 0; lane < (second ? 2 : 1); ++lane)
            {
                auto* out = output.getChannelPointer ((size_t) (c0 + lane));

                for (int i = 0; i < n; ++i)
                    out[i] = sums[(size_t) (2 * i + lane)] + delayed[2 * i + lane] * down.centre;
            }

            std::memmove (history, history + 2 * n, sizeof (double) * (size_t) (2 * span));
            // The delay line keeps its last delay frames for the next block, as the history keeps
            // span.
            std::memmove (delayed, delayed + 2 * n, sizeof (double) * (size_t) (2 * delay));
        }
    }

    HalfBandPhase up, down;
    int numChannels;
    int maximumFrames = 0;
    juce::AudioBuffer<double> buffer;
    std::vector<std::vector<double>> upHistory, downHistory, downDelay;
    std::vector<double> sums;
};

//==============================================================================
HalfBandOversampler::HalfBandOversampler (size_t numberOfChannels, size_t factorExponent)
    : numChannels (numberOfChannels)
{
    // The framework's maximum-quality settings for each stage.
    for (size_t n = 0; n < factorExponent; ++n)
    {
        // The first stage gets half the transition width of the later ones: 0.05 up and 0.06 down.
        const auto transitionUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const auto transitionDown = 0.12f * (n == 0 ? 0.5f : 1.0f);

        // Stopband levels start at -90 dB up and -75 dB down, and each later stage's are 10 dB
        // higher.
        stages.push_back (std::make_unique<Stage> ((int) numberOfChannels,
                                                   transitionUp, -90.0f + 10.0f * (float) n,
                                                   transitionDown, -75.0f + 10.0f * (float) n));

        // The filters of stage n run at 2^(n + 1) times the host rate, so its
        // delay is that many times shorter in samples at the host rate.
        factor *= 2;
        // With two stages, their latencies count a half and then a quarter at the host rate.
        latency += stages.back()->latencyInSamples() / (double) factor;
    }
}

HalfBandOversampler::~HalfBandOversampler() = default;

void HalfBandOversampler::initProcessing (size_t maximumNumberOfSamplesBeforeOversampling)
{
    // At least one channel is prepared, even when numChannels is 0.
    const auto channels = (int) juce::jmax ((size_t) 1, numChannels);
    auto frames = (int) maximumNumberOfSamplesBeforeOversampling;

    passThrough.setSize (channels, frames, false, false, true);

    for (auto& stage : stages)
    {
        stage->initProcessing (frames, channels);
        // Each stage's input is the previous one's output, so its frame count doubles: 512 host
        // samples give stage buffers of 1024, 2048 and 4096 frames.
        frames *= 2;
    }

    ready = true;
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage->reset();
}

juce::dsp::AudioBlock<double> HalfBandOversampler::passThroughUp (const juce::dsp::AudioBlock<const double>& inputBlock) noexcept
{
    // The copy is clipped to the channels and samples prepared.
    const auto n = juce::jmin ((int) inputBlock.getNumSamples(), passThrough.getNumSamples());
    const auto channels = juce::jmin ((int) inputBlock.getNumChannels(), passThrough.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
        passThrough.copyFrom (channel, 0, inputBlock.getChannelPointer ((size_t) channel), n);

    return juce::dsp::AudioBlock<double> (passThrough).getSubBlock (0, (size_t) n);
}

juce::dsp::AudioBlock<double> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const double>& inputBlock) noexcept
{
    if (! ready)
        return {};

    if (stages.empty())
        return passThroughUp (inputBlock);

    auto numSamples = inputBlock.getNumSamples();
    stages.front()->processUp (inputBlock);
    // The stage's buffer holds twice the input frames, and that becomes the next stage's input.
    auto block = stages.front()->processedSamples (numSamples * 2);

    for (size_t i = 1; i < stages.size(); ++i)
    {
        numSamples *= 2;
        stages[i]->processUp (block);
        block = stages[i]->processedSamples (numSamples * 2);
    }

    return block;
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<double>& outputBlock) noexcept
{
    if (! ready)
        return;

    if (stages.empty())
    {
        outputBlock.copyFrom (juce::dsp::AudioBlock<double> (passThrough).getSubBlock (0, outputBlock.getNumSamples()));
        return;
    }

    // The input frame count of the last stage's output, the size its decimation has to write: 64
    // output samples with three stages give 256, then 128, then 64.
    auto numSamples = outputBlock.getNumSamples() << (stages.size() - 1);

    for (auto n = stages.size() - 1; n > 0; --n)
    {
        auto block = stages[n - 1]->processedSamples (numSamples);
        // Stage n decimates its own buffer into the buffer of stage n - 1, which the next round
        // decimates in turn.
        stages[n]->processDown (block);
        numSamples /= 2;
    }

    stages.front()->processDown (outputBlock);
}

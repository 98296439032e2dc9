// The filters per stereo block of 512 samples; items are sample frames, so the
// reported rate gives the cost per sample.
#include <benchmark/benchmark.h>

#include "dsp/API5500.h"
#include "dsp/BiquadFilter.h"
#include "dsp/EqBand.h"
#include "dsp/HalfBandOversampler.h"

namespace
{
    constexpr double rate = 48000.0;

    // Fills both channels with noise in [-0.5, 0.5) from a fixed seed of 3, so every benchmark and
    // every run gets the same samples.
    juce::AudioBuffer<double> noiseBlock (int samples)
    {
        juce::Random random (3);
        juce::AudioBuffer<double> buffer (2, samples);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, random.nextDouble() - 0.5);

        return buffer;
    }
}

// Steady settings (state.range (1) = 0) or a glide restarted every 12 blocks (1).
static void biquadBlock (benchmark::State& state)
{
    const auto type = (int) state.range (0);
    const bool gliding = state.range (1) != 0;
    const int samples = 512;

    BiquadFilter filter (type);
    filter.prepare ({ rate, (juce::uint32) samples, 2 });
    // Type 0 is set to 18 kHz and every other type to 1200 Hz before timing.
    filter.setFrequency (type == 0 ? 18000.0f : 1200.0f);
    filter.setQ (1.3f);
    filter.setGain (2.0f);

    const auto input = noiseBlock (samples);
    juce::AudioBuffer<double> buffer (2, samples);
    int block = 0;

    for (auto _ : state)
    {
        // The post-increment makes the first block start a glide: block 0 passes the test, block
        // becomes 1 and 1 % 24 < 12 gives 900 Hz; at block 12 it becomes 13, giving 1500 Hz; at
        // block 24 it becomes 25, and 25 % 24 = 1 gives 900 again.
        if (gliding && block++ % 12 == 0)
            filter.setFrequency (block % 24 < 12 ? 900.0f : 1500.0f);

        // A fresh copy of the same noise each block keeps the filter from working on its own
        // output; the copy is inside the timed loop.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, samples);

        filter.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * samples);
}
BENCHMARK (biquadBlock)->ArgNames ({ "type", "glide" })->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } });

static void peakingBiquadSample (benchmark::State& state)
{
    PeakingBiquad filter;
    filter.prepare ({ rate, 1, 1 });
    filter.centreFrequency = 8000.0;
    filter.bandwidth = 0.5;
    filter.peakGain = 2.0;
    filter.updateCoefficients();

    double x = 0.25;

    for (auto _ : state)
    {
        // Feeding each output back into the next input makes every call depend on the one before,
        // so the calls cannot be folded away or run ahead.
        x = filter.processSample (0, x) * 0.5 + 0.1;
        benchmark::DoNotOptimize (x);
    }

    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (peakingBiquadSample);

static void peakingBiquadDesign (benchmark::State& state)
{
    PeakingBiquad filter;
    filter.prepare ({ rate, 1, 1 });
    filter.bandwidth = 0.5;
    filter.peakGain = 2.0;
    double f = 1000.0;

    for (auto _ : state)
    {
        // The centre frequency grows by 1% per pass from 1000 Hz (1010, 1020.1, ...) and returns
        // to 1000 Hz once it has reached 15000, about every 273 passes; no items are set, so the
        // figure is time per design.
        filter.centreFrequency = (f = f < 15000.0 ? f * 1.01 : 1000.0);
        filter.updateCoefficients();
        benchmark::DoNotOptimize (filter.coefficients[0]);
    }
}
BENCHMARK (peakingBiquadDesign);

// A Punchx2 cut runs all three filters of the band.
static void eqBandBlock (benchmark::State& state)
{
    const int samples = 512;
    double nowMs = 1000.0;

    EqBand band ((int) state.range (0), "bench");
    band.prepare ({ rate, (juce::uint32) samples, 2 });
    band.bandType = EqBand::punchx2;
    band.frequency = 3000.0f;
    band.gainDb = -6.0f;
    band.updateFilters();

    const auto input = noiseBlock (samples);
    juce::AudioBuffer<double> buffer (2, samples);

    for (auto _ : state)
    {
        // The clock advances 11 ms per block, close to the 10.67 ms that 512 samples last at 48
        // kHz.
        nowMs += 11.0;

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, samples);

        band.process (buffer, nowMs);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * samples);
}
BENCHMARK (eqBandBlock)->ArgName ("filterType")->Arg (2)->Arg (3);

static void stateVariableSectionBlock (benchmark::State& state)
{
    const int samples = 512;

    API5500<double> section ("bench");
    section.prepare ({ rate, (juce::uint32) samples, 2 });
    section.mode = (int) state.range (0);
    section.useRamp = true;
    section.setFrequency (250.0);
    section.setQ (0.7);
    section.driftPercent = 1.0;
    section.setGain (0.5);

    const auto input = noiseBlock (samples);
    juce::AudioBuffer<double> buffer (2, samples);
    int block = 0;

    for (auto _ : state)
    {
        // The section's timer callback is called by hand on blocks 0, 50, 100 and so on, so what
        // it changes happens during the run without a running timer.
        if (block++ % 50 == 0)
            section.timerCallback (section.timerId);

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, samples);

        section.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * samples);
}
BENCHMARK (stateVariableSectionBlock)->ArgName ("mode")->DenseRange (0, 5);

// Up and back down through the oversampler, two channels of 512 samples.
static void oversamplerRoundTrip (benchmark::State& state)
{
    const int samples = 512;

    HalfBandOversampler oversampler (2, (size_t) state.range (0));
    oversampler.initProcessing ((size_t) samples);

    const auto input = noiseBlock (samples);
    juce::AudioBuffer<double> buffer (2, samples);

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, 0, samples);

        juce::dsp::AudioBlock<double> block (buffer);
        oversampler.processSamplesUp (block);
        // The down pass writes back into the same block, so the buffer ends up holding the round
        // trip's output.
        oversampler.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * samples);
}
BENCHMARK (oversamplerRoundTrip)->ArgName ("stages")->DenseRange (1, 2);

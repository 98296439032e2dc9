// The waveshaping curves per call and per block, and the saturation stages, on
// stereo blocks of 512 samples.
#include <benchmark/benchmark.h>

#include "dsp/SaturationStages.h"

#include <functional>

namespace
{
    constexpr int blockSize = 512;
    // Every unit and stage here is prepared with this one spec: 48 kHz, 512-sample blocks, two
    // channels.
    const juce::dsp::ProcessSpec benchSpec { 48000.0, (juce::uint32) blockSize, 2 };

    // Noise in [-0.8, 0.8) on both channels from a fixed seed of 1, identical for every benchmark.
    juce::AudioBuffer<double> benchSignal()
    {
        juce::AudioBuffer<double> buffer (2, blockSize);
        juce::Random random (1);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.8 * (2.0 * random.nextDouble() - 1.0));

        return buffer;
    }

    // A stage run on a fresh copy of the same block each time; the copy is
    // part of the figure, as it is in the chain.
    template <typename Stage>
    void runStage (benchmark::State& state, Stage& stage)
    {
        const auto input = benchSignal();
        juce::AudioBuffer<double> buffer (2, blockSize);

        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            stage.process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            // ClobberMemory keeps the stage's writes to the buffer from being dropped as unused
            // between passes.
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    // The unit is given the context's address; both callers declare the context before the unit,
    // so the context outlives it.
    std::unique_ptr<P_939> benchUnit (DspContext& context, int shaper, float amount)
    {
        auto unit = P_939::create (&context);
        unit->prepare (benchSpec);
        unit->setShaper (shaper);
        unit->setCutoff (20.0f);
        unit->setAmount (amount);
        return unit;
    }

    // One channel, one call per sample.
    void curve (benchmark::State& state, int shaper, float amount)
    {
        DspContext context;
        auto unit = benchUnit (context, shaper, amount);

        const auto input = benchSignal();
        // Copying the input here only sizes the buffer; each pass overwrites it with makeCopyOf
        // before processing.
        auto buffer = input;

        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            auto* samples = buffer.getWritePointer (0);

            // Only channel 0 is processed, one call per sample with a channel argument of 0, so
            // the second channel's copy is timed but never shaped.
            for (int i = 0; i < blockSize; ++i)
                unit->callProcess (samples + i, 0);

            benchmark::DoNotOptimize (samples);
            benchmark::ClobberMemory();
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    // The given number of channels, one call per block.
    void curveBlock (benchmark::State& state, int shaper, float amount, int channels)
    {
        DspContext context;
        auto unit = benchUnit (context, shaper, amount);

        const auto input = benchSignal();
        auto buffer = input;

        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            // With channels set to 1 only the first channel is processed, though both are copied
            // each pass.
            unit->processBlock (buffer.getArrayOfWritePointers(), channels, blockSize);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
        }

        // Items count samples of every processed channel: 512 per pass in mono, 1024 in stereo.
        state.SetItemsProcessed (state.iterations() * blockSize * channels);
    }
}

// Items are samples of one channel.
static void cubicCurveSample (benchmark::State& state)     { curve (state, 0, 0.5f); }
static void sineCurveSample (benchmark::State& state)      { curve (state, 1, 0.5f); }
// Shaper 0 with an amount of 0; set against cubicCurveSample, it shows what a zero amount changes
// in the cost of a call.
static void bypassedUnitSample (benchmark::State& state)   { curve (state, 0, 0.0f); }
BENCHMARK (cubicCurveSample);
BENCHMARK (sineCurveSample);
BENCHMARK (bypassedUnitSample);

// Items are samples of one channel.
static void cubicCurveBlock (benchmark::State& state)         { curveBlock (state, 0, 0.5f, 1); }
static void sineCurveBlock (benchmark::State& state)          { curveBlock (state, 1, 0.5f, 1); }
static void sineCurveStereoBlock (benchmark::State& state)    { curveBlock (state, 1, 0.5f, 2); }
BENCHMARK (cubicCurveBlock);
BENCHMARK (sineCurveBlock);
BENCHMARK (sineCurveStereoBlock);

// Items are stereo sample frames.
static void hammerStageSample (benchmark::State& state)
{
    // Each stage is given the context's address; the context is declared first, so it outlives the
    // stage.
    DspContext context;
    HammerStage stage (&context);
    stage.prepare (benchSpec);
    stage.setDrive (0.5f, 0.023f, 0.023f);
    // The stage is prepared and set before runStage, which times only the copy and the process
    // call.
    runStage (state, stage);
}
BENCHMARK (hammerStageSample);

static void saturatorPairSample (benchmark::State& state)
{
    DspContext context;
    SaturatorPair stage (&context);
    stage.prepare (benchSpec);
    stage.setAmounts (0.023f, 0.023f);
    runStage (state, stage);
}
BENCHMARK (saturatorPairSample);

static void drivePairSample (benchmark::State& state)
{
    DspContext context;
    DrivePair stage (&context);
    // This stage's prepare takes a second value besides the spec, as those of InputStage and
    // ParallelSaturationStage do.
    stage.prepare (benchSpec, -100.0f);
    stage.setMode (true);
    stage.setDrive (-20.0f);
    runStage (state, stage);
}
BENCHMARK (drivePairSample);

static void splitPairSample (benchmark::State& state)
{
    DspContext context;
    SplitPair stage (&context);
    stage.prepare (benchSpec);
    stage.setAmount (1.5f);
    runStage (state, stage);
}
BENCHMARK (splitPairSample);

static void inputStageSample (benchmark::State& state)
{
    DspContext context;
    InputStage stage (&context);
    stage.prepare (benchSpec, -100.0f);
    stage.setParameter (0, 20.0f);
    stage.setParameter (2, 0.03f);
    stage.setCutoff (25.0f);
    runStage (state, stage);
}
BENCHMARK (inputStageSample);

static void parallelStageSample (benchmark::State& state)
{
    DspContext context;
    ParallelSaturationStage stage (&context);
    stage.prepare (benchSpec, -100.0f);
    // Parameters are addressed by index; all settings are made after prepare, as in the other
    // stages.
    stage.setParameter (0, 0.0f);
    stage.setParameter (1, 0.6f);
    stage.setParameter (2, 0.0f);
    stage.setCutoff (25.0f);
    runStage (state, stage);
}
BENCHMARK (parallelStageSample);

// The small building blocks of the chain, per stereo block.
#include <benchmark/benchmark.h>

#include "dsp/GainRamp.h"
#include "dsp/SmoothedDelayLine.h"

static void gainRampBlock (benchmark::State& state)
{
    GainRamp ramp;
    juce::AudioBuffer<double> buffer (2, (int) state.range (0));
    buffer.clear();
    buffer.setSample (0, 0, 1.0);
    double target = 0.5;

    for (auto _ : state)
    {
        // The target alternates every block: starting from 0.5, the first pass sets 1.0, the next
        // 0.5, then 1.0 again, so each block has a new target to ramp toward.
        ramp.setTarget (target = 1.5 - target);
        ramp.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (gainRampBlock)->Arg (512);

static void delayLineBlock (benchmark::State& state)
{
    // The line is prepared for 48 kHz, 512-sample blocks and two channels, and its delay is set
    // once before timing; the buffer starts cleared.
    SmoothedDelayLine delay (500);
    delay.prepare ({ 48000.0, 512, 2 });
    delay.setDelay (59.0, -1);
    juce::AudioBuffer<double> buffer (2, (int) state.range (0));
    buffer.clear();

    for (auto _ : state)
    {
        delay.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (delayLineBlock)->Arg (512);

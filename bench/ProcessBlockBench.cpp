// The whole plug-in per block, as a host runs it: time per stereo frame (the
// mean, and the median block's, which other work on a shared machine disturbs
// less), how many times faster than real time one core runs it, and the
// 99th-percentile block time.
//
//   velmora_bench --benchmark_filter=processBlock
//
// config: 0 defaults, 1 every section on at the host rate, 2 every section on
// with oversampling, 3 bypass.
#include <benchmark/benchmark.h>

#include "ChainSettings.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
    void configure (PluginProcessor& processor, int config)
    {
        if (config == 1 || config == 2)
            ChainSettings::everySectionOn (processor, config == 2);
        else if (config == 3)
            ChainSettings::set (processor, "kv_q735_bypass_btn", 1);
    }
}

static void processBlock (benchmark::State& state)
{
    const auto config = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);

    PluginProcessor processor;
    configure (processor, config);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    juce::MidiBuffer midi;

    for (int i = 0; i < 50; ++i)
    {
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
    }

    std::vector<double> blockSeconds;
    blockSeconds.reserve (1 << 16);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);

        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        state.SetIterationTime (seconds);

        if (blockSeconds.size() < blockSeconds.capacity())
            blockSeconds.push_back (seconds);
    }

    std::sort (blockSeconds.begin(), blockSeconds.end());
    double total = 0.0;

    for (auto s : blockSeconds)
        total += s;

    const auto frames = (double) blockSeconds.size() * blockSize;
    const auto p99 = blockSeconds.empty() ? 0.0 : blockSeconds[(size_t) (0.99 * (double) (blockSeconds.size() - 1))];

    const auto median = blockSeconds.empty() ? 0.0 : blockSeconds[blockSeconds.size() / 2];

    state.counters["ns_per_frame"] = 1.0e9 * total / frames;
    state.counters["median_ns_per_frame"] = 1.0e9 * median / blockSize;
    state.counters["realtime_x"] = (frames / rate) / total;
    state.counters["p99_block_us"] = 1.0e6 * p99;
    state.counters["block_budget_us"] = 1.0e6 * blockSize / rate;
}

BENCHMARK (processBlock)
    ->ArgNames ({ "config", "rate", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 44100, 48000, 96000 }, { 32, 512, 2048 } })
    ->UseManualTime()
    ->MinTime (0.2)
    ->Unit (benchmark::kMicrosecond);

/*
 * Supplies the shared random generator and a switchable millisecond clock. Each draw advances a
 * global 64-bit state with one atomic add and mixes the result. nextRandomInt scales that number
 * to a range, and randomPercentOf turns it into a fraction. driftMillisecondCounter returns either
 * the system counter or a manual value, chosen by a flag that the DriftSource functions set.
 */
#include "DriftSource.h"

#include <atomic>

namespace
{
    // splitmix64: each draw advances the shared state by a constant with one
    // atomic add and mixes the result, so concurrent draws never race.
    std::atomic<juce::uint64> generatorState { (juce::uint64) juce::Time::getHighResolutionTicks()
                                               ^ 0x5deece66dull };

    std::atomic<bool> manualClockActive { false };
    std::atomic<juce::uint32> manualClockNow { 0 };

    juce::uint64 nextRandom64()
    {
        auto z = generatorState.fetch_add (0x9e3779b97f4a7c15ull, std::memory_order_relaxed)
                 + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
}

int nextRandomInt (int bound)
{
    jassert (bound > 0);
    auto high = nextRandom64() >> 32;
    // Multiplies the top 32 bits by bound and keeps the top 32 bits of the product: with bound
    // 10000, a high half of 2³¹ gives 5000.
    return (int) ((high * (juce::uint64) bound) >> 32);
}

double randomPercentOf (double x)
{
    auto n = nextRandomInt (10000);
    // Example: n = 2500 and x = 40 give 2500 / 10000 / 100 × 40 = 0.1.
    return ((double) n / 10000.0 / 100.0) * x;
}

juce::uint32 driftMillisecondCounter()
{
    if (manualClockActive.load (std::memory_order_acquire))
        return manualClockNow.load (std::memory_order_acquire);

    return juce::Time::getMillisecondCounter();
}

namespace DriftSource
{
    void seed (juce::uint64 newSeed)                { generatorState.store (newSeed); }
    void setManualClock (juce::uint32 nowMs)        { manualClockNow.store (nowMs); }
    void advanceManualClock (juce::uint32 ms)       { manualClockNow.fetch_add (ms); }
    void useSystemClock()                           { manualClockActive.store (false); }

    void useManualClock (juce::uint32 startMs)
    {
        manualClockNow.store (startMs);
        // The time is stored before the flag, so a reader that sees the flag set also sees startMs
        // or a later time.
        manualClockActive.store (true);
    }
}

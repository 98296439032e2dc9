// The one source of randomness and time for everything that drifts.
//
// randomPercentOf(x) draws a value in [0, x/100) on a grid of 1/10000 of x.
// The generator is a lock-free counter-based one, so the audio thread and the
// message thread can draw at the same time without a data race; the clock is
// the framework's millisecond counter. Tests can seed the generator and replace
// the clock with a manual one, which makes every drift reproducible.
#pragma once

#include <juce_core/juce_core.h>

double randomPercentOf (double x);

// A whole number in [0, bound) from the same generator (bound > 0).
int nextRandomInt (int bound);

// The millisecond counter used for drift schedules.
juce::uint32 driftMillisecondCounter();

namespace DriftSource
{
    void seed (juce::uint64 seed);

    // Replaces the clock with a manual one that starts at the given time.
    void useManualClock (juce::uint32 startMs);
    void advanceManualClock (juce::uint32 ms);
    void setManualClock (juce::uint32 nowMs);
    void useSystemClock();
}

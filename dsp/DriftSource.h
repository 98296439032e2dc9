// The one source of randomness for everything that drifts, and the wall clock
// of the message thread's schedules.
//
// randomPercentOf(x) draws a value in [0, x/100) on a grid of 1/10000 of x.
// The generator is a lock-free counter-based one, so the audio thread and the
// message thread can draw at the same time without a data race. The clock is
// the framework's millisecond counter; schedules on the audio thread do not
// use it, they count the processed audio instead. Tests can seed the generator
// and replace the clock with a manual one.
#pragma once

#include <juce_core/juce_core.h>

double randomPercentOf (double x);

// A whole number in [0, bound) from the same generator (bound > 0).
int nextRandomInt (int bound);

// The millisecond counter used by schedules on the message thread.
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

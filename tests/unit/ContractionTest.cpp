// Every file of the project is built without floating-point contraction: a
// multiply followed by an add rounds twice even where the processor could fuse
// them into one instruction, so the two-channel loops, the one-channel loops
// and the framework's filters they are compared with round alike on any
// machine. Here a function that may use fused multiply-adds shows it.
#include <gtest/gtest.h>

#include <cmath>

#if defined (__x86_64__) || defined (__i386__)
 #define VELMORA_FUSED_TARGET __attribute__ ((target ("fma"), noinline))
#else
 #define VELMORA_FUSED_TARGET __attribute__ ((noinline))
#endif

namespace
{
    VELMORA_FUSED_TARGET double multiplyThenAdd (double a, double b, double c)
    {
        return a * b + c;
    }

    bool canFuse()
    {
       #if defined (__x86_64__) || defined (__i386__)
        return __builtin_cpu_supports ("fma");
       #else
        return true;
       #endif
    }
}

TEST (BuildSettings, AMultiplyAndAnAddAreNeverFused)
{
    if (! canFuse())
        GTEST_SKIP() << "this processor has no fused multiply-add";

    // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60: the rounded product loses the last
    // term, which a fused multiply-add would keep.
    volatile double a = 1.0 + std::ldexp (1.0, -30);
    volatile double c = -(1.0 + std::ldexp (1.0, -29));

    EXPECT_EQ (multiplyThenAdd (a, a, c), 0.0);
}

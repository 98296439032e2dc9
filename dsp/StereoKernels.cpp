/*
 * Runs the module's recursive filters and its half-band sums on two channels at once, in lanes 0
 * and 1 of a pair type. That type is either two plain doubles or one SSE2 register, chosen from
 * the path set with setPath. The filter kernels load their memories into local pairs, loop over
 * the block and store the memories back. Both pair types do the same double operations in the same
 * order on each lane. Where a call has no second channel, lane 1 runs on a dummy sample whose
 * result and memory are discarded; stateVariablePair needs both channels.
 */
#include "StereoKernels.h"

#if defined (__SSE2__) || defined (_M_X64) || defined (_M_AMD64)
 #define VELMORA_VECTOR_PATH 1
 #include <emmintrin.h>
#else
 #define VELMORA_VECTOR_PATH 0
#endif

#include <cmath>

namespace StereoKernels
{
namespace
{
    // Relaxed order suffices, since the value only selects which loop runs and publishes no other
    // data. Path::framework is stored here too, and then counts as not vector.
    std::atomic<int> selectedPath { (int) (VELMORA_VECTOR_PATH ? Path::vector : Path::scalar) };

    //==============================================================================
    // Two doubles, one per channel, in plain variables.
    struct ScalarPair
    {
        double a, b;

        static ScalarPair make (double x0, double x1) noexcept           { return { x0, x1 }; }
        static ScalarPair load (const double* p0, const double* p1) noexcept { return { *p0, *p1 }; }
        static ScalarPair loadFrame (const double* p) noexcept            { return { p[0], p[1] }; }
        void store (double* p0, double* p1) const noexcept                { *p0 = a; *p1 = b; }
        void storeFrame (double* p) const noexcept                        { p[0] = a; p[1] = b; }
        double lane0() const noexcept                                     { return a; }
        double lane1() const noexcept                                     { return b; }

        // Each operator works lane by lane with no mixing between channels, like the packed SSE2
        // instructions below.
        friend ScalarPair operator+ (ScalarPair x, ScalarPair y) noexcept { return { x.a + y.a, x.b + y.b }; }
        friend ScalarPair operator- (ScalarPair x, ScalarPair y) noexcept { return { x.a - y.a, x.b - y.b }; }
        friend ScalarPair operator* (ScalarPair x, ScalarPair y) noexcept { return { x.a * y.a, x.b * y.b }; }
        friend ScalarPair operator/ (ScalarPair x, ScalarPair y) noexcept { return { x.a / y.a, x.b / y.b }; }
    };

   #if VELMORA_VECTOR_PATH
    // The same two doubles in one SSE2 register.
    struct VectorPair
    {
        __m128d v;

        // _mm_set_pd takes the high lane first, so x0 lands in lane 0, as in ScalarPair::make.
        static VectorPair make (double x0, double x1) noexcept            { return { _mm_set_pd (x1, x0) }; }
        // Channel 0's sample goes to the low lane and channel 1's to the high lane, matching
        // store.
        static VectorPair load (const double* p0, const double* p1) noexcept { return { _mm_loadh_pd (_mm_load_sd (p0), p1) }; }
        static VectorPair loadFrame (const double* p) noexcept             { return { _mm_loadu_pd (p) }; }
        void store (double* p0, double* p1) const noexcept                 { _mm_storel_pd (p0, v); _mm_storeh_pd (p1, v); }
        void storeFrame (double* p) const noexcept                         { _mm_storeu_pd (p, v); }
        double lane0() const noexcept                                      { return _mm_cvtsd_f64 (v); }
        double lane1() const noexcept                                      { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

        friend VectorPair operator+ (VectorPair x, VectorPair y) noexcept  { return { _mm_add_pd (x.v, y.v) }; }
        friend VectorPair operator- (VectorPair x, VectorPair y) noexcept  { return { _mm_sub_pd (x.v, y.v) }; }
        friend VectorPair operator* (VectorPair x, VectorPair y) noexcept  { return { _mm_mul_pd (x.v, y.v) }; }
        friend VectorPair operator/ (VectorPair x, VectorPair y) noexcept  { return { _mm_div_pd (x.v, y.v) }; }
    };
   #endif

    bool useVector() noexcept
    {
        // Compiled without SSE2 this is always false, so the scalar loops run whatever path was
        // stored.
        return VELMORA_VECTOR_PATH && selectedPath.load (std::memory_order_relaxed) == (int) Path::vector;
    }

    // A second channel that is missing runs in lane 1 on a scratch copy of
    // nothing: it reads and writes a dummy sample.
    struct ChannelPointers
    {
        double* c0;
        double* c1;
        // 0 when there is no second channel, so on every frame lane 1 reads and writes the same
        // dummy double.
        int step1;
    };

    //==============================================================================
    // One second-order section in one of the two transposed direct forms.
    template <typename Pair, bool peakingForm>
    struct BiquadStep
    {
        // Each coefficient and each memory has one value per channel, loaded into lanes 0 and 1.
        BiquadStep (const BiquadCoefficients& k, const Memory* m) noexcept
            : b0 (Pair::make (k.b0[0], k.b0[1])), b1 (Pair::make (k.b1[0], k.b1[1])), b2 (Pair::make (k.b2[0], k.b2[1])),
              a1 (Pair::make (k.a1[0], k.a1[1])), a2 (Pair::make (k.a2[0], k.a2[1])),
              s1 (Pair::make (m[0].s1, m[1].s1)), s2 (Pair::make (m[0].s2, m[1].s2))
        {
        }

        Pair operator() (Pair x) noexcept
        {
            // The two forms add their terms in different orders, so running one form with the
            // other's coefficients, even negated, would not round the same way.
            if constexpr (peakingForm)
            {
                // a1 and a2 hold the negated feedback coefficients here.
                const auto y = b0 * x + s1;
                s1 = b1 * x + s2 + a1 * y;
                s2 = b2 * x + a2 * y;
                return y;
            }
            else
            {
                const auto y = (x * b0) + s1;
                s1 = (x * b1) - (y * a1) + s2;
                s2 = (x * b2) - (y * a2);
                return y;
            }
        }

        void save (Memory* m) const noexcept
        {
            m[0].s1 = s1.lane0();  m[1].s1 = s1.lane1();
            m[0].s2 = s2.lane0();  m[1].s2 = s2.lane1();
        }

        Pair b0, b1, b2, a1, a2, s1, s2;
    };

    // Sections one after the other on each frame: each section's chain of
    // dependent operations overlaps with the others'.
    constexpr int maximumRun = 4;

    // Applies count sections in series to each frame before moving to the next, and stores their
    // memories once, at the end of the block.
    template <typename Pair, bool peakingForm, int count>
    void biquadLoop (ChannelPointers p, int n, const BiquadSection* sections, Memory* const* memories) noexcept
    {
        using Step = BiquadStep<Pair, peakingForm>;
        static_assert (count >= 1 && count <= maximumRun);

        // Steps past count are built from section 0, so no entry of memories beyond the filled
        // ones is read; those steps are never applied or saved.
        const auto at = [] (int index) { return index < count ? index : 0; };
        Step first (sections[0].coefficients, memories[0]);
        Step second (sections[at (1)].coefficients, memories[at (1)]);
        Step third (sections[at (2)].coefficients, memories[at (2)]);
        Step fourth (sections[at (3)].coefficients, memories[at (3)]);

        for (int i = 0; i < n; ++i)
        {
            auto x = first (Pair::load (p.c0 + i, p.c1 + i * p.step1));

            if constexpr (count > 1)  x = second (x);
            if constexpr (count > 2)  x = third (x);
            if constexpr (count > 3)  x = fourth (x);

            x.store (p.c0 + i, p.c1 + i * p.step1);
        }

        first.save (memories[0]);
        if constexpr (count > 1)  second.save (memories[1]);
        if constexpr (count > 2)  third.save (memories[2]);
        if constexpr (count > 3)  fourth.save (memories[3]);
    }

    template <typename Pair, bool peakingForm>
    void biquadRun (ChannelPointers p, int n, const BiquadSection* sections, Memory* const* memories, int count) noexcept
    {
        // biquadCascade never passes a count above maximumRun, so the default only ever serves a
        // count of 4.
        switch (count)
        {
            case 1:  biquadLoop<Pair, peakingForm, 1> (p, n, sections, memories); break;
            case 2:  biquadLoop<Pair, peakingForm, 2> (p, n, sections, memories); break;
            case 3:  biquadLoop<Pair, peakingForm, 3> (p, n, sections, memories); break;
            default: biquadLoop<Pair, peakingForm, 4> (p, n, sections, memories); break;
        }
    }

    //==============================================================================
    template <typename Pair>
    struct StateVariableStep
    {
        // gr holds g + R2 as one constant for the high-pass term; level and divisor matter only to
        // the scaled, shelf and bell outputs.
        StateVariableStep (const StateVariableSettings& s, const Memory* m) noexcept
            : g (Pair::make (s.g, s.g)), h (Pair::make (s.h, s.h)), gr (Pair::make (s.g + s.r2, s.g + s.r2)),
              l (Pair::make (s.level, s.level)), d (Pair::make (s.divisor, s.divisor)),
              s1 (Pair::make (m[0].s1, m[1].s1)), s2 (Pair::make (m[0].s2, m[1].s2))
        {
        }

        template <StateVariableOutput output>
        Pair step (Pair x) noexcept
        {
            // Each integrator's state moves on by twice its input times g: s1 by 2 * g * hp, and
            // s2 by 2 * g * bp.
            const auto hp = h * (x - s1 * gr - s2);
            const auto bp = hp * g + s1;
            s1 = hp * g + bp;
            const auto lp = bp * g + s2;
            s2 = bp * g + lp;

            // Shelf and bell outputs add the scaled band to the dry input: with level 1 and
            // divisor 2, a low shelf returns x + lp / 2.
            if constexpr (output == StateVariableOutput::lowPass)             return lp;
            else if constexpr (output == StateVariableOutput::bandPass)       return bp;
            else if constexpr (output == StateVariableOutput::highPass)       return hp;
            else if constexpr (output == StateVariableOutput::scaledLowPass)  return l * lp;
            else if constexpr (output == StateVariableOutput::scaledHighPass) return l * hp;
            else if constexpr (output == StateVariableOutput::scaledBandPass) return l * bp;
            else if constexpr (output == StateVariableOutput::lowShelf)       return x + l * lp / d;
            else if constexpr (output == StateVariableOutput::highShelf)      return x + l * hp / d;
            else                                                              return x + l * bp / d;
        }

        // Picks the output at run time on every frame, for loops where two sections may need
        // different outputs.
        Pair step (Pair x, StateVariableOutput output) noexcept
        {
            using O = StateVariableOutput;

            switch (output)
            {
                case O::lowPass:        return step<O::lowPass> (x);
                case O::bandPass:       return step<O::bandPass> (x);
                case O::highPass:       return step<O::highPass> (x);
                case O::scaledLowPass:  return step<O::scaledLowPass> (x);
                case O::scaledHighPass: return step<O::scaledHighPass> (x);
                case O::scaledBandPass: return step<O::scaledBandPass> (x);
                case O::lowShelf:       return step<O::lowShelf> (x);
                case O::highShelf:      return step<O::highShelf> (x);
                case O::bell:
                default:                return step<O::bell> (x);
            }
        }

        void save (Memory* m) const noexcept
        {
            m[0].s1 = s1.lane0();  m[1].s1 = s1.lane1();
            m[0].s2 = s2.lane0();  m[1].s2 = s2.lane1();
        }

        Pair g, h, gr, l, d, s1, s2;
    };

    // Here the output is fixed at compile time, so the loop carries no switch.
    template <typename Pair, StateVariableOutput output>
    void stateVariableLoop (ChannelPointers p, int n, const StateVariableSettings& s, Memory* m) noexcept
    {
        StateVariableStep<Pair> filter (s, m);

        for (int i = 0; i < n; ++i)
            filter.template step<output> (Pair::load (p.c0 + i, p.c1 + i * p.step1)).store (p.c0 + i, p.c1 + i * p.step1);

        filter.save (m);
    }

    template <typename Pair>
    void stateVariableDispatch (ChannelPointers p, int n, const StateVariableSettings& s, Memory* m) noexcept
    {
        using O = StateVariableOutput;

        // Unknown output values fall to the bell, as in the run-time step.
        switch (s.output)
        {
            case O::lowPass:        stateVariableLoop<Pair, O::lowPass>        (p, n, s, m); break;
            case O::bandPass:       stateVariableLoop<Pair, O::bandPass>       (p, n, s, m); break;
            case O::highPass:       stateVariableLoop<Pair, O::highPass>       (p, n, s, m); break;
            case O::scaledLowPass:  stateVariableLoop<Pair, O::scaledLowPass>  (p, n, s, m); break;
            case O::scaledHighPass: stateVariableLoop<Pair, O::scaledHighPass> (p, n, s, m); break;
            case O::scaledBandPass: stateVariableLoop<Pair, O::scaledBandPass> (p, n, s, m); break;
            case O::lowShelf:       stateVariableLoop<Pair, O::lowShelf>       (p, n, s, m); break;
            case O::highShelf:      stateVariableLoop<Pair, O::highShelf>      (p, n, s, m); break;
            case O::bell:
            default:                stateVariableLoop<Pair, O::bell>           (p, n, s, m); break;
        }
    }

    // Two sections one after the other on each frame.
    template <typename Pair>
    void stateVariablePairLoop (ChannelPointers p, int n, const StateVariableSettings* s, Memory* const* m) noexcept
    {
        // m[k] points at two memories for section k, one per channel.
        StateVariableStep<Pair> first (s[0], m[0]), second (s[1], m[1]);
        // The outputs are read from the settings once, before the loop.
        const auto out0 = s[0].output, out1 = s[1].output;

        for (int i = 0; i < n; ++i)
        {
            const auto x = first.step (Pair::load (p.c0 + i, p.c1 + i * p.step1), out0);
            second.step (x, out1).store (p.c0 + i, p.c1 + i * p.step1);
        }

        first.save (m[0]);
        second.save (m[1]);
    }

    // Four output frames at a time, each with its own running sum, so the sums'
    // chains of additions overlap; each sum still adds its terms in tap order.
    template <typename Pair>
    void halfBandSumsLoop (const double* history, int span, const double* c, int taps,
                           double* out, int numFrames) noexcept
    {
        int i = 0;

        for (; i + 4 <= numFrames; i += 4)
        {
            // history and out hold interleaved frames of two doubles. Output frame i reads frames
            // i .. i + span, so history must hold numFrames + span frames.
            const auto* w = history + 2 * i;
            auto s0 = Pair::make (0.0, 0.0), s1 = s0, s2 = s0, s3 = s0;

            for (int m = 0; m < taps; ++m)
            {
                // Each tap's coefficient is the same for both channels.
                const auto k = Pair::make (c[m], c[m]);
                const auto* lo = w + 2 * m;
                // Taps fold in pairs around the middle: with span 6 and taps 3, out[i] = c0(h[i] +
                // h[i+6]) + c1(h[i+1] + h[i+5]) + c2(h[i+2] + h[i+4]), and frame i + 3 is not
                // included.
                const auto* hi = w + 2 * (span - m);

                s0 = s0 + (Pair::loadFrame (lo)     + Pair::loadFrame (hi))     * k;
                s1 = s1 + (Pair::loadFrame (lo + 2) + Pair::loadFrame (hi + 2)) * k;
                s2 = s2 + (Pair::loadFrame (lo + 4) + Pair::loadFrame (hi + 4)) * k;
                s3 = s3 + (Pair::loadFrame (lo + 6) + Pair::loadFrame (hi + 6)) * k;
            }

            s0.storeFrame (out + 2 * i);
            s1.storeFrame (out + 2 * i + 2);
            s2.storeFrame (out + 2 * i + 4);
            s3.storeFrame (out + 2 * i + 6);
        }

        // Leftover frames add their terms in the same order as the unrolled frames, so a frame's
        // sum does not depend on where it falls in the block.
        for (; i < numFrames; ++i)
        {
            const auto* w = history + 2 * i;
            auto sum = Pair::make (0.0, 0.0);

            for (int m = 0; m < taps; ++m)
                sum = sum + (Pair::loadFrame (w + 2 * m) + Pair::loadFrame (w + 2 * (span - m))) * Pair::make (c[m], c[m]);

            sum.storeFrame (out + 2 * i);
        }
    }

    // dummy belongs to the caller, which keeps it alive for the whole loop.
    ChannelPointers pointers (double* channel0, double* channel1, double& dummy) noexcept
    {
        if (channel1 != nullptr)
            return { channel0, channel1, 1 };

        return { channel0, &dummy, 0 };
    }
}

//==============================================================================
bool hasVectorPath() noexcept         { return VELMORA_VECTOR_PATH != 0; }
Path currentPath() noexcept           { return (Path) selectedPath.load (std::memory_order_relaxed); }

void setPath (Path newPath) noexcept
{
    // Asking for vector where it was not compiled stores scalar instead, so currentPath reports
    // the loop that actually runs.
    if (newPath == Path::vector && ! hasVectorPath())
        newPath = Path::scalar;

    selectedPath.store ((int) newPath, std::memory_order_relaxed);
}

void biquadCascade (double* channel0, double* channel1, int numSamples,
                    const BiquadSection* sections, int count) noexcept
{
    double dummy = 0.0;
    const auto p = pointers (channel0, channel1, dummy);
    const int channels = channel1 != nullptr ? 2 : 1;

    // Runs of up to four sections of one form go through one loop.
    for (int first = 0; first < count;)
    {
        const auto peakingForm = sections[first].peakingForm;
        int run = 1;

        // Example: forms T, T, P, T, T, T, T, T give runs of 2, 1, 4 and 1. Each run filters the
        // whole block in place on the previous run's output, so all sections stay in series.
        while (run < maximumRun && first + run < count && sections[first + run].peakingForm == peakingForm)
            ++run;

        // Working copies of the memories: lane 1 of a mono call starts from zero and its result is
        // dropped, so the caller's second memory is neither read nor written.
        Memory spare[maximumRun][2];
        Memory* memories[maximumRun];

        for (int s = 0; s < run; ++s)
        {
            const auto* m = sections[first + s].memory;
            spare[s][0] = m[0];
            spare[s][1] = channels > 1 ? m[1] : Memory {};
            memories[s] = spare[s];
        }

       #if VELMORA_VECTOR_PATH
        if (useVector())
            peakingForm ? biquadRun<VectorPair, true> (p, numSamples, sections + first, memories, run)
                        : biquadRun<VectorPair, false> (p, numSamples, sections + first, memories, run);
        else
       #endif
            peakingForm ? biquadRun<ScalarPair, true> (p, numSamples, sections + first, memories, run)
                        : biquadRun<ScalarPair, false> (p, numSamples, sections + first, memories, run);

        for (int s = 0; s < run; ++s)
        {
            for (int c = 0; c < channels; ++c)
            {
                auto& m = spare[s][c];

                // The flush is done once a block, on the saved memory, so the loop itself has no
                // branch for it.
                if (peakingForm)
                {
                    flushTinyValue (m.s1);
                    flushTinyValue (m.s2);
                }
                else
                {
                    juce::dsp::util::snapToZero (m.s1);
                    juce::dsp::util::snapToZero (m.s2);
                }

                sections[first + s].memory[c] = m;
            }
        }

        first += run;
    }
}

void stateVariable (double* channel0, double* channel1, int numSamples,
                    const StateVariableSettings& settings, Memory* memory) noexcept
{
    double dummy = 0.0;
    // As in biquadCascade, a missing second channel runs from zeroed memory, and memory[1] is
    // never touched.
    Memory spare[2] = { memory[0], channel1 != nullptr ? memory[1] : Memory {} };
    const auto p = pointers (channel0, channel1, dummy);

   #if VELMORA_VECTOR_PATH
    if (useVector())
        stateVariableDispatch<VectorPair> (p, numSamples, settings, spare);
    else
   #endif
        stateVariableDispatch<ScalarPair> (p, numSamples, settings, spare);

    memory[0] = spare[0];

    if (channel1 != nullptr)
        memory[1] = spare[1];
}

void stateVariablePair (double* channel0, double* channel1, int numSamples,
                        const StateVariableSettings* settings, Memory* const* memories) noexcept
{
    // There is no dummy here, since lane 1 reads and writes channel1 directly: both channel
    // pointers and both memories of each section must be real.
    const ChannelPointers p { channel0, channel1, 1 };

   #if VELMORA_VECTOR_PATH
    if (useVector())
        stateVariablePairLoop<VectorPair> (p, numSamples, settings, memories);
    else
   #endif
        stateVariablePairLoop<ScalarPair> (p, numSamples, settings, memories);
}

// The pair type is chosen once per call; both types add the terms of each sum in the same tap
// order.
void halfBandSums (const double* history, int span, const double* c, int taps,
                   double* out, int numFrames) noexcept
{
   #if VELMORA_VECTOR_PATH
    if (useVector())
        return halfBandSumsLoop<VectorPair> (history, span, c, taps, out, numFrames);
   #endif

    halfBandSumsLoop<ScalarPair> (history, span, c, taps, out, numFrames);
}
}

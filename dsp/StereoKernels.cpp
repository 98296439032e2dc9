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
    std::atomic<int> selectedPath { (int) (VELMORA_VECTOR_PATH ? Path::vector : Path::scalar) };

    // Memory values this small are flushed after every block of the peaking filter.
    constexpr double flushThreshold = (double) 1.0e-8f;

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

        static VectorPair make (double x0, double x1) noexcept            { return { _mm_set_pd (x1, x0) }; }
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
        return VELMORA_VECTOR_PATH && selectedPath.load (std::memory_order_relaxed) == (int) Path::vector;
    }

    // A second channel that is missing runs in lane 1 on a scratch copy of
    // nothing: it reads and writes a dummy sample.
    struct ChannelPointers
    {
        double* c0;
        double* c1;
        int step1;
    };

    //==============================================================================
    template <typename Pair>
    void frameworkBiquadLoop (ChannelPointers p, int n, const BiquadCoefficients& k, Memory* m) noexcept
    {
        const auto b0 = Pair::make (k.b0[0], k.b0[1]);
        const auto b1 = Pair::make (k.b1[0], k.b1[1]);
        const auto b2 = Pair::make (k.b2[0], k.b2[1]);
        const auto a1 = Pair::make (k.a1[0], k.a1[1]);
        const auto a2 = Pair::make (k.a2[0], k.a2[1]);

        auto lv1 = Pair::make (m[0].s1, m[1].s1);
        auto lv2 = Pair::make (m[0].s2, m[1].s2);

        for (int i = 0; i < n; ++i)
        {
            const auto input = Pair::load (p.c0 + i, p.c1 + i * p.step1);
            const auto output = (input * b0) + lv1;
            output.store (p.c0 + i, p.c1 + i * p.step1);

            lv1 = (input * b1) - (output * a1) + lv2;
            lv2 = (input * b2) - (output * a2);
        }

        m[0].s1 = lv1.lane0();  m[1].s1 = lv1.lane1();
        m[0].s2 = lv2.lane0();  m[1].s2 = lv2.lane1();
    }

    template <typename Pair>
    void peakingBiquadLoop (ChannelPointers p, int n, const BiquadCoefficients& k, Memory* m) noexcept
    {
        const auto b0 = Pair::make (k.b0[0], k.b0[1]);
        const auto b1 = Pair::make (k.b1[0], k.b1[1]);
        const auto b2 = Pair::make (k.b2[0], k.b2[1]);
        const auto minusA1 = Pair::make (k.a1[0], k.a1[1]);
        const auto minusA2 = Pair::make (k.a2[0], k.a2[1]);

        auto s1 = Pair::make (m[0].s1, m[1].s1);
        auto s2 = Pair::make (m[0].s2, m[1].s2);

        for (int i = 0; i < n; ++i)
        {
            const auto x = Pair::load (p.c0 + i, p.c1 + i * p.step1);
            const auto y = b0 * x + s1;
            s1 = b1 * x + s2 + minusA1 * y;
            s2 = b2 * x + minusA2 * y;
            y.store (p.c0 + i, p.c1 + i * p.step1);
        }

        m[0].s1 = s1.lane0();  m[1].s1 = s1.lane1();
        m[0].s2 = s2.lane0();  m[1].s2 = s2.lane1();
    }

    template <typename Pair, StateVariableOutput output>
    void stateVariableLoop (ChannelPointers p, int n, const StateVariableSettings& s, Memory* m) noexcept
    {
        const auto g = Pair::make (s.g, s.g);
        const auto h = Pair::make (s.h, s.h);
        const auto gr = Pair::make (s.g + s.r2, s.g + s.r2);
        const auto l = Pair::make (s.level, s.level);
        const auto d = Pair::make (s.divisor, s.divisor);

        auto s1 = Pair::make (m[0].s1, m[1].s1);
        auto s2 = Pair::make (m[0].s2, m[1].s2);

        for (int i = 0; i < n; ++i)
        {
            const auto x = Pair::load (p.c0 + i, p.c1 + i * p.step1);

            const auto hp = h * (x - s1 * gr - s2);
            const auto bp = hp * g + s1;
            s1 = hp * g + bp;
            const auto lp = bp * g + s2;
            s2 = bp * g + lp;

            Pair y;

            if constexpr (output == StateVariableOutput::lowPass)             y = lp;
            else if constexpr (output == StateVariableOutput::bandPass)       y = bp;
            else if constexpr (output == StateVariableOutput::highPass)       y = hp;
            else if constexpr (output == StateVariableOutput::scaledLowPass)  y = l * lp;
            else if constexpr (output == StateVariableOutput::scaledHighPass) y = l * hp;
            else if constexpr (output == StateVariableOutput::scaledBandPass) y = l * bp;
            else if constexpr (output == StateVariableOutput::lowShelf)       y = x + l * lp / d;
            else if constexpr (output == StateVariableOutput::highShelf)      y = x + l * hp / d;
            else                                                              y = x + l * bp / d;

            y.store (p.c0 + i, p.c1 + i * p.step1);
        }

        m[0].s1 = s1.lane0();  m[1].s1 = s1.lane1();
        m[0].s2 = s2.lane0();  m[1].s2 = s2.lane1();
    }

    template <typename Pair>
    void stateVariableDispatch (ChannelPointers p, int n, const StateVariableSettings& s, Memory* m) noexcept
    {
        using O = StateVariableOutput;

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

    // Four output frames at a time, each with its own running sum, so the sums'
    // chains of additions overlap; each sum still adds its terms in tap order.
    template <typename Pair>
    void halfBandSumsLoop (const double* history, int span, const double* c, int taps,
                           double* out, int numFrames) noexcept
    {
        int i = 0;

        for (; i + 4 <= numFrames; i += 4)
        {
            const auto* w = history + 2 * i;
            auto s0 = Pair::make (0.0, 0.0), s1 = s0, s2 = s0, s3 = s0;

            for (int m = 0; m < taps; ++m)
            {
                const auto k = Pair::make (c[m], c[m]);
                const auto* lo = w + 2 * m;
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

        for (; i < numFrames; ++i)
        {
            const auto* w = history + 2 * i;
            auto sum = Pair::make (0.0, 0.0);

            for (int m = 0; m < taps; ++m)
                sum = sum + (Pair::loadFrame (w + 2 * m) + Pair::loadFrame (w + 2 * (span - m))) * Pair::make (c[m], c[m]);

            sum.storeFrame (out + 2 * i);
        }
    }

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
    if (newPath == Path::vector && ! hasVectorPath())
        newPath = Path::scalar;

    selectedPath.store ((int) newPath, std::memory_order_relaxed);
}

void frameworkBiquad (double* channel0, double* channel1, int numSamples,
                      const BiquadCoefficients& k, Memory* memory) noexcept
{
    double dummy = 0.0;
    Memory spare[2] = { memory[0], channel1 != nullptr ? memory[1] : Memory {} };
    const auto p = pointers (channel0, channel1, dummy);

   #if VELMORA_VECTOR_PATH
    if (useVector())
        frameworkBiquadLoop<VectorPair> (p, numSamples, k, spare);
    else
   #endif
        frameworkBiquadLoop<ScalarPair> (p, numSamples, k, spare);

    const int channels = channel1 != nullptr ? 2 : 1;

    for (int c = 0; c < channels; ++c)
    {
        juce::dsp::util::snapToZero (spare[c].s1);
        juce::dsp::util::snapToZero (spare[c].s2);
        memory[c] = spare[c];
    }
}

void peakingBiquad (double* channel0, double* channel1, int numSamples,
                    const BiquadCoefficients& k, Memory* memory) noexcept
{
    double dummy = 0.0;
    Memory spare[2] = { memory[0], channel1 != nullptr ? memory[1] : Memory {} };
    const auto p = pointers (channel0, channel1, dummy);

   #if VELMORA_VECTOR_PATH
    if (useVector())
        peakingBiquadLoop<VectorPair> (p, numSamples, k, spare);
    else
   #endif
        peakingBiquadLoop<ScalarPair> (p, numSamples, k, spare);

    const int channels = channel1 != nullptr ? 2 : 1;

    for (int c = 0; c < channels; ++c)
    {
        for (auto* value : { &spare[c].s1, &spare[c].s2 })
            if (std::abs (*value) <= flushThreshold)
                *value = 0.0;

        memory[c] = spare[c];
    }
}

void stateVariable (double* channel0, double* channel1, int numSamples,
                    const StateVariableSettings& settings, Memory* memory) noexcept
{
    double dummy = 0.0;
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

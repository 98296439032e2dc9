#include "SaturationUnit.h"

#include <cmath>
#include <cstdint>
#include <cstring>

const float P_939::cubicOutputGain = std::pow (10.0f, -0.2f);
const float P_939::sineOutputGain = std::pow (10.0f, 0.2f);
std::atomic<float> P_939::lastCutoff { 3.0f };
std::atomic<bool> P_939::allowAvx2 { true };

P_939::P_939 (DspContext* context)
    : dcBlockers { { context, (double) sineRestValue() }, { context, (double) sineRestValue() } }
{
}

std::unique_ptr<P_939> P_939::create (DspContext* context)
{
    return std::make_unique<P_939> (context);
}

void P_939::setAmount (float x) noexcept
{
    if (x > 1.0e-4f)
    {
        amount = juce::jmin (1.0f, x);
        processFunction = &P_939::process;
    }
    else
    {
        amount = 0.0f;
        processFunction = &P_939::processBypassed;
    }
}

void P_939::setShaper (int mode) noexcept
{
    if (mode == shaperMode || (mode != 0 && mode != 1))
        return;

    shaperMode = mode;
    shaperFunction = mode == 0 ? &P_939::cubicCurve : &P_939::sineCurve;
}

void P_939::setCutoff (float frequency) noexcept
{
    lastCutoff.store (frequency, std::memory_order_relaxed);
    designDcBlockers (frequency);
}

void P_939::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    sampleRate = (int) spec.sampleRate;
    designDcBlockers (lastCutoff.load (std::memory_order_relaxed));
    resetDcBlockers();
}

void P_939::resetDcBlockers() noexcept
{
    for (auto& blocker : dcBlockers)
        blocker.state = (double) sineRestValue();
}

void P_939::designDcBlockers (float frequency) noexcept
{
    for (auto& blocker : dcBlockers)
    {
        const auto rate = blocker.rateSource->sampleRate / (float) blocker.rateSource->rateDivisor;
        blocker.coefficient = std::exp ((double) frequency * -6.283185307179586 / rate);
    }
}

void P_939::process (P_939& unit, double* sample, int channel) noexcept
{
    const auto x = *sample;
    const auto a = unit.amount;
    const auto driven = (float) ((double) a * x);
    const auto shaped = (unit.*(unit.shaperFunction)) ((double) driven, channel);
    *sample = shaped + (double) (1.0f - a) * x;
}

void P_939::processBypassed (P_939&, double*, int) noexcept
{
}

//==============================================================================
// The curves are written so that the same code serves one sample at a time and
// whole blocks: every step is a plain operation on one value without branches,
// so the block loops below vectorise and give bit for bit the per-sample result.
namespace
{
    inline std::uint32_t bitsOf (float x) noexcept      { std::uint32_t u; std::memcpy (&u, &x, sizeof (u)); return u; }
    inline std::uint64_t bitsOf (double x) noexcept     { std::uint64_t u; std::memcpy (&u, &x, sizeof (u)); return u; }
    inline float floatFromBits (std::uint32_t u) noexcept   { float x; std::memcpy (&x, &u, sizeof (x)); return x; }
    inline double doubleFromBits (std::uint64_t u) noexcept { double x; std::memcpy (&x, &u, sizeof (x)); return x; }

    // Samples per pass of the block loops; their scratch lives on the stack.
    constexpr int chunkLength = 256;

    //==========================================================================
    // jlimit (-1, 1, y) on the bit pattern: beyond +-1 (infinities included)
    // becomes +-1, a NaN stays what it is.
    inline float clampToUnit (float y) noexcept
    {
        const auto bits = bitsOf (y);
        const auto magnitude = (std::int32_t) (bits & 0x7fffffffu);
        const auto beyond = (magnitude > 0x3f800000) & (magnitude <= 0x7f800000);
        return floatFromBits (beyond ? ((bits & 0x80000000u) | 0x3f800000u) : bits);
    }

    // One pass of the soft clipper 1.5y - 0.5y^3, with y^2 in single precision
    // and the rest in double. y * 3 * 0.5 is exactly y * 1.5 in double.
    inline float cubicPass (float y) noexcept
    {
        const auto squared = y * y;
        return (float) ((1.0 - (double) squared / 3.0) * ((double) y * 1.5));
    }

    //==========================================================================
    // sin x for |x| <= 1.92, a minimax polynomial evaluated in double. Its
    // relative error, below 7e-12, is far under half a float ulp: rounded to
    // float it gives the correctly rounded sine except in about two cases in a
    // million, and then the neighbouring float.
    inline double sinePolynomial (double x) noexcept
    {
        constexpr double k1 = -0x1.555555554d6b4p-3, k2 = 0x1.11111107675d3p-7,  k3 = -0x1.a019f9f8fee48p-13,
                         k4 =  0x1.71dc024f9308cp-19, k5 = -0x1.adcf2d729e9ddp-26, k6 = 0x1.4f02769efdeb6p-33;

        // Estrin's scheme: a shorter chain of dependent steps than Horner's.
        const auto z = x * x;
        const auto z2 = z * z;
        const auto p = (k1 + k2 * z) + z2 * ((k3 + k4 * z) + z2 * (k5 + k6 * z));
        return x + x * z * p;
    }

    // The reduction below is exact enough while n * piHigh is exact (n < 2^21).
    constexpr float reductionReach = 4194304.0f;

    inline bool beyondReduction (float x) noexcept
    {
        // Also true for NaN.
        return (std::int32_t) (bitsOf (x) & 0x7fffffffu) > (std::int32_t) bitsOf (reductionReach);
    }

    // sin x for |x| <= reductionReach: |x| is reduced by the multiple n of pi
    // that leaves it in (1.92 - pi, 1.92], and sin |x| = (-1)^n sin r. Below
    // 1.92, n is 0, r is |x| itself and the result is the polynomial's own.
    inline float reducedSine (float x) noexcept
    {
        constexpr double inversePi = 0x1.45f306dc9c883p-2;
        constexpr double offset = 0.5 - 1.92 / 3.141592653589793;
        constexpr double roundingShift = 0x1.8p52;     // adding it rounds to an integer
        constexpr double piHigh = 0x1.921fb544p+1;     // pi to 32 bits
        constexpr double piLow = 0x1.0b4611a626331p-33;
        constexpr std::uint64_t signBit = 0x8000000000000000ull;

        const auto v = (double) x;
        const auto sign = bitsOf (v) & signBit;
        const auto magnitude = doubleFromBits (bitsOf (v) & ~signBit);
        const auto shifted = (magnitude * inversePi + offset) + roundingShift;
        const auto n = shifted - roundingShift;
        const auto r = (magnitude - n * piHigh) - n * piLow;

        // n's lowest bit is the shifted value's lowest bit.
        const auto flip = (bitsOf (shifted) << 63) ^ sign;
        return (float) doubleFromBits (bitsOf (sinePolynomial (r)) ^ flip);
    }

    // The same as reducedSine for 0 < |x| <= 1.92, without the reduction.
    inline float shortSine (float x) noexcept
    {
        return (float) sinePolynomial ((double) x);
    }

    // The nested sine fold, before DC removal, all in single precision.
    inline float sineFold (float x) noexcept
    {
        const auto b = P_939::sine (x);
        const auto c = P_939::sine (b * b * b * b * b * b * b * b + b - 0.1f);
        const auto d = P_939::sine (c * c * c * c + c - 0.1f);
        return d * d + d - 0.1f;
    }

    //==========================================================================
    // The block kernels are compiled twice: for the baseline instruction set
    // and, on x86-64 with GCC or Clang, for AVX2, which runs twice as many
    // doubles per instruction. Neither version uses fused multiply-adds, so
    // both give the same bits; the AVX2 one is used where the processor has it.
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    #define SATURATION_AVX2_KERNELS 1
    #define SATURATION_KERNEL_BODY inline __attribute__ ((always_inline))
   #else
    #define SATURATION_AVX2_KERNELS 0
    #define SATURATION_KERNEL_BODY inline
   #endif

    // The cubic curve with its blend over n samples.
    SATURATION_KERNEL_BODY void cubicChunkBody (double* x, int n, float a) noexcept
    {
        const auto dry = (double) (1.0f - a);
        const auto gain = P_939::cubicOutputGain;
        float y[chunkLength];

        for (int i = 0; i < n; ++i)
            y[i] = clampToUnit ((float) ((double) a * x[i]));

        // Pass by pass, so that each loop is short and runs wide.
        for (int i = 0; i < n; ++i)
            y[i] = cubicPass (y[i]);

        for (int i = 0; i < n; ++i)
            y[i] = cubicPass (y[i]);

        for (int i = 0; i < n; ++i)
            y[i] = cubicPass (y[i]);

        for (int i = 0; i < n; ++i)
            x[i] = (double) (y[i] * gain) + dry * x[i];
    }

    // The sine fold of the driven samples into e, before DC removal. b, c and
    // d of the fold run as separate passes; b and c lie in [-1, 1], so the
    // arguments of the second and third sine lie in [-1.1, 1.9] and need no
    // reduction. Driven samples beyond the reduction's reach are rare and get
    // the per-sample fold afterwards.
    SATURATION_KERNEL_BODY void sineFoldChunkBody (const double* x, float* e, int n, float a) noexcept
    {
        std::uint32_t beyond = 0;

        for (int i = 0; i < n; ++i)
        {
            const auto driven = (float) ((double) a * x[i]);
            beyond |= (std::uint32_t) beyondReduction (driven);
            e[i] = reducedSine (driven);
        }

        for (int i = 0; i < n; ++i)
        {
            const auto b = e[i];
            e[i] = shortSine (b * b * b * b * b * b * b * b + b - 0.1f);
        }

        for (int i = 0; i < n; ++i)
        {
            const auto c = e[i];
            const auto d = shortSine (c * c * c * c + c - 0.1f);
            e[i] = d * d + d - 0.1f;
        }

        if (beyond != 0)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto driven = (float) ((double) a * x[i]);

                if (beyondReduction (driven))
                    e[i] = sineFold (driven);
            }
        }
    }

    void cubicChunkBaseline (double* x, int n, float a) noexcept                       { cubicChunkBody (x, n, a); }
    void sineFoldChunkBaseline (const double* x, float* e, int n, float a) noexcept    { sineFoldChunkBody (x, e, n, a); }

   #if SATURATION_AVX2_KERNELS
    __attribute__ ((target ("avx2"))) void cubicChunkAvx2 (double* x, int n, float a) noexcept                     { cubicChunkBody (x, n, a); }
    __attribute__ ((target ("avx2"))) void sineFoldChunkAvx2 (const double* x, float* e, int n, float a) noexcept  { sineFoldChunkBody (x, e, n, a); }

    bool processorHasAvx2() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }

    // Checked once when the module loads.
    const bool avx2Available = processorHasAvx2();
   #endif

    using CubicKernel = void (*) (double*, int, float) noexcept;
    using SineFoldKernel = void (*) (const double*, float*, int, float) noexcept;

    bool useAvx2() noexcept
    {
       #if SATURATION_AVX2_KERNELS
        return avx2Available && P_939::allowAvx2.load (std::memory_order_relaxed);
       #else
        return false;
       #endif
    }

    CubicKernel cubicKernel() noexcept
    {
       #if SATURATION_AVX2_KERNELS
        if (useAvx2())
            return &cubicChunkAvx2;
       #endif

        return &cubicChunkBaseline;
    }

    SineFoldKernel sineFoldKernel() noexcept
    {
       #if SATURATION_AVX2_KERNELS
        if (useAvx2())
            return &sineFoldChunkAvx2;
       #endif

        return &sineFoldChunkBaseline;
    }

   #if SATURATION_AVX2_KERNELS
    bool isAvx2 (CubicKernel kernel) noexcept       { return kernel == &cubicChunkAvx2; }
    bool isAvx2 (SineFoldKernel kernel) noexcept    { return kernel == &sineFoldChunkAvx2; }
   #else
    template <typename Kernel>
    bool isAvx2 (Kernel) noexcept                   { return false; }
   #endif

    // DC removal, output gain and blend. The filter recursion is the only
    // sequential step of the whole unit.
    void finishFiltered (double* x, const float* e, int n, OnePoleLP& blocker, double dry) noexcept
    {
        const auto gain = P_939::sineOutputGain;
        const auto k = blocker.coefficient;
        const auto feed = 1.0 - k;
        auto state = blocker.state;

        for (int i = 0; i < n; ++i)
        {
            state = feed * (double) e[i] + k * state;
            const auto v = (float) ((double) e[i] - state);
            x[i] = (double) (gain * v) + dry * x[i];
        }

        blocker.state = state;
    }

    // The same for channels 0 and 1 at once: the two recursions overlap.
    void finishFilteredPair (double* x0, const float* e0, double* x1, const float* e1, int n,
                             OnePoleLP& blocker0, OnePoleLP& blocker1, double dry) noexcept
    {
        const auto gain = P_939::sineOutputGain;
        const auto k0 = blocker0.coefficient, k1 = blocker1.coefficient;
        const auto feed0 = 1.0 - k0, feed1 = 1.0 - k1;
        auto state0 = blocker0.state, state1 = blocker1.state;

        for (int i = 0; i < n; ++i)
        {
            state0 = feed0 * (double) e0[i] + k0 * state0;
            state1 = feed1 * (double) e1[i] + k1 * state1;
            const auto v0 = (float) ((double) e0[i] - state0);
            const auto v1 = (float) ((double) e1[i] - state1);
            x0[i] = (double) (gain * v0) + dry * x0[i];
            x1[i] = (double) (gain * v1) + dry * x1[i];
        }

        blocker0.state = state0;
        blocker1.state = state1;
    }

    // Channels without a DC blocker.
    void finishUnfiltered (double* x, const float* e, int n, double dry) noexcept
    {
        const auto gain = P_939::sineOutputGain;

        for (int i = 0; i < n; ++i)
            x[i] = (double) (gain * e[i]) + dry * x[i];
    }
}

float P_939::sine (float x) noexcept
{
    return beyondReduction (x) ? std::sin (x) : reducedSine (x);
}

float P_939::sineRestValue() noexcept
{
    return sineFold (0.0f);
}

double P_939::cubicCurve (double x, int) noexcept
{
    const auto y = cubicPass (cubicPass (cubicPass (clampToUnit ((float) x))));
    return (double) (y * cubicOutputGain);
}

double P_939::sineCurve (double x, int channel) noexcept
{
    auto e = sineFold ((float) x);

    if (channel == 0 || channel == 1)
    {
        auto& blocker = dcBlockers[channel];
        const auto k = blocker.coefficient;
        blocker.state = (1.0 - k) * (double) e + k * blocker.state;
        e = (float) ((double) e - blocker.state);
    }

    return (double) (sineOutputGain * e);
}

//==============================================================================
void P_939::processBlock (double* samples, int numSamples, int channel) noexcept
{
    processBlock (&samples, 1, numSamples, channel);
}

void P_939::processBlock (double* const* channels, int numChannels, int numSamples, int firstChannel) noexcept
{
    const auto function = processFunction;

    if (function == &P_939::processBypassed || numSamples <= 0)
        return;

    const auto shaper = shaperFunction;
    const auto a = amount;

    if (function == &P_939::process && shaper == &P_939::cubicCurve)
    {
        cubicBlock (channels, numChannels, numSamples, a);
        return;
    }

    if (function == &P_939::process && shaper == &P_939::sineCurve)
    {
        sineBlock (channels, numChannels, numSamples, firstChannel, a);
        return;
    }

    for (int j = 0; j < numChannels; ++j)
        for (int i = 0; i < numSamples; ++i)
            function (*this, channels[j] + i, firstChannel + j);
}

void P_939::cubicBlock (double* const* channels, int numChannels, int numSamples, float a) noexcept
{
    const auto kernel = cubicKernel();
    lastBlockRanAvx2 = isAvx2 (kernel);

    for (int j = 0; j < numChannels; ++j)
        for (int start = 0; start < numSamples; start += chunkLength)
            kernel (channels[j] + start, juce::jmin (chunkLength, numSamples - start), a);
}

void P_939::sineBlock (double* const* channels, int numChannels, int numSamples, int firstChannel, float a) noexcept
{
    const auto dry = (double) (1.0f - a);
    const auto fold = sineFoldKernel();
    lastBlockRanAvx2 = isAvx2 (fold);
    float shaped[2][chunkLength];

    for (int j = 0; j < numChannels;)
    {
        const auto channel = firstChannel + j;
        const auto filtered = channel == 0 || channel == 1;
        const auto bothFiltered = channel == 0 && j + 1 < numChannels;

        for (int start = 0; start < numSamples; start += chunkLength)
        {
            const auto n = juce::jmin (chunkLength, numSamples - start);
            auto* x = channels[j] + start;
            fold (x, shaped[0], n, a);

            if (bothFiltered)
            {
                auto* next = channels[j + 1] + start;
                fold (next, shaped[1], n, a);
                finishFilteredPair (x, shaped[0], next, shaped[1], n, dcBlockers[0], dcBlockers[1], dry);
            }
            else if (filtered)
            {
                finishFiltered (x, shaped[0], n, dcBlockers[channel], dry);
            }
            else
            {
                finishUnfiltered (x, shaped[0], n, dry);
            }
        }

        j += bothFiltered ? 2 : 1;
    }
}

#include "SaturationUnit.h"

#include <cmath>

const float P_939::cubicOutputGain = std::pow (10.0f, -0.2f);
const float P_939::sineOutputGain = std::pow (10.0f, 0.2f);
std::atomic<float> P_939::lastCutoff { 3.0f };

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

double P_939::cubicCurve (double x, int) noexcept
{
    auto y = juce::jlimit (-1.0f, 1.0f, (float) x);

    // Three passes of 1.5y - 0.5y^3, each of which maps +-1 to +-1.
    for (int pass = 0; pass < 3; ++pass)
    {
        const auto squared = y * y;
        y = (float) ((1.0 - (double) squared / 3.0) * ((double) y * 3.0 * 0.5));
    }

    return (double) (y * cubicOutputGain);
}

namespace
{
    // The nested sine fold, before DC removal, all in single precision.
    inline float sineFold (float x) noexcept
    {
        const auto b = std::sin (x);
        const auto c = std::sin (b * b * b * b * b * b * b * b + b - 0.1f);
        const auto d = std::sin (c * c * c * c + c - 0.1f);
        return d * d + d - 0.1f;
    }
}

float P_939::sineRestValue() noexcept
{
    return sineFold (0.0f);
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

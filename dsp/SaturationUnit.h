// The waveshaping unit that every saturating stage is built from, with its
// per-channel DC blockers and the rate record they are designed from.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

// The rate the DC blockers are designed for. It is built with 44100 Hz and a
// divisor of 1 and nothing changes it afterwards, so the blockers keep their
// 44.1 kHz design whatever rate the host runs at: at a host rate fs a blocker
// set to fc acts at fc * fs / 44100. That is part of the sound.
struct DspContext
{
    double sampleRate = 44100.0;
    int rateDivisor = 1;
};

namespace stk
{
    class DSPClient
    {
    public:
        virtual ~DSPClient() = 0;

        // Hook for clients that want to hear about a new rate; unused so far.
        virtual void rateChanged() {}
    };

    inline DSPClient::~DSPClient() {}
}

// One-pole low-pass memory of a DC blocker. The unit's sine curve runs the
// recursion itself from these two numbers.
class OnePoleLP : public stk::DSPClient
{
public:
    OnePoleLP (DspContext* context, double initialState) noexcept
        : rateSource (context), state (initialState) {}

    ~OnePoleLP() override {}

    DspContext* rateSource;      // not owned
    double coefficient = 1.0;    // pole k
    double state;
};

class P_939
{
public:
    using ProcessFunction = void (*) (P_939&, double*, int) noexcept;
    using ShaperFunction = double (P_939::*) (double, int) noexcept;

    explicit P_939 (DspContext* context);
    virtual ~P_939() = default;

    static std::unique_ptr<P_939> create (DspContext* context);

    // Above 0.0001 the unit works (amounts above 1 count as 1); at or below
    // it the unit leaves every sample untouched.
    void setAmount (float x) noexcept;

    // 0 the cubic curve, 1 the sine curve.
    void setShaper (int mode) noexcept;

    // DC-blocker cutoff in Hz; also remembered for every unit's next prepare.
    void setCutoff (float frequency) noexcept;

    // Redesigns the DC blockers from the most recent cutoff given to any unit
    // and starts them from silence: what they settled to before belongs to
    // audio that has stopped.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // Returns the DC blockers to the state they start in, that of silence.
    void resetDcBlockers() noexcept;

    // Shapes one sample of one channel in place.
    void callProcess (double* sample, int channel) noexcept   { processFunction (*this, sample, channel); }

    // Shapes a run of samples of one channel in place, with exactly the result
    // of callProcess on each sample in turn, at a fraction of the cost.
    void processBlock (double* samples, int numSamples, int channel) noexcept;

    // The same for several channels: channels[j] is the unit's channel
    // firstChannel + j. Channels 0 and 1 are run side by side.
    void processBlock (double* const* channels, int numChannels, int numSamples, int firstChannel = 0) noexcept;

    static void process (P_939& unit, double* sample, int channel) noexcept;
    static void processBypassed (P_939& unit, double* sample, int channel) noexcept;

    double cubicCurve (double x, int channel) noexcept;
    double sineCurve (double x, int channel) noexcept;

    // The sine curve's output for a silent input before the DC blocker.
    static float sineRestValue() noexcept;

    // The single-precision sine the sine curve uses: within one ulp of the
    // correctly rounded sine everywhere and equal to it almost always, the
    // same on every machine, and cheap to run over a block.
    static float sine (float x) noexcept;

    static const float cubicOutputGain;   // -4 dB
    static const float sineOutputGain;    // +4 dB

    // Shared by every unit in the module; only preparation code writes it.
    // Atomic because two instances may be prepared on different threads.
    static std::atomic<float> lastCutoff;

    // The block operations run AVX2 code where the processor has it, and
    // baseline code elsewhere or when this is false. Both give the same bits;
    // the switch is there so that a test can compare them.
    static std::atomic<bool> allowAvx2;

    // Whether this unit's latest block ran the AVX2 code.
    bool lastBlockRanAvx2 = false;

    float amount = 0.5f;
    ProcessFunction processFunction = &P_939::processBypassed;
    ShaperFunction shaperFunction = &P_939::cubicCurve;
    int shaperMode = 0;
    OnePoleLP dcBlockers[2];
    int sampleRate = 44100;

private:
    void designDcBlockers (float frequency) noexcept;
    void cubicBlock (double* const* channels, int numChannels, int numSamples, float a) noexcept;
    void sineBlock (double* const* channels, int numChannels, int numSamples, int firstChannel, float a) noexcept;

    JUCE_DECLARE_NON_COPYABLE (P_939)
};

// PLACEHOLDER until the saturation unit lands: same interface, transparent.
#pragma once

#include <juce_dsp/juce_dsp.h>
#include <memory>

struct DspContext
{
    double sampleRate = 44100.0;
    int rateDivisor = 1;
};

class P_939
{
public:
    explicit P_939 (DspContext* context) : rateSource (context) {}
    virtual ~P_939() = default;

    static std::unique_ptr<P_939> create (DspContext* context) { return std::make_unique<P_939> (context); }

    void setAmount (float x)                          { amount = x > 1.0e-4f ? juce::jmin (1.0f, x) : 0.0f; }
    void setShaper (int mode)                         { shaperMode = mode; }
    void setCutoff (float)                            {}
    void prepare (const juce::dsp::ProcessSpec& spec) { sampleRate = (int) spec.sampleRate; }
    void callProcess (double*, int) noexcept          {}

    float amount = 0.5f;
    int shaperMode = 0;

private:
    DspContext* rateSource;
    int sampleRate = 44100;
};

// Measures the response of a running filter: a test signal goes through it in
// blocks, and the gain is read off the settled output.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>

namespace FilterMeasure
{
    using Processor = std::function<void (juce::AudioBuffer<double>&)>;

    // Runs `seconds` of a cosine at `frequency` through the processor in blocks
    // and returns the gain of each channel over the last quarter of the run.
    // At 0 Hz and at the Nyquist frequency the input is a constant and an
    // alternating sequence; in between, the output is fitted by least squares
    // with a sine and a cosine at the input's frequency.
    inline std::array<double, 2> gainAt (const Processor& process, double frequency, double sampleRate,
                                        double seconds = 1.0, int blockSize = 256, int channels = 2)
    {
        const auto total = (int) (seconds * sampleRate);
        const auto measureFrom = total - total / 4;
        const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        const bool edge = frequency <= 0.0 || std::abs (frequency - sampleRate / 2.0) < 1.0e-9;

        juce::AudioBuffer<double> block (channels, blockSize);

        // Normal equations of y = a sin + b cos.
        std::array<double, 2> ss {}, sc {}, cc {}, ys {}, yc {};
        std::array<double, 2> edgeSum {};
        int edgeCount = 0;

        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, total - start);
            block.setSize (channels, n, false, false, true);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    block.setSample (c, i, std::cos (w * (start + i)));

            process (block);

            for (int i = 0; i < n; ++i)
            {
                const auto index = start + i;

                if (index < measureFrom)
                    continue;

                const auto s = std::sin (w * index), co = std::cos (w * index);

                if (edge)
                    ++edgeCount;

                for (int c = 0; c < juce::jmin (2, channels); ++c)
                {
                    const auto y = block.getSample (c, i);

                    if (edge)
                    {
                        edgeSum[(size_t) c] += y / co;
                        continue;
                    }

                    ss[(size_t) c] += s * s;
                    sc[(size_t) c] += s * co;
                    cc[(size_t) c] += co * co;
                    ys[(size_t) c] += y * s;
                    yc[(size_t) c] += y * co;
                }
            }
        }

        std::array<double, 2> result {};

        for (size_t c = 0; c < 2; ++c)
        {
            if (edge)
            {
                result[c] = std::abs (edgeSum[c] / edgeCount);
                continue;
            }

            const auto det = ss[c] * cc[c] - sc[c] * sc[c];
            const auto a = (ys[c] * cc[c] - yc[c] * sc[c]) / det;
            const auto b = (yc[c] * ss[c] - ys[c] * sc[c]) / det;
            result[c] = std::sqrt (a * a + b * b);
        }

        return result;
    }

    // The response at a frequency of a biquad given by normalised coefficients
    // b0, b1, b2, a1, a2 (a0 = 1).
    inline double responseOf (const std::array<double, 5>& k, double frequency, double sampleRate)
    {
        const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
        return std::abs ((k[0] + k[1] * z1 + k[2] * z2) / (1.0 + k[3] * z1 + k[4] * z2));
    }

    inline double toDb (double gain)        { return 20.0 * std::log10 (gain); }
    inline double fromDb (double db)        { return std::pow (10.0, db / 20.0); }

    // True when every sample of the buffer is finite and below the bound.
    inline bool finiteAndBelow (const juce::AudioBuffer<double>& buffer, double bound)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto v = buffer.getSample (c, i);

                if (! std::isfinite (v) || std::abs (v) >= bound)
                    return false;
            }

        return true;
    }
}

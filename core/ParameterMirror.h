// Atomic copies of the parameter values, written by parameter dispatch and read
// by processing and by the value texts. Members are in the order of the
// parameter set; each starts at its parameter's default.
#pragma once

#include <atomic>

struct ParameterMirror
{
    std::atomic<float> infodump { 0.0f };
    std::atomic<float> bypass { 0.0f };          // the copy processing reads
    std::atomic<float> pol { 0.0f };
    std::atomic<float> os { 0.0f };
    std::atomic<float> bypassDispatch { 0.0f };  // second copy, written through the second identifier
    std::atomic<float> eq1act { 1.0f }, eq2act { 1.0f }, eq3act { 1.0f }, eq4act { 1.0f };
    std::atomic<float> lbstp { 1.0f }, lmbstp { 1.0f }, mhbstp { 1.0f }, hbstp { 1.0f };
    std::atomic<float> eq1freq { 0.0f }, eq2freq { 0.0f }, eq3freq { 0.0f }, eq4freq { 0.0f };
    std::atomic<float> eq1gain { 0.0f }, eq2gain { 0.0f }, eq3gain { 0.0f }, eq4gain { 0.0f };
    std::atomic<float> trgain { 0.0f };
    std::atomic<float> outgain { 0.0f };
    std::atomic<float> bandGainMin { -12.0f }, bandGainMax { 12.0f };
    std::atomic<float> hammeractv { 0.0f };
    std::atomic<float> voicing { 0.0f };
    std::atomic<float> voicingMin { -100.0f }, voicingMax { 100.0f };
    std::atomic<float> hpactv { 1.0f };
    std::atomic<float> hpf { 1.0f };
    std::atomic<float> lpactv { 0.0f };
    std::atomic<float> lpf { 7.0f };
    std::atomic<float> lbtype { 0.0f }, lmbtype { 0.0f }, mhbtype { 0.0f }, hbtype { 0.0f };
    std::atomic<float> lsactv { 1.0f };
    std::atomic<float> lsfreq { 100.0f };
    std::atomic<float> lsfgain { 0.0f };
    std::atomic<float> hsactv { 1.0f };
    std::atomic<float> hsfreq { 10000.0f };
    std::atomic<float> lsgain { 0.0f };          // the high-shelf gain
    std::atomic<float> mix { 0.0f };
    std::atomic<float> dualmono { 1.0f };
    std::atomic<float> hpfpos { 1.0f };
};

// A switch's mirrored value reads as on when it is not zero.
inline bool isOn (const std::atomic<float>& value) noexcept   { return value.load() != 0.0f; }

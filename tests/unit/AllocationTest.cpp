// Counts heap allocations made by the audio thread while it processes blocks.
// The test program's own malloc family forwards to the C library and counts the
// calls made while the current thread has counting switched on.
#include "ProcessorFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    std::atomic<long> allocations { 0 };
    thread_local bool counting = false;

    inline void count() noexcept
    {
        if (counting)
            allocations.fetch_add (1, std::memory_order_relaxed);
    }
}

extern "C"
{
    void* malloc (size_t size)                   { count(); return __libc_malloc (size); }
    void* calloc (size_t n, size_t size)         { count(); return __libc_calloc (n, size); }
    void* realloc (void* p, size_t size)         { count(); return __libc_realloc (p, size); }
    void* memalign (size_t a, size_t size)       { count(); return __libc_memalign (a, size); }
    void* aligned_alloc (size_t a, size_t size)  { count(); return __libc_memalign (a, size); }
    void free (void* p)                          { __libc_free (p); }

    int posix_memalign (void** result, size_t a, size_t size)
    {
        count();
        *result = __libc_memalign (a, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}

namespace
{
    class AllocationTest : public ProcessorFixture
    {
    protected:
        long allocationsWhileProcessing (juce::AudioBuffer<float>& block)
        {
            juce::MidiBuffer midi;
            const auto before = allocations.load();
            counting = true;
            processor->processBlock (block, midi);
            counting = false;
            DriftSource::advanceManualClock (11);
            return allocations.load() - before;
        }

        long run (int blocks, int blockSize)
        {
            long total = 0;

            for (int i = 0; i < blocks; ++i)
            {
                auto block = TestSupport::noise<float> (2, blockSize, i);
                total += allocationsWhileProcessing (block);
            }

            return total;
        }
    };
}

TEST_F (AllocationTest, TheCounterSeesAllocations)
{
    counting = true;
    const auto before = allocations.load();
    std::unique_ptr<juce::AudioBuffer<double>> buffer (new juce::AudioBuffer<double> (2, 100));
    counting = false;
    EXPECT_GE (allocations.load() - before, 2);
}

TEST_F (AllocationTest, ProcessingAllocatesNothingAfterPreparation)
{
    struct Setting { const char* id; float value; };

    const std::vector<std::vector<Setting>> settings = {
        {},
        { { "kv_q735_hammeractv_btn", 1 }, { "kv_q735_voicing_sldr", 40 } },
        { { "kv_q735_os_btn", 1 } },
        { { "kv_q735_lpactv_btn", 1 }, { "kv_q735_lpf_btn", 3 }, { "kv_q735_hpfpos_btn", 0 },
          { "kv_q735_eq1gain_sldr", -9 }, { "kv_q735_eq4gain_sldr", 11 }, { "kv_q735_hbtype_sldr", 1 },
          { "kv_q735_lsfgain_sldr", 0.8f }, { "kv_q735_lsgain_sldr", -0.4f }, { "kv_q735_trgain_btn", 1 },
          { "kv_q735_mix_sldr", 40 }, { "kv_q735_pol_btn", 1 }, { "kv_q735_outgain_btn", -6 } },
        { { "kv_q735_bypass_btn", 1 } },
        { { "kv_q735_bypass_btn", 0 }, { "kv_q735_os_btn", 0 }, { "kv_q735_eq2freq_sldr", 500 } },
    };

    for (double rate : { 44100.0, 96000.0 })
    {
        SetUp();
        prepare (rate, 512);
        run (2, 512);

        for (size_t i = 0; i < settings.size(); ++i)
        {
            for (auto& s : settings[i])
                set (s.id, s.value);

            EXPECT_EQ (run (30, 512), 0) << "setting " << i << " at " << rate;
            EXPECT_EQ (run (10, 37), 0) << "setting " << i << " at " << rate << ", short blocks";
            EXPECT_EQ (run (2, 2000), 0) << "setting " << i << " at " << rate << ", long blocks";
        }
    }
}

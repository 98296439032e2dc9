// Counts heap allocations made by the audio thread while it processes blocks.
// The test program replaces the global operator new and delete in all their
// forms, and its link wraps the C allocation functions (the framework's buffers
// allocate with std::malloc) for the code it links statically: the plug-in, the
// framework and the tests. Both count the calls made while the current thread
// has counting switched on, and hand the work to the C library's allocator, so
// nothing else about allocation changes.
#include "ProcessorFixture.h"

#include "dsp/HalfBandOversampler.h"
#include "PresetFileSupport.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

extern "C"
{
    void* __real_malloc (size_t);
    void* __real_calloc (size_t, size_t);
    void* __real_realloc (void*, size_t);
    void* __real_aligned_alloc (size_t, size_t);
    void* __real_memalign (size_t, size_t);
    int __real_posix_memalign (void**, size_t, size_t);
}

namespace
{
    std::atomic<long> allocations { 0 }, allocatedBytes { 0 };
    thread_local bool counting = false;

    inline void count (std::size_t size) noexcept
    {
        if (counting)
        {
            allocations.fetch_add (1, std::memory_order_relaxed);
            allocatedBytes.fetch_add ((long) size, std::memory_order_relaxed);
        }
    }

    void* allocate (std::size_t size, std::size_t alignment = 0) noexcept
    {
        count (size);
        size = juce::jmax ((std::size_t) 1, size);

        if (alignment <= alignof (std::max_align_t))
            return __real_malloc (size);

        void* result = nullptr;
        return __real_posix_memalign (&result, juce::jmax (alignment, sizeof (void*)), size) == 0 ? result : nullptr;
    }

    void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
    {
        if (auto* result = allocate (size, alignment))
            return result;

        throw std::bad_alloc();
    }

    // Keeps the optimiser from removing an allocation whose result is unused.
    void keep (const void* p)
    {
        asm volatile ("" : : "g" (p) : "memory");
    }
}

extern "C"
{
    void* __wrap_malloc (size_t size)                         { count (size); return __real_malloc (size); }
    void* __wrap_calloc (size_t n, size_t size)               { count (n * size); return __real_calloc (n, size); }
    void* __wrap_realloc (void* p, size_t size)               { count (size); return __real_realloc (p, size); }
    void* __wrap_aligned_alloc (size_t a, size_t size)        { count (size); return __real_aligned_alloc (a, size); }
    void* __wrap_memalign (size_t a, size_t size)             { count (size); return __real_memalign (a, size); }
    int __wrap_posix_memalign (void** r, size_t a, size_t size) { count (size); return __real_posix_memalign (r, a, size); }
}

void* operator new (std::size_t size)                                              { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                            { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept              { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept            { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)                          { return allocateOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a)                        { return allocateOrThrow (size, (std::size_t) a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (size, (std::size_t) a); }

void operator delete (void* p) noexcept                                            { std::free (p); }
void operator delete[] (void* p) noexcept                                          { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                     { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                   { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                               { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                             { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept                          { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                        { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept             { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept           { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

namespace
{
    // Counts what the given work allocates on a thread of its own, as the
    // audio thread would run it.
    long allocationsOnAnotherThread (const std::function<void()>& work)
    {
        long counted = 0;

        std::thread thread ([&]
        {
            const auto before = allocations.load();
            counting = true;
            work();
            counting = false;
            counted = allocations.load() - before;
        });

        thread.join();
        return counted;
    }

    // Counts the bytes that the given work allocates on this thread.
    long bytesAllocatedBy (const std::function<void()>& work)
    {
        const auto before = allocatedBytes.load();
        counting = true;
        work();
        counting = false;
        return allocatedBytes.load() - before;
    }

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

TEST_F (AllocationTest, TheCounterSeesEveryWayOfAllocating)
{
    struct alignas (64) Wide { double values[8]; };

    struct Case { const char* what; std::function<void()> work; };
    const Case cases[] = {
        { "new",                 [] { auto* p = new int (1); keep (p); delete p; } },
        { "new[]",               [] { auto* p = new float[100]; keep (p); delete[] p; } },
        { "nothrow new",         [] { auto* p = new (std::nothrow) int (1); keep (p); delete p; } },
        { "nothrow new[]",       [] { auto* p = new (std::nothrow) float[100]; keep (p); delete[] p; } },
        { "over-aligned new",    [] { auto* p = new Wide(); keep (p); delete p; } },
        { "over-aligned new[]",  [] { auto* p = new Wide[3]; keep (p); delete[] p; } },
        { "std::vector",         [] { std::vector<double> v (100); keep (v.data()); } },
        { "juce::String",        [] { juce::String s ("longer than any text kept in place"); s << 42; keep (s.toRawUTF8()); } },
        { "AudioBuffer",         [] { juce::AudioBuffer<float> b (2, 100); keep (b.getReadPointer (0)); } },
        { "AudioBuffer::setSize", [] { juce::AudioBuffer<double> b; b.setSize (2, 100, false, true); keep (b.getReadPointer (0)); } },
        { "HeapBlock::realloc",  [] { juce::HeapBlock<float> h; h.realloc (100); keep (h.get()); } },
        { "malloc",              [] { auto* p = std::malloc (100); keep (p); std::free (p); } },
        { "calloc",              [] { auto* p = std::calloc (10, 10); keep (p); std::free (p); } },
        { "aligned_alloc",       [] { auto* p = std::aligned_alloc (64, 128); keep (p); std::free (p); } },
    };

    for (auto& c : cases)
        EXPECT_GE (allocationsOnAnotherThread (c.work), 1) << c.what;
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

// Oversampling by a factor of one is a plain copy of the block: our oversampler
// keeps one block for it, as the framework's own does, and no oversampler of
// the framework's beside it, which every processor would carry four times.
TEST_F (AllocationTest, APlainCopyOversamplerHoldsOneBlock)
{
    for (size_t blockSize : { (size_t) 512, (size_t) 4096 })
    {
        std::unique_ptr<HalfBandOversampler> ours;
        std::unique_ptr<juce::dsp::Oversampling<double>> theirs;

        const auto ourBytes = bytesAllocatedBy ([&]
        {
            ours = std::make_unique<HalfBandOversampler> (2, 0);
            ours->initProcessing (blockSize);
        });

        const auto theirBytes = bytesAllocatedBy ([&]
        {
            theirs = std::make_unique<juce::dsp::Oversampling<double>> (2, 0, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
            theirs->initProcessing (blockSize);
        });

        EXPECT_LE (ourBytes, theirBytes) << "blocks of " << blockSize;
    }
}

// Reading a state takes memory in proportion to its text, however densely the
// text is written with character references, as our writer stores every
// character beyond ASCII: a reader that copied the value built so far at each
// reference took memory, and time, in proportion to the square of it.
TEST_F (AllocationTest, ReadingAStateTakesMemoryInProportionToItsText)
{
    const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Q735><EXTRA id=\"e\" value=\"";
    const std::string end = "\"/></Q735>";

    const auto valueOf = [&] (const std::string& unit, size_t bytes)
    {
        std::string text = start;

        while (text.size() + unit.size() + end.size() <= bytes)
            text += unit;

        return TestSupport::blobOfText (text + end);
    };

    // The state the processor writes after it took one value of 390 KB of CJK characters.
    const auto ownAfterCjk = [&]
    {
        const auto taken = valueOf ("\xe4\xb8\xad", 390000);
        PluginProcessor other;
        other.setStateInformation (taken.getData(), (int) taken.getSize());
        juce::MemoryBlock own;
        other.getStateInformation (own);
        return own;
    }();

    struct Case { const char* what; juce::MemoryBlock blob; };
    const Case cases[] = {
        { "1 MiB of references", valueOf ("&#65;", 1024 * 1024) },
        { "1 MiB of references to CJK characters", valueOf ("&#20013;", 1024 * 1024) },
        { "the state written after a value of 390 KB of CJK characters", ownAfterCjk },
    };

    for (const auto& c : cases)
    {
        ASSERT_GT (c.blob.getSize(), 1000000u) << c.what;
        const auto bytes = bytesAllocatedBy ([&] { processor->setStateInformation (c.blob.getData(), (int) c.blob.getSize()); });
        EXPECT_LT (bytes, 64L * (long) c.blob.getSize()) << c.what;
        EXPECT_GT (processor->parameterTree.state.getChildWithProperty ("id", "e").getProperty ("value").toString().length(), 100000) << c.what;
    }
}

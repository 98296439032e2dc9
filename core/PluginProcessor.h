// The audio processor: one per plug-in instance.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "Constants.h"
#include "ParameterMirror.h"
#include "PresetFiles.h"
#include "SteppedParameter.h"
#include "../dsp/API5500.h"
#include "../dsp/BiquadFilter.h"
#include "../dsp/EqBand.h"
#include "../dsp/GainRamp.h"
#include "../dsp/HalfBandOversampler.h"
#include "../dsp/MixStage.h"
#include "../dsp/SaturationStages.h"
#include "../dsp/SaturationUnit.h"
#include "../dsp/SmoothedDelayLine.h"
#include "../dsp/StateVariableFilter.h"

#include <array>
#include <atomic>
#include <optional>

class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override             { return productName; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override                        {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override            { return 0.0; }
    bool acceptsMidi() const override                       { return false; }
    bool producesMidi() const override                      { return false; }
    bool isMidiEffect() const override                      { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override                         { return true; }
    int getNumPrograms() override                           { return 1; }
    int getCurrentProgram() override                        { return 0; }
    void setCurrentProgram (int) override                   {}
    const juce::String getProgramName (int index) override  { return index == 0 ? productName : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback (int timerID) override;

    void updateHostInfo();

    // The double-precision block routine (bypass, meters and the chain).
    void processDouble (juce::AudioBuffer<double>& block);

    // Settings entries kept beside the parameters in the state tree.
    juce::var getTreeValue (const juce::String& id, const juce::String& type);
    void setTreeValue (const juce::var& value, const juce::String& id, const juce::String& type);

    // The preset-name entry. Reading gives "Empty" when the state holds no
    // settings entry at all and "false" when none of them is the name; writing
    // does nothing when the state holds no settings entry at all.
    juce::String readPresetNameEntry();
    void writePresetNameEntry (const juce::String& name);

    // The state blob as a preset file of that name holds it: with the name
    // entry set and the mark of unsaved changes cleared. The live state is
    // left as it is.
    void getPresetState (const juce::String& name, juce::MemoryBlock& destData);

    // Stage switches (each addressed by a parameter identifier, any case).
    void setStageEnabled (const juce::String& id, int value);
    bool isStageEnabled (const juce::String& id) const;

    // Level meters for the editor: 0 input, 1 output.
    float getRmsMeterLevel (int which) const;
    float getPeakMeterLevel (int which) const;

    static float nearestStep (const juce::Array<float>& table, int value);

    // The preset-modified timer (timer 0), run while the preset bar exists.
    void startPresetModifiedTimer();
    void stopPresetModifiedTimer();

    // Tells the host about a latency that the audio thread has switched to.
    void reportPendingLatency();

    //==============================================================================
    DspContext dspContext;
    juce::String formatName;
    juce::String osName;
    juce::String presetFolder;
    juce::StringArray presetFiles;
    std::atomic<int> presetModified { 0 };

    // How many states setStateInformation has taken in (from the host, the
    // preset bar or the A/B switch); the preset bar notices by it a state
    // that did not come through the bar.
    std::atomic<juce::uint32> statesLoaded { 0 };
    juce::MemoryBlock stateSlotB;
    juce::MemoryBlock stateSlotA;
    int activeStateSlot = 0;
    juce::StringArray parameterIds;
    ParameterMirror parameterMirror;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameterTree;
    // Written by preparation, read by the editor on the message thread as well.
    std::atomic<double> preparedSampleRate { 44100.0 };
    std::atomic<int> preparedBlockSize { 512 };
    int preparedChannelCount = 2;

    static constexpr int numMeters = 12;
    static constexpr int numStageSwitches = 21;

private:
    // Whether hosts see a parameter's values as a continuum or as a few steps.
    enum class Steps { continuous, discrete };

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                            const juce::String& id, juce::String name, std::atomic<float>& mirror,
                            float minimum, float maximum, float interval, float skew,
                            std::function<juce::String (float, int)> valueToText,
                            std::function<std::optional<float> (const juce::String&)> textToValue,
                            Steps steps = Steps::continuous);

    // Preparation
    void prepareAll (double sampleRate, int maximumBlockSize);
    juce::dsp::ProcessSpec preparationSpec() const noexcept;
    void prepareBands (const juce::dsp::ProcessSpec& spec);
    void prepareSaturation();
    void createOversamplers();
    void prepareDelayAndOversampling (const juce::dsp::ProcessSpec& spec);
    void updateOversamplingAndLatency();
    void allocateBlockBuffers (int channels, int maximumBlockSize);

    // Chain
    void processChain (juce::AudioBuffer<double>& block);
    void processOversampled (juce::AudioBuffer<double>& buffer);
    void saturate (juce::AudioBuffer<double>& buffer) noexcept;
    void skipGainRamps() noexcept;
    void restartHammerSaturation() noexcept;
    void restartHammerSections() noexcept;
    void restartOversampledPath() noexcept;
    void markChainStopped() noexcept;
    void applyHighPass (juce::AudioBuffer<double>& buffer);
    void applyHighPassPosition (juce::AudioBuffer<double>& buffer);
    void updateHighPass (float drift);
    void updateLowPass (float drift);
    void applyDrift();
    bool stageOn (int index) const noexcept { return stageEnabled[(size_t) index].load (std::memory_order_relaxed) != 0; }

    // Dispatch
    void applyParameter (int index);
    void applyPendingParameters();
    float replacementForNonFinite (const juce::String& parameterID, const std::atomic<float>* mirror) const;
    // A parameter's default in its own units (normalised where it has no range).
    static float plainDefaultValue (const juce::AudioProcessorParameter&);
    // Its current value in its own units, or its default should that not be finite.
    static float currentPlainValue (const juce::RangedAudioParameter&);
    // Rewrites the stored numbers of a loaded state as text that is safe to read.
    void takeStoredNumbersSafely (juce::XmlElement& root) const;
    bool changesApplyAtOnce() const noexcept;
    void applyVoicing (float v);
    void applyEmulation (float v);
    void restartSectionTimers();

    // Meters. The RMS levels of channels 0 and 1 are measured once before the
    // input meters and once before the output meters; the meters read them.
    void measureRmsLevels (const juce::AudioBuffer<double>& block) noexcept;
    void updateFastMeter (int meter, const juce::AudioBuffer<double>& block, int channel);
    void updatePeakHoldMeter (int meter, const juce::AudioBuffer<double>& block, int channel, int mode);
    void updateInputMeters (const juce::AudioBuffer<double>& block);
    void updateOutputMeters (const juce::AudioBuffer<double>& block);
    void resetMeters();
    void advanceMeters();
    float meanMeterLevel (int first, int second, bool bothChannels) const;

    void processHostChunk (juce::AudioBuffer<float>& hostBuffer, int startSample, int numSamples);

public:
    //==============================================================================
    // Signal-processing members, in the order they are built.
    juce::AudioBuffer<double> workBuffer;
    juce::AudioBuffer<double> dryBuffer;
    double subsonicFrequency = (double) 4.92f;
    double subsonicQ = (double) 0.707f;

    // The audio thread's clock: the duration of the audio processed so far, in
    // milliseconds. The drift draws and the bands' refreshes are scheduled on
    // it, so a render faster than real time sounds as playback does.
    double audioClockMs = 0.0;
    static constexpr double longAgoMs = -1.0e9;
    double subsonicDriftTime = longAgoMs;
    BiquadFilter tremorFilter { 2 };
    EqBand bandLB  { 2, "LB" };
    EqBand bandLMB { 2, "LMB" };
    EqBand bandMHB { 3, "MHB" };
    EqBand bandHB  { 3, "HB" };
    BiquadFilter nyquistLowPass { 0 };
    BiquadFilter subsonicHighPass { 1 };
    double tremorDriftTime = longAgoMs;
    InputStage inputStage { &dspContext };
    ParallelSaturationStage parallelStage { &dspContext };
    double highPassDriftTime = longAgoMs, lowPassDriftTime = longAgoMs;
    std::unique_ptr<StateVariableFilter> highPassFilter;
    std::unique_ptr<StateVariableFilter> lowPassFilter;
    API5500<double> txtrSection { "TXTR" };
    API5500<double> txhpSection { "TXHP" };
    std::atomic<float> txemuType { 0.0f }, txemu { 0.0f };
    API5500<double> lowShelfSection { "lowShelf" };
    API5500<double> highShelfSection { "highShelf" };
    std::unique_ptr<GainRamp> preGainRamp, postGainRamp;
    bool gainRampsRanLastBlock = false;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> driveRamp;
    int shortBlockSamples = 0;      // of blocks too short for a whole drive step, not yet stepped
    SaturatorPair saturatorPair { &dspContext };
    HammerStage hammerStage { &dspContext };
    std::unique_ptr<P_939> sampleSaturator;
    float meterFloor = -60.0f;
    std::array<juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>, numMeters> meterLevels;
    std::unique_ptr<SmoothedDelayLine> mixDryDelay, bypassDelay;
    std::array<std::unique_ptr<HalfBandOversampler>, 4> oversamplers;
    std::atomic<int> oversamplingIndex { 0 };
    // What the latest block that ran the chain ran.
    bool hammerRanLastBlock = false, saturationRanOversampled = false;
    std::unique_ptr<MixStage> mixStage;
    std::array<std::atomic<int>, numStageSwitches> stageEnabled;

    // The saturation of the Hammer section, between its gain ramps: at the host
    // rate, or oversampled where "OS" is on and the rate allows it.
    bool saturationRunsOversampled() const noexcept;
    int oversamplingLatency() const noexcept;
    void processSaturation (juce::AudioBuffer<double>& buffer, bool oversampled) noexcept;

    // Preset upkeep and the start-up load of the "Default" preset.
    void loadStartupPreset();

    // Settings read from and written to the preset files.
    juce::var getDefaultPresetValue (const juce::String& id, const juce::String& type);
    void setValueInAllPresets (const juce::var& value, const juce::String& id, const juce::String& type);

    // Re-reads the high-pass position of the "Default" preset (never on the
    // audio thread); dispatch of "HPF" then takes it from here, without
    // touching a file. The second form reads only when this process has
    // written a "Default" preset since the last read (the meter timer asks).
    void refreshDefaultHighPassPosition();
    void refreshDefaultHighPassPositionIfRewritten();

private:
    //==============================================================================
    // Hand-over between the threads.

    // The thread that may change the signal-processing objects right now: the
    // audio thread while it runs a block, or the thread that constructs or
    // prepares the processor (preparation holds the callback lock).
    std::atomic<void*> exclusiveThread { nullptr };

    struct ExclusiveScope
    {
        explicit ExclusiveScope (PluginProcessor& p)
            : owner (p), previous (p.exclusiveThread.exchange (juce::Thread::getCurrentThreadId())) {}
        ~ExclusiveScope() { owner.exclusiveThread.store (previous); }

        PluginProcessor& owner;
        void* previous;
    };

    // Guards the state tree against a host thread saving or restoring while the
    // message thread writes a setting. Never taken on the audio thread.
    juce::CriticalSection stateLock;

    // Parameter changes from a thread other than the audio thread are stored in
    // the mirror at once and applied to the signal-processing objects by the
    // audio thread at the start of its next block.
    std::atomic<juce::uint64> pendingParameters { 0 };
    std::atomic<bool> presetTimerActive { false };

    // The latency chosen on the audio thread, told to the host from the message thread.
    std::atomic<int> pendingLatency { -1 };

    std::atomic<float> defaultHighPassPosition { 0.0f };
    PresetFiles::CachedPreset defaultPreset;
    std::atomic<juce::uint32> defaultPresetWritesSeen { 0 };
    std::atomic<bool> sectionTimersToRestart { false };

    // Level meters: the audio thread publishes each block's level; the meter
    // timer (message thread) turns them into the smoothed values, holds and
    // falls that the editor reads.
    struct MeterInput
    {
        std::atomic<float> highestLevel { noLevel };   // highest block level since the last tick
        std::atomic<float> latestLevel { noLevel };    // level of the latest block
        std::atomic<bool> fresh { false };

        static constexpr float noLevel = -1000.0f;
    };
    std::array<MeterInput, numMeters> meterInputs;
    std::atomic<bool> meterResetRequested { false };
    bool constructed = false;     // set once, at the end of the constructor
    std::atomic<double> meterSampleRate { 44100.0 };
    juce::uint32 lastHoldMaximumMs[2] = { 0, 0 };
    bool holdStarted[2] = { false, false };
    int peakHoldExpired[2] = { 0, 0 };
    float blockRmsLevels[2] = { -100.0f, -100.0f };

    void publishMeterLevel (int meter, float level) noexcept;
    void applyMeterReset();
    bool meterTimerCannotRun() const;

    // Block-entry buffers, allocated in preparation so the audio thread never allocates.
    juce::AudioBuffer<double> entryBuffer;
    juce::AudioBuffer<double> bypassBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

// What a plain VST3 host hands the module besides its frame: a stream over
// memory for the state it saves and restores, and a component handler that
// records what the module tells the host.
#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "tests/host/DirectHost.h"

#include <algorithm>
#include <map>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace PlainHost
{
    using namespace Steinberg;
    using DirectHost::sameInterface;

    // A stream over memory, as hosts hand the plug-in its saved state.
    class MemoryStream final : public IBStream, public ISizeableStream
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            // FUnknown is answered with the IBStream base, so any interface the caller asks for
            // resolves to a pointer into this one object.
            if (sameInterface (iid, IBStream::iid) || sameInterface (iid, FUnknown::iid))
                *object = static_cast<IBStream*> (this);
            else if (sameInterface (iid, ISizeableStream::iid))
                *object = static_cast<ISizeableStream*> (this);
            else
                return (*object = nullptr, kNoInterface);

            // A successful query hands out a counted reference, which the caller is expected to
            // release.
            addRef();
            return kResultOk;
        }

        // The stream belongs to the test; references only keep count.
        uint32 PLUGIN_API addRef() override   { return ++references; }
        // Release never deletes, so the count may reach zero while the stream lives on; the owner
        // must outlive every caller holding it.
        uint32 PLUGIN_API release() override  { return --references; }

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            // Clamps the copy to the bytes left and to a non-negative request: a 10-byte block at
            // position 8 asked for 5 copies 2, and a position past the end copies 0.
            const auto count = std::min (std::max<int64> (0, (int64) data.getSize() - position), std::max<int64> (0, numBytes));
            std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) count);
            position += count;

            if (numBytesRead != nullptr)
                *numBytesRead = (int32) count;

            // A short or empty read still succeeds; the caller learns how much came only through
            // numBytesRead.
            return kResultTrue;
        }

        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
        {
            if (numBytes < 0)
                return kInvalidArgument;

            // Grows the block just enough to hold the write: 4 bytes at position 2 with 6 written
            // grows it to 8.
            if ((size_t) (position + numBytes) > data.getSize())
                data.setSize ((size_t) (position + numBytes));

            data.copyFrom (buffer, (size_t) position, (size_t) numBytes);
            position += numBytes;

            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;

            return kResultTrue;
        }

        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            // Any mode other than set or current seeks from the end.
            const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) data.getSize();

            // Only a negative result is refused; a position past the end is kept, where reads
            // return nothing and writes grow the block.
            if (base + pos < 0)
                return kResultFalse;

            position = base + pos;

            if (result != nullptr)
                *result = position;

            return kResultTrue;
        }

        tresult PLUGIN_API tell (int64* pos) override
        {
            if (pos != nullptr)
                *pos = position;

            return kResultTrue;
        }

        tresult PLUGIN_API getStreamSize (int64& size) override  { size = (int64) data.getSize(); return kResultTrue; }
        // Resizing leaves the position alone, so it may end up past the new end.
        tresult PLUGIN_API setStreamSize (int64 size) override    { data.setSize ((size_t) size); return kResultTrue; }

        // Public so a test can fill or inspect the bytes directly; the position is not touched, so
        // a fresh stream reads from the start.
        juce::MemoryBlock data;

    private:
        int64 position = 0;
        // Starts at one, the owner's own reference.
        std::atomic<uint32> references { 1 };
    };

    // Records what the plug-in tells its host, from whichever thread it calls.
    class RecordingHandler final : public Vst::IComponentHandler
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            // Only the handler and FUnknown are answered; any other interface gets a null object.
            if (! sameInterface (iid, Vst::IComponentHandler::iid) && ! sameInterface (iid, FUnknown::iid))
                return (*object = nullptr, kNoInterface);

            *object = static_cast<Vst::IComponentHandler*> (this);
            addRef();
            return kResultOk;
        }

        uint32 PLUGIN_API addRef() override   { return ++references; }
        uint32 PLUGIN_API release() override  { return --references; }

        // Begin, perform and end each count once, so one whole gesture adds three; the count says
        // only whether any edit came.
        tresult PLUGIN_API beginEdit (Vst::ParamID) override                 { ++edits; return kResultOk; }
        tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { ++edits; return kResultOk; }
        tresult PLUGIN_API endEdit (Vst::ParamID) override                   { ++edits; return kResultOk; }

        tresult PLUGIN_API restartComponent (int32 flags) override
        {
            // Only restarts that announce changed values are recorded, by the thread that sent
            // them; other flags are ignored.
            if ((flags & Vst::kParamValuesChanged) != 0)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                valuesChangedOn.push_back (std::this_thread::get_id());
            }

            return kResultOk;
        }

        // Returns a copy taken under the lock, so it can be read while the plug-in still calls
        // from other threads.
        std::vector<std::thread::id> valuesChangedThreads()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return valuesChangedOn;
        }

        void reset()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            valuesChangedOn.clear();
            edits = 0;
        }

        std::atomic<int> edits { 0 };

    private:
        std::mutex mutex;
        std::vector<std::thread::id> valuesChangedOn;
        std::atomic<uint32> references { 1 };
    };

    // One instance as a host builds it, with the host's handler, and what its
    // controller shows.
    class RawInstance : public DirectHost::Instance
    {
    public:
        // The instance keeps the handler's address, so the handler must outlive it, as declaring
        // it first in an owning struct ensures.
        explicit RawInstance (RecordingHandler& handler) : DirectHost::Instance (&handler) {}

        // Every parameter's value as the controller shows it, by id.
        std::map<Vst::ParamID, double> controllerValues() const
        {
            std::map<Vst::ParamID, double> values;

            // Takes its ids from titles, so a parameter whose info could not be read has no value
            // here either.
            for (auto& [id, title] : titles())
                values[id] = controller->getParamNormalized (id);

            return values;
        }

        // Every parameter's title, by id.
        std::map<Vst::ParamID, juce::String> titles() const
        {
            std::map<Vst::ParamID, juce::String> result;

            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};

                // Indices whose info fails are skipped; a repeated id keeps the last title read.
                if (controller->getParameterInfo (i, info) == kResultOk)
                    result[info.id] = DirectHost::titleOf (info);
            }

            return result;
        }

        Vst::ParamID idOf (const juce::String& title) const
        {
            return DirectHost::parameterId (*controller, title);
        }
    };
}

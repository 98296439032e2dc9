// The context a host gives the module's factory belongs to the host: some
// hosts free it with the instance it came with, whatever its count of
// references, and one that counts them may free it once it has let go of its
// own. The factory outlives both, and must not call a context after that.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include "tests/host/DirectHost.h"

#include <atomic>

namespace
{
    using namespace Steinberg;
    using DirectHost::sameInterface;

    // A host's application context that stands, once its last reference has
    // gone, for one the host has freed: it then counts every call into it.
    class HostApplication final : public Vst::IHostApplication
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            callAfterFreeing();

            if (! sameInterface (iid, Vst::IHostApplication::iid) && ! sameInterface (iid, FUnknown::iid))
                return (*object = nullptr, kNoInterface);

            *object = static_cast<Vst::IHostApplication*> (this);
            addRef();
            return kResultOk;
        }

        uint32 PLUGIN_API addRef() override   { callAfterFreeing(); return ++references; }

        uint32 PLUGIN_API release() override
        {
            callAfterFreeing();

            if (--references == 0)
                freed = true;

            return references;
        }

        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            callAfterFreeing();
            name[0] = 0;
            return kResultOk;
        }

        tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
        {
            callAfterFreeing();
            *object = nullptr;
            return kNotImplemented;
        }

        std::atomic<bool> freed { false };
        std::atomic<int> callsAfterFreeing { 0 };

    private:
        void callAfterFreeing()
        {
            if (freed)
                ++callsAfterFreeing;
        }

        std::atomic<uint32> references { 1 };
    };
}

TEST (HostThatFreesItsContext, TheFactoryNeverCallsAContextItWasGivenOnceTheHostHasFreedIt)
{
    auto* factory = DirectHost::queryInterface<IPluginFactory3> (DirectHost::moduleFactory());
    ASSERT_NE (factory, nullptr);

    HostApplication context;
    EXPECT_EQ (factory->setHostContext (&context), kResultTrue);

    // The host lets go of the context, and frees it should no one hold it.
    context.release();

    {
        // Later instances come from the same factory, the host's new context
        // given to each in initialize() (here none, as a host may do).
        const DirectHost::Instance instance;
        EXPECT_TRUE (instance.ready);
    }

    factory->release();
    EXPECT_EQ (context.callsAfterFreeing.load(), 0) << "the factory called the context after the host had freed it";
}

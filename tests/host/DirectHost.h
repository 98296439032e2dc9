// A host of the plainest kind: it speaks to the module through its VST3
// interfaces alone, as hosts with a VST3 implementation of their own do. It
// loads the bundle's library, creates the component and the edit controller
// from the factory, and connects them both ways.
#pragma once

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "tests/host/HostSupport.h"

#include <cstring>
#include <dlfcn.h>

namespace DirectHost
{
    using namespace Steinberg;

    inline bool sameInterface (const TUID a, const FUID& b)
    {
        return FUnknownPrivate::iidEqual (a, b.toTUID());
    }

    template <typename Interface>
    Interface* queryInterface (FUnknown* object)
    {
        void* result = nullptr;
        return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
    }

    // The module's shared object inside the built bundle.
    inline juce::File moduleFile()
    {
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (HostSupport::bundlePath).getChildFile ("Contents"),
                                                                true, "*.so", juce::File::findFiles))
            return entry.getFile();

        return {};
    }

    // The module's factory, the library entered as the SDK asks of hosts on
    // Linux. It is never closed: the framework's own hosting may share it.
    inline IPluginFactory* moduleFactory()
    {
        static IPluginFactory* factory = []() -> IPluginFactory*
        {
            const auto file = moduleFile();
            auto* library = file.existsAsFile() ? dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL) : nullptr;
            auto* entry = library != nullptr ? reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry")) : nullptr;
            auto* getFactory = library != nullptr ? reinterpret_cast<IPluginFactory* (PLUGIN_API*)()> (dlsym (library, "GetPluginFactory")) : nullptr;

            if (entry == nullptr || getFactory == nullptr || ! entry (library))
                return nullptr;

            return getFactory();
        }();

        return factory;
    }

    // A parameter's title, as a host shows it.
    inline juce::String titleOf (const Vst::ParameterInfo& info)
    {
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)));
    }

    // The id of the controller's parameter with the title, as a host finds it
    // for its parameter view; kNoParamId when there is none.
    inline Vst::ParamID parameterId (Vst::IEditController& controller, const juce::String& title)
    {
        for (int32 i = 0; i < controller.getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};

            if (controller.getParameterInfo (i, info) == kResultOk && titleOf (info) == title)
                return info.id;
        }

        return Vst::kNoParamId;
    }

    // One instance as a host builds it: component and controller from the
    // factory, initialised, connected both ways, with the host's handler if
    // it gives one.
    class Instance
    {
    public:
        explicit Instance (Vst::IComponentHandler* handler = nullptr)
        {
            auto* factory = moduleFactory();

            if (factory == nullptr)
                return;

            for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
            {
                PClassInfo info {};

                if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
            }

            TUID controllerClass {};

            if (component == nullptr || component->initialize (nullptr) != kResultOk
                 || component->getControllerClassId (controllerClass) != kResultOk
                 || factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
                 || controller->initialize (nullptr) != kResultOk)
                return;

            componentPoint = queryInterface<Vst::IConnectionPoint> (component);
            controllerPoint = queryInterface<Vst::IConnectionPoint> (controller);

            if (componentPoint == nullptr || controllerPoint == nullptr)
                return;

            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);

            if (handler != nullptr)
                controller->setComponentHandler (handler);

            ready = true;
        }

        ~Instance()
        {
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }

            for (auto* point : { componentPoint, controllerPoint })
                if (point != nullptr)
                    point->release();

            if (controller != nullptr)
            {
                controller->setComponentHandler (nullptr);
                controller->terminate();
                controller->release();
            }

            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
        }

        bool ready = false;
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;

    private:
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Instance)
    };
}

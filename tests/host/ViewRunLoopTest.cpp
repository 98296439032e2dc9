// Two views of the module in a host that lends each view a run loop of its
// own (Carla): when the host lets go of one view, with or without telling it
// first that it was removed, the other window goes on being driven, and the
// run loop of the view that went (which its host may have freed with it) is
// never called again.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/gui/iplugview.h>

#include "tests/host/DirectHost.h"
#include "tests/host/HostFrame.h"
#include "tests/host/HostSupport.h"
#include "tests/unit/WindowSupport.h"

#include <array>
#include <memory>

namespace
{
    using namespace Steinberg;

    // One instance with its view open in a window of the host's own.
    struct OpenView
    {
        OpenView (::Display* d, int left)
            : display (d),
              parent (XCreateSimpleWindow (d, DefaultRootWindow (d), left, 20, 240, 689, 0,
                                           BlackPixel (d, DefaultScreen (d)), BlackPixel (d, DefaultScreen (d)))),
              frame (d, parent)
        {
            XMapWindow (display, parent);
            XSync (display, False);

            if (! host->ready)
                return;

            view = host->controller->createView (Vst::ViewType::kEditor);

            if (view == nullptr)
                return;

            view->setFrame (&frame);
            attached = view->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID) == kResultTrue;
        }

        ~OpenView()
        {
            close (true);
            XDestroyWindow (display, parent);
            XSync (display, False);
        }

        // The host lets go of the view and of the instance, telling the view
        // first that it was removed or not.
        void close (bool tellingRemoved)
        {
            if (view != nullptr)
            {
                if (tellingRemoved)
                {
                    view->removed();
                    view->setFrame (nullptr);
                }

                // A host that forgets removed() may well have freed its run loop already.
                frame.retire();
                view->release();
                view = nullptr;
            }

            host.reset();
        }

        juce::Image picture()   { return DirectHost::grabWindow (display, parent); }

        ::Display* display;
        ::Window parent;
        DirectHost::Frame frame;
        std::unique_ptr<DirectHost::Instance> host = std::make_unique<DirectHost::Instance>();
        IPlugView* view = nullptr;
        bool attached = false;
    };
}

TEST (HostWithARunLoopPerView, TheWindowLeftOpenIsStillDrivenWhenTheOtherViewGoes)
{
    const TestSupport::DisplayLock displayLock;
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    for (const auto tellingRemoved : { false, true })
    {
        SCOPED_TRACE (tellingRemoved ? "removed, then released" : "released without removed()");

        std::array<std::unique_ptr<OpenView>, 2> views { std::make_unique<OpenView> (display, 20),
                                                         std::make_unique<OpenView> (display, 400) };

        for (auto& v : views)
            ASSERT_TRUE (v->attached) << HostSupport::bundlePath;

        // The host serves both run loops until both panels are drawn.
        ASSERT_TRUE (TestSupport::stepUntil ([&]
        {
            for (auto& v : views)
                if (const auto shown = v->picture(); ! shown.isValid() || DirectHost::distinctColours (shown) < 1000)
                    return false;

            return true;
        }, [&] { for (auto& v : views) v->frame.serve(); }, 30000));

        // The shared handler sits in one of the two run loops; that view goes.
        const auto goes = views[0]->frame.registrations() > 0 ? 0u : 1u;
        auto& staying = *views[1 - goes];
        ASSERT_GT (views[goes]->frame.registrations(), 0u);
        ASSERT_EQ (staying.frame.registrations(), 0u);

        auto& gone = views[goes]->frame;
        views[goes]->close (tellingRemoved);

        EXPECT_GT (staying.frame.registrations(), 0u) << "the run loop of the view left open got none of the handler's descriptors";

        // A change of "Main Out" from the host shows in the window left open.
        const auto mainOut = DirectHost::parameterId (*staying.host->controller, "Main Out");
        ASSERT_NE (mainOut, Vst::kNoParamId);
        const juce::Rectangle<int> mainOutKnob { 17, 271, 50, 62 };
        const auto knob = [&] { return staying.picture().getClippedImage (mainOutKnob); };
        const auto before = knob();
        const auto value = staying.host->controller->getParamNormalized (mainOut);
        staying.host->controller->setParamNormalized (mainOut, value > 0.5 ? 0.1 : 0.9);

        const auto redrawn = TestSupport::stepUntil ([&] { return ! TestSupport::samePicture (knob(), before); },
                                                     [&] { staying.frame.serve(); }, 10000);

        EXPECT_TRUE (redrawn) << "the window left open did not redraw after the host changed its Main Out";
        TestSupport::saveScreenshot (staying.picture(), juce::String ("host-run-loop-per-view-") + (tellingRemoved ? "removed" : "released"));

        staying.close (true);
        EXPECT_EQ (gone.callsAfterRetiring.load(), 0) << "the run loop of the view that went was called after it went";
    }

    XCloseDisplay (display);
}

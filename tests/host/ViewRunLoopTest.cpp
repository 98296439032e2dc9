// Views of the module in a host that lends each view a run loop of its own
// (Carla), and drops one registration per unregisterEventHandler. When the host
// lets go of a view, with or without telling it first that it was removed, the
// other window goes on being driven, and the run loop of the view that went is
// never called again: the host may have freed it with the view. A host that
// keeps that run loop (the plug-in may still hold a reference to it) may call
// every handler it still holds, even once the last view has gone. A view
// attached twice holds one registration. A host may end its process with a
// window open.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/gui/iplugview.h>

#include "tests/host/DirectHost.h"
#include "tests/host/HostFrame.h"
#include "tests/host/HostSupport.h"
#include "tests/unit/OwnProcessSupport.h"
#include "tests/unit/WindowSupport.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace
{
    using namespace Steinberg;

    // Set in the process of a host that ends it with a window open.
    constexpr const char* endingProcessVariable = "VELMORA_ENDING_HOST";

    // What the host does with a view's run loop when it lets go of the view.
    enum class RunLoopAfterwards { freed, keptAlive };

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
        void close (bool tellingRemoved, RunLoopAfterwards runLoop = RunLoopAfterwards::freed)
        {
            if (view != nullptr)
            {
                if (tellingRemoved)
                {
                    view->removed();
                    view->setFrame (nullptr);
                }

                // A host that forgets removed() may well have freed its run loop already.
                if (runLoop == RunLoopAfterwards::freed)
                    frame.retire();

                view->release();
                view = nullptr;
            }

            host.reset();
        }

        juce::Image picture()   { return DirectHost::grabWindow (display, parent); }

        bool isDrawn()   { return DirectHost::showsPanel (picture()); }

        // The host serves the view's run loop until its panel is drawn.
        bool serveUntilDrawn()
        {
            return TestSupport::stepUntil ([this] { return isDrawn(); }, [this] { frame.serve(); }, 30000);
        }

        // A change of "Main Out" from the host shows in the window, with the
        // host serving this view's run loop alone.
        ::testing::AssertionResult redrawsAChangeFromTheHost()
        {
            const auto mainOut = DirectHost::parameterId (*host->controller, "Main Out");

            if (mainOut == Vst::kNoParamId)
                return ::testing::AssertionFailure() << "no Main Out";

            const juce::Rectangle<int> mainOutKnob { 17, 271, 50, 62 };
            const auto knob = [&] { return picture().getClippedImage (mainOutKnob); };
            const auto before = knob();
            const auto value = host->controller->getParamNormalized (mainOut);
            host->controller->setParamNormalized (mainOut, value > 0.5 ? 0.1 : 0.9);

            if (TestSupport::stepUntil ([&] { return ! TestSupport::samePicture (knob(), before); }, [&] { frame.serve(); }, 10000))
                return ::testing::AssertionSuccess();

            return ::testing::AssertionFailure() << "the window did not redraw after the host changed its Main Out";
        }

        ::Display* display;
        ::Window parent;
        DirectHost::Frame frame;
        std::unique_ptr<DirectHost::Instance> host = std::make_unique<DirectHost::Instance>();
        IPlugView* view = nullptr;
        bool attached = false;
    };
}

TEST (HostWithARunLoopPerView, TheWindowsLeftOpenAreStillDrivenWhenAnotherViewGoes)
{
    const TestSupport::DisplayLock displayLock;
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    for (const auto tellingRemoved : { false, true })
    {
        SCOPED_TRACE (tellingRemoved ? "removed, then released" : "released without removed()");

        std::array<std::unique_ptr<OpenView>, 3> views { std::make_unique<OpenView> (display, 20),
                                                         std::make_unique<OpenView> (display, 300),
                                                         std::make_unique<OpenView> (display, 580) };

        for (auto& v : views)
            ASSERT_TRUE (v->attached) << HostSupport::bundlePath;

        // The host serves every run loop until every panel is drawn.
        ASSERT_TRUE (TestSupport::stepUntil ([&] { return std::all_of (views.begin(), views.end(), [] (auto& v) { return v->isDrawn(); }); },
                                             [&] { for (auto& v : views) v->frame.serve(); }, 30000));

        // A view in the middle goes, then the first one.
        for (const auto goes : { 1u, 0u })
        {
            SCOPED_TRACE ("view " + std::to_string (goes) + " goes");
            views[goes]->close (tellingRemoved);

            for (auto& v : views)
                if (v->view != nullptr)
                    EXPECT_TRUE (v->redrawsAChangeFromTheHost()) << "in a window left open";
        }

        TestSupport::saveScreenshot (views[2]->picture(), juce::String ("host-run-loop-per-view-") + (tellingRemoved ? "removed" : "released"));

        views[2]->close (true);
        EXPECT_EQ (views[2]->frame.registrations(), 0u) << "the view left a registration in a run loop it was removed from";

        for (const auto gone : { 0u, 1u })
            EXPECT_EQ (views[gone]->frame.callsAfterRetiring.load(), 0) << "the run loop of view " << gone << " was called after it went";
    }

    XCloseDisplay (display);
}

TEST (HostWithARunLoopPerView, AViewAttachedTwiceHoldsOneRegistrationAndDropsIt)
{
    const TestSupport::DisplayLock displayLock;
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    {
        OpenView open (display, 20);
        ASSERT_TRUE (open.attached) << HostSupport::bundlePath;
        ASSERT_TRUE (open.serveUntilDrawn());

        const auto registered = open.frame.registrations();
        ASSERT_GT (registered, 0u);

        // Attached again without removed(), as some hosts do when they show a view again.
        ASSERT_EQ (open.view->attached (reinterpret_cast<void*> (open.parent), kPlatformTypeX11EmbedWindowID), kResultTrue);
        EXPECT_EQ (open.frame.registrations(), registered) << "the view registered with the same run loop twice";

        EXPECT_TRUE (open.redrawsAChangeFromTheHost());

        open.view->removed();
        EXPECT_EQ (open.frame.registrations(), 0u) << "the view left a registration in the run loop it was removed from";
    }

    XCloseDisplay (display);
}

TEST (HostWithARunLoopPerView, ARunLoopThatOutlivesTheLastViewHoldsNoHandlerThatIsGone)
{
    const TestSupport::DisplayLock displayLock;
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    for (const auto runLoop : { RunLoopAfterwards::keptAlive, RunLoopAfterwards::freed })
    {
        SCOPED_TRACE (runLoop == RunLoopAfterwards::keptAlive ? "run loop kept alive" : "run loop freed with the view");

        OpenView last (display, 20);
        ASSERT_TRUE (last.attached) << HostSupport::bundlePath;
        ASSERT_TRUE (last.serveUntilDrawn());

        // The last view goes without removed(), and its instance with it.
        last.close (false, runLoop);

        if (runLoop == RunLoopAfterwards::keptAlive)
        {
            // The plug-in keeps the reference it took, so a host that counts
            // them keeps the run loop, and calls whatever is registered there:
            // a handler that is gone takes the process down here (under
            // AddressSanitizer, as a use after free).
            EXPECT_GT (last.frame.referencesTaken(), 0u);

            for (int i = 0; i < 3; ++i)
            {
                last.frame.callEveryHandler();
                last.frame.serve();
            }
        }
        else
        {
            EXPECT_EQ (last.frame.callsAfterRetiring.load(), 0) << "the run loop freed with the view was called after it went";
        }
    }

    // A new view afterwards is driven as the first ones were.
    {
        OpenView next (display, 400);
        ASSERT_TRUE (next.attached);
        ASSERT_TRUE (next.serveUntilDrawn());
        EXPECT_TRUE (next.redrawsAChangeFromTheHost());
    }

    XCloseDisplay (display);
}

TEST (HostWithARunLoopPerView, AHostThatEndsItsProcessWithAWindowOpenEndsIt)
{
    if (std::getenv (endingProcessVariable) == nullptr)
    {
        const TestSupport::DisplayLock displayLock;
        // A process that does not end is stopped after a minute.
        EXPECT_TRUE (TestSupport::endedCleanly (HostSupport::runInOwnProcess (TestSupport::currentTestName(),
                                                                              { { endingProcessVariable, "1" } },
                                                                              std::chrono::minutes (1))));
        return;
    }

    // The host's own process, which ends while the host serves the window's run loop.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    OpenView open (display, 20);
    ASSERT_TRUE (open.attached) << HostSupport::bundlePath;
    ASSERT_TRUE (open.serveUntilDrawn());
    std::exit (0);
}

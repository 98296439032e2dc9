// A host whose X error handler ends the process at the first error, as GTK's
// does (Ardour, and every GTK host): the plug-in's window embedded in the
// host's window while other windows of the host come and go. The plug-in asks
// the X server about windows it does not own (the window with the focus and
// its ancestors, for every focus message and every configured top-level
// window), and they may go between two of its requests; no error of these may
// reach the host's handler. The host is a plain one (its own VST3 hosting
// through the module's factory) in a process of its own, as the handler ends it.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/gui/iplugview.h>

#include "tests/host/DirectHost.h"
#include "tests/host/HostFrame.h"
#include "tests/host/HostSupport.h"
#include "tests/unit/WindowSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
    using namespace Steinberg;

    // Set in the process that runs the host.
    constexpr const char* hostProcessVariable = "VELMORA_FATAL_X_ERROR_HOST";

    int endTheHost (Display*, XErrorEvent* event)
    {
        std::fprintf (stderr, "The host's X error handler was called: error %d, request %d.%d, resource 0x%lx\n",
                      (int) event->error_code, (int) event->request_code, (int) event->minor_code, event->resourceid);
        std::fflush (stderr);
        std::_Exit (3);
    }

    // Another part of the host, with a connection and a thread of its own, as
    // the user opens and closes its windows: inside a window of its own, over
    // and over, it opens a window holding a deep stack of windows, gives the
    // innermost one the focus, and destroys the one it opened before, with all
    // its windows. The focus then lies, nearly all the time, in a window that
    // goes while the plug-in walks up from it. (Inside a window of its own:
    // the plug-in hears of every top-level window's changes, and would spend
    // its time on them.)
    class ComingAndGoingWindows
    {
    public:
        explicit ComingAndGoingWindows (::Window holderToUse) : holder (holderToUse), thread ([this] { run(); }) {}

        ~ComingAndGoingWindows()
        {
            stop = true;
            thread.join();
        }

        std::atomic<int> rounds { 0 };

    private:
        void run()
        {
            auto* display = XOpenDisplay (nullptr);

            if (display == nullptr)
                return;

            ::Window previous = 0;

            while (! stop)
            {
                const auto window = XCreateSimpleWindow (display, holder, 0, 0, 100, 100, 0, 0, 0);
                auto innermost = window;

                for (int depth = 0; depth < 30; ++depth)
                {
                    innermost = XCreateSimpleWindow (display, innermost, 1, 1, 90, 90, 0, 0, 0);
                    XMapWindow (display, innermost);
                }

                XMapWindow (display, window);
                XSetInputFocus (display, innermost, RevertToParent, CurrentTime);

                if (previous != 0)
                    XDestroyWindow (display, previous);

                previous = window;
                XSync (display, False);
                ++rounds;
            }

            if (previous != 0)
                XDestroyWindow (display, previous);

            XCloseDisplay (display);
        }

        const ::Window holder;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    // An XEMBED focus message from the host's embedding window, as GTK's
    // socket sends one whenever its top-level window gains or loses the focus.
    void sendXEmbedFocus (Display* display, ::Window window, bool in)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "_XEMBED", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = in ? 4 : 5;   // XEMBED_FOCUS_IN, XEMBED_FOCUS_OUT
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    // The plug-in's window inside the host's.
    ::Window childOf (Display* display, ::Window parent)
    {
        ::Window root = 0, itsParent = 0, *children = nullptr, found = 0;
        unsigned int count = 0;

        if (XQueryTree (display, parent, &root, &itsParent, &children, &count) != 0 && count > 0)
            found = children[0];

        if (children != nullptr)
            XFree (children);

        return found;
    }
}

TEST (HostWithAFatalXErrorHandler, NeverSeesAnErrorWhileItsWindowsComeAndGo)
{
    if (std::getenv (hostProcessVariable) == nullptr)
    {
        // The host's windows take the focus: no other test's windows may be open meanwhile.
        const TestSupport::DisplayLock displayLock;
        EXPECT_TRUE (TestSupport::endedCleanly (HostSupport::runInOwnProcess ("HostWithAFatalXErrorHandler.*",
                                                                              { { hostProcessVariable, "1" } })));
        return;
    }

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    const auto screen = DefaultScreen (display);
    const auto parent = DirectHost::openHostWindow (display);

    auto host = std::make_unique<DirectHost::Instance>();
    ASSERT_TRUE (host->ready) << HostSupport::bundlePath;

    XSetErrorHandler (endTheHost);

    DirectHost::Frame frame (display, parent);
    auto* view = host->controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    view->setFrame (&frame);
    ASSERT_EQ (view->attached (reinterpret_cast<void*> (parent), kPlatformTypeX11EmbedWindowID), kResultTrue);

    const auto drawn = [&]
    {
        return DirectHost::showsPanel (DirectHost::grabWindow (display, parent));
    };

    ASSERT_TRUE (TestSupport::stepUntil (drawn, [&] { frame.serve(); }, 30000)) << "the panel was not drawn";

    const auto pluginWindow = childOf (display, parent);
    ASSERT_NE (pluginWindow, (::Window) 0);

    // The plug-in's window had the focus, which the host's other windows now
    // take and lose again and again. The host's embedding window passes each
    // change on (the focus messages), and the host moves a window of its own
    // (the plug-in hears of every top-level window that is configured); the
    // plug-in takes them in turn, each time the run loop serves it. Ctrl+Alt
    // are held with the pointer over the coming and going windows, so that
    // the panel, at each of its ticks, walks down through them to find the
    // window under the pointer.
    XSetWindowAttributes overrideRedirect {};
    overrideRedirect.override_redirect = True;
    const auto holder = XCreateWindow (display, RootWindow (display, screen), 1700, 1400, 120, 120, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect, &overrideRedirect);
    XMapWindow (display, holder);
    XSetInputFocus (display, pluginWindow, RevertToParent, CurrentTime);
    XTestFakeMotionEvent (display, screen, 1760, 1460, CurrentTime);
    XSync (display, False);

    {
        const TestSupport::HeldKey ctrl (XK_Control_L), alt (XK_Alt_L);
        ComingAndGoingWindows others (holder);
        int messages = 0;

        TestSupport::stepUntil ([&] { return messages >= 400 && others.rounds.load() >= 400; }, [&]
        {
            sendXEmbedFocus (display, pluginWindow, messages % 2 == 1);
            XMoveWindow (display, holder, 1700 + messages % 40, 1400);
            XFlush (display);
            ++messages;
            frame.serve();
        }, 120000);

        EXPECT_GE (others.rounds.load(), 400);
    }

    XDestroyWindow (display, holder);

    // The plug-in's window goes on working: a real click on its polarity
    // switch, at (28, 667, 22, 19), reaches the parameter.
    const auto polarity = DirectHost::parameterId (*host->controller, "Polarity");
    ASSERT_NE (polarity, Vst::kNoParamId);
    const auto before = host->controller->getParamNormalized (polarity);

    XTestFakeMotionEvent (display, screen, 39, 676, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);

    EXPECT_TRUE (TestSupport::stepUntil ([&] { return host->controller->getParamNormalized (polarity) != before; },
                                         [&] { frame.serve(); }, 30000))
        << "a click on the plug-in's window did nothing";
    EXPECT_TRUE (drawn());

    DirectHost::closeView (view);
    host.reset();

    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}

// The window frame of a host with a VST3 implementation of its own: it takes
// the view's size requests and lends the view its run loop, whose descriptors
// and timers the host serves on its own thread. Its unregisterEventHandler
// drops one registration, as Carla's and the framework's own hosts do, and it
// counts the references taken to it. And what such a host reads back of the
// window it gave the view.
#pragma once

#include <juce_graphics/juce_graphics.h>
#include <pluginterfaces/gui/iplugview.h>

#include "tests/unit/WindowSupport.h"

#include <algorithm>
#include <atomic>
#include <poll.h>
#include <set>
#include <vector>

namespace DirectHost
{
    using namespace Steinberg;

    class Frame : public IPlugFrame, public Linux::IRunLoop
    {
    public:
        Frame (::Display* d, ::Window w) : display (d), window (w) {}

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
        {
            if (calledAfterRetiring())
                return kResultFalse;

            XResizeWindow (display, window, (unsigned int) size->getWidth(), (unsigned int) size->getHeight());
            XSync (display, False);
            return view->onSize (size);
        }

        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (calledAfterRetiring())
                return kResultFalse;

            handlers.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            if (calledAfterRetiring())
                return kResultFalse;

            const auto found = std::find_if (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.handler == handler; });

            if (found == handlers.end())
                return kInvalidArgument;

            handlers.erase (found);
            return kResultTrue;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
        {
            if (calledAfterRetiring())
                return kResultFalse;

            timers.push_back ({ handler, (double) milliseconds, juce::Time::getMillisecondCounterHiRes() });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            if (calledAfterRetiring())
                return kResultFalse;

            timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (auto& t) { return t.handler == handler; }),
                          timers.end());
            return kResultTrue;
        }

        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            *object = nullptr;

            if (calledAfterRetiring())
                return kNoInterface;

            if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
                *object = static_cast<Linux::IRunLoop*> (this);
            else if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
                *object = static_cast<IPlugFrame*> (this);
            else
                return kNoInterface;

            addRef();
            return kResultOk;
        }

        // Counted, but the frame lives on the test's stack, longer than the view
        // that holds it: the test decides whether the host keeps it.
        uint32 PLUGIN_API addRef() override    { calledAfterRetiring(); return ++references; }
        uint32 PLUGIN_API release() override   { calledAfterRetiring(); return --references; }

        // Calls the handlers whose descriptors have something to read, and the
        // timers that are due; waits a few milliseconds when none has.
        void serve()
        {
            std::vector<pollfd> waits;

            for (auto& h : handlers)
                waits.push_back ({ h.fd, POLLIN, 0 });

            poll (waits.data(), (nfds_t) waits.size(), 5);

            // A handler may unregister itself or others while it is called.
            for (auto& w : waits)
                if ((w.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                    for (auto h : std::vector<Handler> (handlers))
                        if (h.fd == w.fd)
                            h.handler->onFDIsSet (h.fd);

            const auto now = juce::Time::getMillisecondCounterHiRes();

            for (auto t : std::vector<Timer> (timers))
            {
                if (now - t.last >= t.interval)
                {
                    for (auto& registered : timers)
                        if (registered.handler == t.handler)
                            registered.last = now;

                    t.handler->onTimer();
                }
            }
        }

        // Calls every handler registered here, whether its descriptor is ready
        // or not, as a host that keeps the run loop may.
        void callEveryHandler()
        {
            for (auto h : std::vector<Handler> (handlers))
                h.handler->onFDIsSet (h.fd);
        }

        // How many descriptors and timers the plug-in has registered here.
        size_t registrations() const   { return handlers.size() + timers.size(); }

        // The references taken to the frame beyond the host's own.
        uint32 referencesTaken() const   { return references.load() - 1; }

        // From here on the frame stands for one its host has freed: it is
        // neither served nor answers, and counts every call into it.
        void retire()   { retired = true; }

        std::atomic<int> callsAfterRetiring { 0 };

    private:
        struct Handler { Linux::IEventHandler* handler; int fd; };
        struct Timer { Linux::ITimerHandler* handler; double interval, last; };

        bool calledAfterRetiring()
        {
            if (! retired)
                return false;

            ++callsAfterRetiring;
            return true;
        }

        ::Display* display;
        ::Window window;
        std::vector<Handler> handlers;
        std::vector<Timer> timers;
        std::atomic<bool> retired { false };
        std::atomic<uint32> references { 1 };
    };

    // What the host reads back of the window: the screen's pixels over it,
    // children included.
    inline juce::Image grabWindow (::Display* display, ::Window window)
    {
        XWindowAttributes attributes;

        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
            return {};

        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return TestSupport::screenPicture (display, { x, y, attributes.width, attributes.height });
    }

    // A drawn panel has its picture's many colours; an empty or black window has a few.
    inline int distinctColours (const juce::Image& image)
    {
        std::set<juce::uint32> colours;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return (int) colours.size();
    }

    // Whether the picture of the host's window shows the plug-in's panel drawn.
    inline bool showsPanel (const juce::Image& picture)
    {
        return picture.isValid() && distinctColours (picture) > 1000;
    }

    // The host's top-level window for a view at the panel's first size, shown
    // at the screen's top left (without a window manager, exactly there).
    inline ::Window openHostWindow (::Display* display)
    {
        const auto screen = DefaultScreen (display);
        const auto window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 240, 689, 0,
                                                 BlackPixel (display, screen), BlackPixel (display, screen));
        XMapWindow (display, window);
        XSync (display, False);
        return window;
    }

    // Takes the view out of the host's window and lets it go, as a host closing it does.
    inline void closeView (IPlugView* view)
    {
        view->removed();
        view->setFrame (nullptr);
        view->release();
    }
}

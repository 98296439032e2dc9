// Real windows for tests: a top-level window that holds an editor as a
// host's frame does, the message loop, and pointer input through the X server.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace TestSupport
{
    // Tests that open windows share the display's pointer and keyboard focus,
    // so test processes running side by side take turns: each holds this for
    // as long as its windows are open.
    class DisplayLock
    {
    public:
        DisplayLock()   { lock.enter(); }
        ~DisplayLock()  { lock.exit(); }

    private:
        juce::InterProcessLock lock { "velmora-display-" + juce::String (std::getenv ("DISPLAY")).retainCharacters ("0123456789") };
    };

    // Lets the message loop run: timers, repaints, asynchronous calls.
    inline void pumpMessages (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Takes short steps (of an event loop) until the condition holds or the
    // limit passes; answers whether it holds.
    template <typename Condition, typename Step>
    bool stepUntil (Condition&& condition, Step&& step, int limitMilliseconds)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() - start > limitMilliseconds)
                return condition();

            step();
        }

        return true;
    }

    // Lets the message loop run until the condition holds or the limit passes;
    // answers whether it holds. The limit is generous: a busy machine may take
    // many times longer than an idle one, and a test that meets its condition
    // early does not wait for it.
    template <typename Condition>
    bool pumpUntil (Condition&& condition, int limitMilliseconds = 10000)
    {
        return stepUntil (condition, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }, limitMilliseconds);
    }

    // Moves the pointer and presses (and releases) the left button through the
    // X server, so the event reaches the window as a user's click does.
    inline void pointerTo (juce::Point<int> screenPosition)
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
            XFlush (display);
            XCloseDisplay (display);
        }

        pumpMessages (60);
    }

    inline void pressButton (bool down)
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
            XFlush (display);
            XCloseDisplay (display);
        }

        pumpMessages (60);
    }

    inline void clickAt (juce::Point<int> screenPosition)
    {
        pointerTo (screenPosition);
        pressButton (true);
        pressButton (false);
    }

    // Presses and releases a key through the X server; it goes to the window
    // that has the X input focus, or to the one under the pointer.
    inline void typeKey (KeySym key)
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            const auto code = XKeysymToKeycode (display, key);
            XTestFakeKeyEvent (display, code, True, CurrentTime);
            XTestFakeKeyEvent (display, code, False, CurrentTime);
            XFlush (display);
            XCloseDisplay (display);
        }

        pumpMessages (60);
    }

    // Gives a window the X input focus, as a window manager does when the
    // user clicks into it.
    inline void focusWindow (juce::Component& window)
    {
        if (auto* peer = window.getPeer())
        {
            if (auto* display = XOpenDisplay (nullptr))
            {
                XSetInputFocus (display, (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()), RevertToParent, CurrentTime);
                XFlush (display);
                XCloseDisplay (display);
            }
        }

        pumpMessages (60);
    }

    // The top-level window that holds an editor and follows its size.
    class HostWindow : public juce::Component
    {
    public:
        explicit HostWindow (juce::Component& content)
        {
            addAndMakeVisible (content);
            setSize (content.getWidth(), content.getHeight());
            setOpaque (true);
            addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            setTopLeftPosition (20, 20);
            setVisible (true);

            // Without a window manager nothing hands out the keyboard focus;
            // take it as a host's frame window would have it.
            toFront (true);
        }

        ~HostWindow() override
        {
            removeAllChildren();
        }

        void paint (juce::Graphics& g) override            { g.fillAll (juce::Colours::black); }

        void childBoundsChanged (juce::Component* child) override
        {
            if (child != nullptr)
                setSize (child->getWidth(), child->getHeight());
        }
    };
}


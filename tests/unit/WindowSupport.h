// Real windows for tests: a top-level window that holds an editor as a
// host's frame does, the message loop, and pointer and key input through the
// X server.
//
// Tests wait for what they check, never for a fixed time: pumpUntil lets the
// message loop run until a condition holds (with a generous limit), the input
// functions return once the framework has taken the event where it can tell,
// and handlePendingMessages and waitForPaint mark the points after which a
// test may check that something has not happened.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <utility>

namespace TestSupport
{
    //==============================================================================
    // Lets the message loop run for a while. Only for letting the loop settle
    // before an action; before a check, wait for its condition instead.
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

    // Lets the message loop run until every message posted before the call
    // (asynchronous updates, clicks, change notices, timer callbacks already
    // due) has been handled; with more rounds, also those that these posted in
    // turn, and so on.
    inline bool handlePendingMessages (int rounds = 1)
    {
        for (int round = 0; round < rounds; ++round)
        {
            auto handled = std::make_shared<std::atomic<bool>> (false);
            juce::MessageManager::callAsync ([handled] { handled->store (true); });

            if (! pumpUntil ([&handled] { return handled->load(); }))
                return false;
        }

        return true;
    }

    // Clicks the button as the framework's triggerClick does (later, on the
    // message loop) and returns once the click, and what its handlers posted,
    // have been handled.
    inline void click (juce::Button& button)
    {
        button.triggerClick();
        handlePendingMessages (2);
    }

    // A clear component laid over another for as long as it lives; it is drawn
    // in the same pass as the component under it, just after it.
    class PaintWatch : public juce::Component
    {
    public:
        explicit PaintWatch (juce::Component& watchedComponent)
            : watched (&watchedComponent)
        {
            setInterceptsMouseClicks (false, false);
            setBounds (watchedComponent.getLocalBounds());
            watchedComponent.addAndMakeVisible (this);
            watchedComponent.repaint();
        }

        ~PaintWatch() override
        {
            if (watched != nullptr)
                watched->removeChildComponent (this);
        }

        void paint (juce::Graphics&) override   { painted = true; }

        bool painted = false;

    private:
        juce::Component::SafePointer<juce::Component> watched;
    };

    // Lets the message loop run until the component, which must be showing,
    // has drawn itself on the screen again; answers whether it has.
    inline bool waitForPaint (juce::Component& component)
    {
        const PaintWatch watch (component);
        return pumpUntil ([&watch] { return watch.painted; });
    }

    //==============================================================================
    // Runs the function with a connection of its own to the X server and
    // returns once the server has handled everything the function asked of it.
    template <typename Function>
    void withServer (Function&& function)
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            function (display);
            XSync (display, False);
            XCloseDisplay (display);
        }
    }

    // Presses or releases a key on the connection (a key the keyboard lacks: nothing).
    inline void fakeKey (Display* display, KeySym key, bool down)
    {
        if (const auto code = XKeysymToKeycode (display, key); code != 0)
            XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime);
    }

    // Presses or releases a key through the X server.
    inline void sendKey (KeySym key, bool down)
    {
        withServer ([key, down] (Display* display) { fakeKey (display, key, down); });
    }

    // Lets go of every modifier key (Shift, Ctrl, Alt, Super and Meta, both
    // sides, and AltGr) and of the pointer's buttons. The X server keeps what
    // a test process pressed down for the next one, should it end without
    // letting go; keys and buttons that are not down stay as they are.
    inline void releaseHeldInput()
    {
        withServer ([] (Display* display)
        {
            const KeySym modifiers[] = { XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R,
                                         XK_Super_L, XK_Super_R, XK_Meta_L, XK_Meta_R, XK_ISO_Level3_Shift };

            for (auto key : modifiers)
                fakeKey (display, key, false);

            for (unsigned int button = 1; button <= 3; ++button)
                XTestFakeButtonEvent (display, button, False, CurrentTime);
        });
    }

    // Holds a key down through the X server for as long as it lives: the key
    // goes up again however the scope ends, an assertion that returns early
    // included.
    class HeldKey
    {
    public:
        explicit HeldKey (KeySym keyToHold)
            : key (keyToHold)
        {
            sendKey (key, true);
        }

        ~HeldKey()   { release(); }

        void release()
        {
            if (std::exchange (held, false))
                sendKey (key, false);
        }

        HeldKey (const HeldKey&) = delete;
        HeldKey& operator= (const HeldKey&) = delete;

    private:
        KeySym key;
        bool held = true;
    };

    // Presses and releases a key through the X server; it goes to the window
    // that has the X input focus, or to the one under the pointer. Wait for
    // what the key does before checking it.
    inline void typeKey (KeySym key)
    {
        withServer ([key] (Display* display)
        {
            fakeKey (display, key, true);
            fakeKey (display, key, false);
        });

        pumpMessages (30);
    }

    //==============================================================================
    // The deepest X window under the pointer, as the server sees it.
    inline ::Window windowUnderPointer (Display* display)
    {
        auto current = DefaultRootWindow (display);

        for (int depth = 0; depth < 64; ++depth)
        {
            ::Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;

            if (XQueryPointer (display, current, &root, &child, &rootX, &rootY, &x, &y, &mask) == False || child == 0)
                break;

            current = child;
        }

        return current;
    }

    // The X window of a peer.
    inline ::Window nativeWindowOf (const juce::ComponentPeer& peer)
    {
        return (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    }

    // Whether the X window is one of this process's windows, whose pointer
    // events the framework here gets (not another one's, such as a hosted
    // plug-in's view, nor the desktop's).
    inline bool isFrameworkWindow (::Window window)
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (nativeWindowOf (*juce::ComponentPeer::getPeer (i)) == window)
                return true;

        return false;
    }

    // Moves the pointer through the X server, so that the move reaches the
    // windows as a user's does. Where it lands in one of this process's
    // windows, it returns once the framework has taken the move: the component
    // it finds under the pointer is then the one at that position. (While a
    // button is held the pressed component keeps the pointer; the release,
    // which the framework takes after the move, is waited for instead.)
    inline void pointerTo (juce::Point<int> screenPosition)
    {
        auto landsInFrameworkWindow = false;

        withServer ([screenPosition, &landsInFrameworkWindow] (Display* display)
        {
            ::Window root = 0, child = 0;
            int x = 0, y = 0, windowX = 0, windowY = 0;
            unsigned int mask = 0;

            if (XQueryPointer (display, DefaultRootWindow (display), &root, &child, &x, &y, &windowX, &windowY, &mask) != False
                 && juce::Point<int> (x, y) == screenPosition)
                return;

            XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
            XSync (display, False);
            landsInFrameworkWindow = isFrameworkWindow (windowUnderPointer (display));
        });

        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();

        if (landsInFrameworkWindow && ! mouse.isDragging())
            pumpUntil ([&mouse, screenPosition]
            {
                return mouse.getComponentUnderMouse() == juce::Desktop::getInstance().findComponentAt (screenPosition);
            });
        else
            pumpMessages (20);
    }

    // Presses or releases the left button through the X server. Where the
    // press lands in one of this process's windows (and for its release), it
    // returns once the framework has taken it.
    inline void pressButton (bool down)
    {
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        auto reachesFramework = ! down && mouse.isDragging();

        withServer ([down, &reachesFramework] (Display* display)
        {
            if (down)
                reachesFramework = isFrameworkWindow (windowUnderPointer (display));

            XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        });

        if (reachesFramework)
            pumpUntil ([&mouse, down] { return mouse.isDragging() == down; });
        else
            pumpMessages (20);
    }

    inline void clickAt (juce::Point<int> screenPosition)
    {
        pointerTo (screenPosition);
        pressButton (true);
        pressButton (false);
    }

    //==============================================================================
    // Whether the X server shows the top-level window that holds the component
    // at the size and place the framework gave it (without a window manager,
    // exactly those). Only top-level windows of this process are asked about,
    // so the question can never name a window the server does not know.
    inline bool isShownOnServer (const juce::Component& component)
    {
        auto* peer = component.getPeer();

        if (peer == nullptr)
            return false;

        const auto window = nativeWindowOf (*peer);
        const auto bounds = peer->getBounds();
        auto shown = false;

        withServer ([window, bounds, &shown] (Display* display)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
                return;

            for (unsigned int i = 0; i < count && ! shown; ++i)
            {
                XWindowAttributes attributes;

                if (children[i] == window && XGetWindowAttributes (display, window, &attributes) != 0)
                    shown = attributes.map_state == IsViewable
                         && juce::Rectangle<int> (attributes.x, attributes.y, attributes.width, attributes.height) == bounds;
            }

            if (children != nullptr)
                XFree (children);
        });

        return shown;
    }

    // What the screen shows in an area, read back from the X server over the
    // connection; an invalid image when the server cannot give it.
    inline juce::Image screenPicture (Display* display, juce::Rectangle<int> area)
    {
        auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                 (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

        if (image == nullptr)
            return {};

        juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                picture.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000 | XGetPixel (image, x, y))));

        XDestroyImage (image);
        return picture;
    }

    // Whether two pictures of one size show the same pixels.
    inline bool samePicture (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // What the display shows in an area of the screen; no picture when the
    // server cannot say.
    inline juce::Image grabScreen (juce::Rectangle<int> area)
    {
        juce::Image picture;
        withServer ([&] (Display* display) { picture = screenPicture (display, area); });
        return picture;
    }

    // Whether the picture shows anything but black, all that an empty host
    // window shows; false without a picture.
    inline bool drawnOver (const juce::Image& picture)
    {
        return picture.isValid() && ! samePicture (picture, juce::Image (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true));
    }

    // Where a screenshot of the given name goes: screenshots/<name>.png in the build folder.
    inline juce::File screenshotFile (const juce::String& name)
    {
        return juce::File (VELMORA_BINARY_DIR).getChildFile ("screenshots").getChildFile (name + ".png");
    }

    // Writes the image to screenshots/<name>.png in the build folder; false if
    // the folder, the file or the picture could not be written.
    inline bool saveScreenshot (const juce::Image& image, const juce::String& name)
    {
        const auto file = screenshotFile (name);

        if (! file.getParentDirectory().createDirectory())
            return false;

        file.deleteFile();

        juce::FileOutputStream stream (file);
        return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    // Gives a window the X input focus, as a window manager does when the
    // user clicks into it.
    inline void focusWindow (juce::Component& window)
    {
        if (auto* peer = window.getPeer())
            withServer ([handle = nativeWindowOf (*peer)] (Display* display) { XSetInputFocus (display, handle, RevertToParent, CurrentTime); });

        pumpMessages (20);
    }

    //==============================================================================
    // Tests that open windows share the display's pointer and keyboard focus,
    // so test processes running side by side take turns: each holds this for
    // as long as its windows are open. (CTest runs such tests one after
    // another; the lock keeps turns for runs by hand.) Taking and handing on
    // the display lets go of keys and buttons a test before may have left
    // down, and a test starts with the pointer in the screen's far corner,
    // away from every window, wherever the test before left it.
    class DisplayLock
    {
    public:
        DisplayLock()
        {
            lock.enter();
            releaseHeldInput();

            withServer ([] (Display* display)
            {
                const auto screen = DefaultScreen (display);
                XTestFakeMotionEvent (display, screen, DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1, CurrentTime);
            });
        }

        ~DisplayLock()
        {
            releaseHeldInput();
            lock.exit();
        }

        // One lock per X server: the display's host and number, without the
        // screen (":5" and ":5.0" are one server).
        static juce::String lockName()
        {
            const juce::String display (std::getenv ("DISPLAY"));
            auto host = display.upToLastOccurrenceOf (":", false, false);
            const auto number = display.fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false);

            if (host == "unix" || host == "localhost")
                host = {};

            const auto safe = [] (const juce::String& text)
            {
                return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
            };

            return "velmora-display-" + (host.isEmpty() ? juce::String() : safe (host) + "-") + safe (number);
        }

    private:
        juce::InterProcessLock lock { lockName() };
    };

    //==============================================================================
    // The top-level window that holds an editor and follows its size. It is
    // shown on the X server when the constructor returns.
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

            pumpUntil ([this] { return isShownOnServer (*this); });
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

    //==============================================================================
    // The rows of the open popup list, top to bottom, and the list's window:
    // the one window on the desktop that is not a HostWindow.
    inline juce::Array<juce::Component*> popupRows (juce::Component** list = nullptr)
    {
        juce::Array<juce::Component*> rows;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* c = desktop.getComponent (i);

            if (dynamic_cast<HostWindow*> (c) == nullptr && c->isShowing())
            {
                if (list != nullptr)
                    *list = c;

                for (auto* row : c->getChildren())
                    rows.add (row);
            }
        }

        return rows;
    }

    // Opens the box's list and waits until it takes a click on a row: until
    // the X server shows it with the given number of rows and, as the
    // framework's list lets a release choose a row only once it has been open
    // for a quarter of a second (so that the release of the press that opened
    // it chooses nothing), until that time has passed. Answers the rows.
    inline juce::Array<juce::Component*> openList (juce::ComboBox& box, int rowCount)
    {
        box.showPopup();
        const auto opened = juce::Time::getMillisecondCounter();

        pumpUntil ([rowCount, opened]
        {
            juce::Component* list = nullptr;
            return popupRows (&list).size() == rowCount && isShownOnServer (*list)
                && juce::Time::getMillisecondCounter() > opened + 250;
        });

        return popupRows();
    }
}

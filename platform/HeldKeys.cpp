#include "HeldKeys.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <dlfcn.h>
#endif

namespace Platform
{
   #if JUCE_LINUX || JUCE_BSD
    namespace
    {
        // One connection of our own, opened on first use and kept until the module
        // is unloaded. The library is loaded at run time, as the framework loads it,
        // so the module keeps no link-time dependency on X11.
        class ServerConnection
        {
        public:
            ServerConnection()
            {
                library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

                if (library == nullptr)
                    return;

                openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (library, "XOpenDisplay"));
                closeDisplay = reinterpret_cast<decltype (closeDisplay)> (dlsym (library, "XCloseDisplay"));
                defaultRoot = reinterpret_cast<decltype (defaultRoot)> (dlsym (library, "XDefaultRootWindow"));
                queryPointer = reinterpret_cast<decltype (queryPointer)> (dlsym (library, "XQueryPointer"));
                translateCoordinates = reinterpret_cast<decltype (translateCoordinates)> (dlsym (library, "XTranslateCoordinates"));

                if (openDisplay != nullptr && closeDisplay != nullptr && defaultRoot != nullptr && queryPointer != nullptr
                     && translateCoordinates != nullptr)
                    display = openDisplay (nullptr);
            }

            ~ServerConnection()
            {
                if (display != nullptr)
                    closeDisplay (display);

                if (library != nullptr)
                    dlclose (library);
            }

            // The server's modifier mask, or nothing when there is no server.
            std::optional<unsigned int> modifierMask()
            {
                if (display == nullptr)
                    return {};

                ::Window root = 0, child = 0;
                int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
                unsigned int mask = 0;

                if (queryPointer (display, defaultRoot (display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask) == False)
                    return {};

                return mask;
            }

            // Whether the window lies on the path from the root down to the
            // deepest window shown at a position of the screen (in physical
            // pixels); nothing when there is no server.
            std::optional<bool> showsWindowAt (::Window window, int x, int y)
            {
                if (display == nullptr)
                    return {};

                const auto root = defaultRoot (display);
                auto current = root;

                for (int depth = 0; depth < 64; ++depth)
                {
                    if (current == window)
                        return true;

                    ::Window child = 0;
                    int localX = 0, localY = 0;

                    if (translateCoordinates (display, root, current, x, y, &localX, &localY, &child) == False || child == 0)
                        return false;

                    current = child;
                }

                return false;
            }

        private:
            void* library = nullptr;
            Display* display = nullptr;
            Display* (*openDisplay) (const char*) = nullptr;
            int (*closeDisplay) (Display*) = nullptr;
            ::Window (*defaultRoot) (Display*) = nullptr;
            Bool (*queryPointer) (Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*, unsigned int*) = nullptr;
            Bool (*translateCoordinates) (Display*, ::Window, ::Window, int, int, int*, int*, ::Window*) = nullptr;
        };

        ServerConnection& serverConnection()
        {
            static ServerConnection connection;
            return connection;
        }
    }

    juce::ModifierKeys getHeldModifierKeys()
    {
        if (const auto mask = serverConnection().modifierMask())
        {
            int flags = 0;

            if ((*mask & ShiftMask) != 0)    flags |= juce::ModifierKeys::shiftModifier;
            if ((*mask & ControlMask) != 0)  flags |= juce::ModifierKeys::ctrlModifier;
            if ((*mask & Mod1Mask) != 0)     flags |= juce::ModifierKeys::altModifier;

            return juce::ModifierKeys (flags);
        }

        return juce::ModifierKeys::getCurrentModifiersRealtime().withoutMouseButtons();
    }
   #else
    juce::ModifierKeys getHeldModifierKeys()
    {
        return juce::ModifierKeys::getCurrentModifiersRealtime().withoutMouseButtons();
    }
   #endif

    juce::Point<float> getPointerPosition()
    {
        return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    }

    bool isWindowShownAt (const juce::Component& component, juce::Point<float> position)
    {
        auto* peer = component.getPeer();

        if (peer == nullptr || ! component.isShowing())
            return false;

       #if JUCE_LINUX || JUCE_BSD
        const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (position).roundToInt();
        const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());

        if (const auto shown = serverConnection().showsWindowAt (window, physical.x, physical.y))
            return *shown;
       #endif

        // Without a server to ask: the framework's own windows, topmost first.
        auto* found = juce::Desktop::getInstance().findComponentAt (position.roundToInt());
        return found != nullptr && found->getPeer() == peer;
    }
}

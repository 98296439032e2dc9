#include "HeldKeys.h"

#if JUCE_LINUX || JUCE_BSD
 #include <xcb/xcb.h>
 #include <dlfcn.h>
 #include <cstdlib>
 #include <memory>
#endif

namespace Platform
{
   #if JUCE_LINUX || JUCE_BSD
    namespace
    {
        // The window of ours that the desktop shows at a point, and the point in it.
        struct WindowPoint
        {
            bool shown = false;
            juce::Point<int> point;
        };

        // One connection of our own through XCB, opened on first use and kept until
        // the module is unloaded. XCB hands each request's error back with its
        // reply: a window of the host or the window manager that goes while we ask
        // about it fails only that request, and never reaches the process's Xlib
        // error handler, which inside a host is the host's and may end it. The
        // library is loaded at run time, as the framework loads Xlib, so the module
        // keeps no link-time dependency on X11.
        class ServerConnection
        {
        public:
            ServerConnection()
            {
                library = dlopen ("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);

                if (library == nullptr)
                    return;

                const auto load = [this] (auto& function, const char* name)
                {
                    function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
                    return function != nullptr;
                };

                if (! (load (connect, "xcb_connect") && load (disconnect, "xcb_disconnect")
                        && load (hasError, "xcb_connection_has_error") && load (getSetup, "xcb_get_setup")
                        && load (rootsIterator, "xcb_setup_roots_iterator") && load (nextScreen, "xcb_screen_next")
                        && load (queryPointer, "xcb_query_pointer") && load (queryPointerReply, "xcb_query_pointer_reply")
                        && load (translateCoordinates, "xcb_translate_coordinates")
                        && load (translateCoordinatesReply, "xcb_translate_coordinates_reply")))
                    return;

                int screenNumber = 0;
                auto* opened = connect (nullptr, &screenNumber);

                if (hasError (opened) == 0)
                {
                    auto screens = rootsIterator (getSetup (opened));

                    for (; screens.rem > 0 && screenNumber > 0; --screenNumber)
                        nextScreen (&screens);

                    if (screens.rem > 0)
                    {
                        connection = opened;
                        root = screens.data->root;
                        return;
                    }
                }

                disconnect (opened);
            }

            ~ServerConnection()
            {
                if (connection != nullptr)
                    disconnect (connection);

                if (library != nullptr)
                    dlclose (library);
            }

            // The server's modifier mask, or nothing when there is no server.
            std::optional<unsigned int> modifierMask()
            {
                if (connection == nullptr)
                    return {};

                xcb_generic_error_t* error = nullptr;
                const Reply<xcb_query_pointer_reply_t> reply (queryPointerReply (connection, queryPointer (connection, root), &error));
                const Reply<xcb_generic_error_t> dropped (error);

                if (reply == nullptr)
                    return {};

                return (unsigned int) reply->mask;
            }

            // Walks from the root down to the deepest window shown at a position of
            // the screen (in physical pixels): the window is shown there when it
            // lies on that path. A window of the path that goes meanwhile ends the
            // walk: none is shown. Nothing when there is no server.
            std::optional<WindowPoint> findWindowPointAt (xcb_window_t window, int x, int y)
            {
                if (connection == nullptr)
                    return {};

                auto current = root;

                for (int depth = 0; depth < 64; ++depth)
                {
                    xcb_generic_error_t* error = nullptr;
                    const Reply<xcb_translate_coordinates_reply_t> reply (translateCoordinatesReply (connection,
                                                                                                      translateCoordinates (connection, root, current, (int16_t) x, (int16_t) y),
                                                                                                      &error));
                    const Reply<xcb_generic_error_t> dropped (error);

                    if (reply == nullptr)
                        return WindowPoint {};

                    if (current == window)
                        return WindowPoint { true, { reply->dst_x, reply->dst_y } };

                    if (reply->child == XCB_WINDOW_NONE)
                        return WindowPoint {};

                    current = reply->child;
                }

                return WindowPoint {};
            }

        private:
            // XCB's replies and errors are the caller's to free.
            struct Free { void operator() (void* p) const { std::free (p); } };

            template <typename Data>
            using Reply = std::unique_ptr<Data, Free>;

            void* library = nullptr;
            xcb_connection_t* connection = nullptr;
            xcb_window_t root = XCB_WINDOW_NONE;

            xcb_connection_t* (*connect) (const char*, int*) = nullptr;
            void (*disconnect) (xcb_connection_t*) = nullptr;
            int (*hasError) (xcb_connection_t*) = nullptr;
            const xcb_setup_t* (*getSetup) (xcb_connection_t*) = nullptr;
            xcb_screen_iterator_t (*rootsIterator) (const xcb_setup_t*) = nullptr;
            void (*nextScreen) (xcb_screen_iterator_t*) = nullptr;
            xcb_query_pointer_cookie_t (*queryPointer) (xcb_connection_t*, xcb_window_t) = nullptr;
            xcb_query_pointer_reply_t* (*queryPointerReply) (xcb_connection_t*, xcb_query_pointer_cookie_t, xcb_generic_error_t**) = nullptr;
            xcb_translate_coordinates_cookie_t (*translateCoordinates) (xcb_connection_t*, xcb_window_t, xcb_window_t, int16_t, int16_t) = nullptr;
            xcb_translate_coordinates_reply_t* (*translateCoordinatesReply) (xcb_connection_t*, xcb_translate_coordinates_cookie_t,
                                                                               xcb_generic_error_t**) = nullptr;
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

            if ((*mask & XCB_MOD_MASK_SHIFT) != 0)    flags |= juce::ModifierKeys::shiftModifier;
            if ((*mask & XCB_MOD_MASK_CONTROL) != 0)  flags |= juce::ModifierKeys::ctrlModifier;
            if ((*mask & XCB_MOD_MASK_1) != 0)        flags |= juce::ModifierKeys::altModifier;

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

    std::optional<juce::Point<float>> findWindowPointAt (const juce::Component& component, juce::Point<float> position)
    {
        auto* peer = component.getPeer();

        if (peer == nullptr || ! component.isShowing())
            return {};

       #if JUCE_LINUX || JUCE_BSD
        const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (position).roundToInt();
        const auto window = (xcb_window_t) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());

        if (const auto found = serverConnection().findWindowPointAt (window, physical.x, physical.y))
        {
            if (! found->shown)
                return {};

            return found->point.toFloat() / (float) peer->getPlatformScaleFactor();
        }
       #endif

        // Without a server to ask: the framework's own windows, topmost first, where it has them.
        auto* found = juce::Desktop::getInstance().findComponentAt (position.roundToInt());

        if (found == nullptr || found->getPeer() != peer)
            return {};

        return peer->globalToLocal (position);
    }
}

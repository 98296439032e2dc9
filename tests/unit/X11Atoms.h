// A fresh X server knows none of the window-manager atoms; the framework only
// looks some of them up and fails with BadAtom when they are missing. Creating
// them once, before the first window opens, makes a bare Xvfb behave like a
// desktop. Does nothing without a display.
#pragma once

#include <X11/Xlib.h>

#include <cstdlib>

namespace TestSupport
{
    inline void internWindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        const char* const names[] = {
            "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
            "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
            "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
            "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
            "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE",
            "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"
        };

        for (auto* name : names)
            XInternAtom (display, name, False);

        XSync (display, False);
        XCloseDisplay (display);
    }
}

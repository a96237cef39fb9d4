#pragma once

#include <initializer_list>

#if defined(__linux__)
#include <X11/Xlib.h>
#endif

/** The framework looks up the window manager's atoms only if they exist; on a bare virtual display with no
    window manager they do not, and putting a window on the desktop fails. Creating them first, from a
    connection kept open so that the server keeps them, makes the display look like a desktop's. */
inline void createWindowManagerAtoms()
{
#if defined(__linux__)
    static auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    for (const auto* name :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
           "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    XSync (display, False);
#endif
}

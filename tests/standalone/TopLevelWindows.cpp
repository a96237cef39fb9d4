#include "TopLevelWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
/** Windows come and go while the test looks: one that went between two questions is simply not there. */
int ignoreError (Display*, XErrorEvent*) { return 0; }

/** The window's name as its owner set it, in whatever encoding: the framework's is UTF-8. */
bool hasTitle (Display* display, Window window, const std::string& title)
{
    XTextProperty name {};

    if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
        return false;

    const bool matches = std::string (reinterpret_cast<const char*> (name.value), name.nitems) == title;
    XFree (name.value);
    return matches;
}

/** Searches the window and those below it: a window manager, where there is one, puts frames around them. */
bool containsWindow (Display* display, Window window, const std::string& title)
{
    if (hasTitle (display, window, title))
        return true;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;

    bool found = false;

    for (unsigned int i = 0; i < count && ! found; ++i)
        found = containsWindow (display, children[i], title);

    if (children != nullptr)
        XFree (children);

    return found;
}
} // namespace

TopLevelWindows::TopLevelWindows() : display (XOpenDisplay (nullptr)) { XSetErrorHandler (ignoreError); }

TopLevelWindows::~TopLevelWindows()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

bool TopLevelWindows::isShown (const std::string& title) const
{
    return display != nullptr && containsWindow (display, DefaultRootWindow (display), title);
}

// Asks the X server whether a window manager runs; under Wayland the compositor always carries out full screen.
#include "platform/sdl/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

namespace {
// SDL loads libX11 at run time; the calls needed here are looked up in it the same way, so the
// game links against no X11 library of its own.
struct XCalls {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XFree) free = nullptr;

    XCalls() {
        void* library = SDL_LoadObject("libX11.so.6");
        if (!library) return;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(SDL_LoadFunction(library, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(SDL_LoadFunction(library, "XCloseDisplay"));
        internAtom = reinterpret_cast<decltype(internAtom)>(SDL_LoadFunction(library, "XInternAtom"));
        getWindowProperty = reinterpret_cast<decltype(getWindowProperty)>(SDL_LoadFunction(library, "XGetWindowProperty"));
        free = reinterpret_cast<decltype(free)>(SDL_LoadFunction(library, "XFree"));
    }
    bool complete() const { return openDisplay && closeDisplay && internAtom && getWindowProperty && free; }
};

// A window manager that follows the desktop conventions names its check window on the root window.
bool managerCheckWindowNamed(const XCalls& x, Display* display) {
    Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;  // no manager has ever announced itself on this server
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* value = nullptr;
    int status = x.getWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                     &format, &items, &left, &value);
    bool named = status == Success && type == XA_WINDOW && items == 1;
    if (value) x.free(value);
    return named;
}
}  // namespace

bool windowManagerHandlesFullscreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return true;
    static const XCalls x;
    if (!x.complete()) return true;  // cannot tell: trust the request
    Display* display = x.openDisplay(nullptr);  // a connection of its own to the server in $DISPLAY
    if (!display) return true;
    bool named = managerCheckWindowNamed(x, display);
    x.closeDisplay(display);
    return named;
}

// Asks the X server whether a window manager runs; other systems always carry out full screen.
#include "platform/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {
// SDL loads libX11 at run time; the three calls needed here are looked up in it the same way, so
// the game links against no X11 library of its own.
struct XCalls {
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XFree) free = nullptr;

    XCalls() {
        void* library = SDL_LoadObject("libX11.so.6");
        if (!library) return;
        internAtom = reinterpret_cast<decltype(internAtom)>(SDL_LoadFunction(library, "XInternAtom"));
        getWindowProperty = reinterpret_cast<decltype(getWindowProperty)>(SDL_LoadFunction(library, "XGetWindowProperty"));
        free = reinterpret_cast<decltype(free)>(SDL_LoadFunction(library, "XFree"));
    }
    bool complete() const { return internAtom && getWindowProperty && free; }
};

// A window manager that follows the desktop conventions names its check window on the root window.
bool managerCheckWindowNamed(Display* display) {
    static const XCalls x;
    if (!x.complete()) return true;  // cannot tell: trust the request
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

bool windowManagerHandlesFullscreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    return managerCheckWindowNamed(info.info.x11.display);
}

#else

bool windowManagerHandlesFullscreen(SDL_Window*) { return true; }

#endif

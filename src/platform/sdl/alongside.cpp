// Start-up work side by side on SDL's threads, or one after the other where a build has none.
#include "platform/sdl/alongside.h"

#include <SDL.h>

namespace {
int runBackground(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}
}  // namespace

void runAlongside(const std::function<void()>& background, const std::function<void()>& foreground) {
    // SDL built without threads (a browser build without them) cannot make one and says so with null.
    SDL_Thread* helper = SDL_CreateThread(runBackground, "plinx-alongside", const_cast<std::function<void()>*>(&background));
    foreground();
    if (helper) {
        SDL_WaitThread(helper, nullptr);
    } else {
        background();
    }
}

// The SDL2 backend: window, scaling, pacing, audio device, keyboard and controller events.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/canvas.h"
#include "platform/sdl/desktop.h"
#include "engine/gamepad.h"
#include "engine/keyboard.h"
#include "engine/pacing.h"
#include "engine/player_controls.h"
#include "engine/sound.h"
#include "engine/utf8.h"
#include "platform/sdl/window_manager.h"

namespace {
// Windows virtual-key code of an SDL key; 0 for keys the game does not know.
int virtualKeyOf(const SDL_Keysym& key) {
    SDL_Keycode code = key.sym;
    if (code >= SDLK_a && code <= SDLK_z) return 'A' + int(code - SDLK_a);
    if (code >= SDLK_0 && code <= SDLK_9) return '0' + int(code - SDLK_0);
    switch (code) {
    case SDLK_BACKSPACE: return KEY_BACKSPACE;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KEY_ENTER;
    case SDLK_ESCAPE: return KEY_ESCAPE;
    case SDLK_SPACE: return KEY_SPACE;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_UP: return KEY_UP;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_LSHIFT: return KEY_LEFT_SHIFT;
    case SDLK_RSHIFT: return KEY_RIGHT_SHIFT;
    case SDLK_LCTRL: return KEY_LEFT_CONTROL;
    case SDLK_RCTRL: return KEY_RIGHT_CONTROL;
    case SDLK_PAUSE: return KEY_PAUSE;
    default: return 0;
    }
}

// The character a key types by itself (text input brings the printable ones).
int controlCharacterOf(int virtualKey) {
    switch (virtualKey) {
    case KEY_BACKSPACE:
    case KEY_ENTER:
    case KEY_ESCAPE: return virtualKey;
    default: return 0;
    }
}

PadButton padButtonOf(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::BACK;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::START;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LEFT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RIGHT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPAD_RIGHT;
    default: return PadButton::OTHER;
    }
}

void audioCallback(void*, Uint8* stream, int length) {
    constexpr int CHANNELS = 2;
    mixer().mix(reinterpret_cast<std::int16_t*>(stream), length / int(sizeof(std::int16_t) * CHANNELS), CHANNELS);
}

// The performance counter and SDL's sleep: the frames' clock.
struct SdlTimer {
    double nowMs() { return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency()); }
    void sleepMs(int ms) { SDL_Delay(Uint32(ms)); }
    int shortestSleepMs() const { return 1; }
};
}  // namespace

struct SdlBackend::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* frameTexture = nullptr;    // the 640 x 480 frame, uploaded every flip
    SDL_Texture* upscaleTexture = nullptr;  // the frame at a whole multiple, for crisp scaling
    int upscaleFactor = 0;
    SDL_AudioDeviceID audio = 0;
    bool fullscreen = true;
    bool coversScreenItself = false;  // no window manager carries out full screen: a borderless window does
    bool vsyncTried = false;
    bool padsLookedFor = false;
    VsyncProof vsyncProof;
    FrameSchedule schedule;
    SdlTimer timer;
    SpinMargin spinMargin;
    std::map<SDL_JoystickID, SDL_GameController*> pads;

    bool usingVsync() const { return vsyncTried && vsyncProof.verdict() != VsyncProof::REFUTED; }
    void chooseRenderer();
    void enterFullscreen();
    SDL_Rect displayBounds(int displayIndex) const;
    void leaveFullscreen();
    void tryVsyncOnFiftyHertz();
    void pace();
    void compose(const Canvas& frame);
    SDL_Rect letterbox(int outputWidth, int outputHeight) const;
    void ensureUpscaleTexture(int factor);
    void handle(const SDL_Event& event, SdlBackend& owner);
};

SdlBackend::SdlBackend() : impl(std::make_unique<Impl>()) { SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS); }

SdlBackend::~SdlBackend() {
    if (impl->audio) SDL_CloseAudioDevice(impl->audio);
    for (auto& [id, pad] : impl->pads) SDL_GameControllerClose(pad);
    if (impl->upscaleTexture) SDL_DestroyTexture(impl->upscaleTexture);
    if (impl->frameTexture) SDL_DestroyTexture(impl->frameTexture);
    if (impl->renderer) SDL_DestroyRenderer(impl->renderer);
    if (impl->window) SDL_DestroyWindow(impl->window);
    SDL_Quit();
}

// Drivers that show nothing to a player; SDL falls back on them when there is no display.
bool isInvisibleDriver(const char* name) {
    return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
                    std::strcmp(name, "evdev") == 0);
}

bool SdlBackend::openDisplay() {
    // Without an X11 or Wayland display the game says so plainly instead of running unseen; a player
    // on a bare console can still name a driver in SDL_VIDEODRIVER.
    bool driverChosenByUser = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (std::string missing = missingDisplayReason(); !driverChosenByUser && !missing.empty()) {
        lastError = missing;
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        lastError = SDL_GetError();
        return false;
    }
    if (!driverChosenByUser && isInvisibleDriver(SDL_GetCurrentVideoDriver())) {
        lastError = "the X11 or Wayland display could not be opened";
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Without a window manager a full-screen window would keep its 640 x 480 while SDL went on believing
    // it covers the screen, and scaled the picture for that.
    impl->coversScreenItself = !windowManagerHandlesFullscreen();
    if (impl->coversScreenItself) {
        SDL_Rect display = impl->displayBounds(0);
        impl->window = SDL_CreateWindow("Plinx", display.x, display.y, display.w, display.h,
                                        SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
    } else {
        impl->window = SDL_CreateWindow("Plinx", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH,
                                        SCREEN_HEIGHT, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE);
    }
    if (!impl->window) {
        lastError = SDL_GetError();
        return false;
    }
    impl->chooseRenderer();
    if (!impl->renderer) {
        lastError = SDL_GetError();
        return false;
    }
    impl->frameTexture = SDL_CreateTexture(impl->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                           SCREEN_WIDTH, SCREEN_HEIGHT);
    SDL_SetTextureScaleMode(impl->frameTexture, SDL_ScaleModeNearest);
    SDL_ShowCursor(SDL_DISABLE);
    impl->tryVsyncOnFiftyHertz();
    return true;
}

// On a machine without a GPU the accelerated renderer (OpenGL, or Direct3D on Windows) runs in software
// and costs more than SDL's own software renderer, so that one is preferred there.
void SdlBackend::Impl::chooseRenderer() {
    const char* forced = std::getenv("SDL_RENDER_DRIVER");
    if (!forced && mayHaveGpu()) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer) {
            using GetString = const unsigned char* (*)(unsigned int);
            auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned int GL_RENDERER_NAME = 0x1F01;
            const char* name = glGetString ? reinterpret_cast<const char*>(glGetString(GL_RENDERER_NAME)) : nullptr;
            if (!namesSoftwareRasterizer(name) && !rendererRunsOnSoftwareAdapter(renderer)) return;
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
    }
    if (!forced) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, forced ? 0 : SDL_RENDERER_SOFTWARE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
}

void SdlBackend::Impl::tryVsyncOnFiftyHertz() {
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window, &mode) != 0 && SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
    if (mode.refresh_rate != 50) return;
    vsyncTried = SDL_RenderSetVSync(renderer, 1) == 0;
}

void SdlBackend::openAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec wanted{};
        wanted.freq = MIX_RATE;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = audioCallback;
        impl->audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (impl->audio) {
            SDL_PauseAudioDevice(impl->audio, 0);
            return;
        }
    }
    std::fprintf(stderr, "Plinx: no audio device (%s); playing without sound.\n", SDL_GetError());
}

void SdlBackend::setIcon(const ImageFrame& icon) {
    if (!impl->window || icon.pixels.empty()) return;
    std::vector<std::uint32_t> pixels = icon.pixels;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(impl->window, surface);
    SDL_FreeSurface(surface);
}

void SdlBackend::toggleFullscreen() {
    impl->fullscreen = !impl->fullscreen;
    if (impl->fullscreen) {
        impl->enterFullscreen();
    } else {
        impl->leaveFullscreen();
    }
}

SDL_Rect SdlBackend::Impl::displayBounds(int displayIndex) const {
    SDL_Rect bounds{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    SDL_GetDisplayBounds(std::max(0, displayIndex), &bounds);
    return bounds;
}

// Without a window manager a borderless window the size of the display is full screen.
void SdlBackend::Impl::enterFullscreen() {
    SDL_ShowCursor(SDL_DISABLE);
    if (!coversScreenItself) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect display = displayBounds(SDL_GetWindowDisplayIndex(window));
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
}

void SdlBackend::Impl::leaveFullscreen() {
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, SCREEN_WIDTH, SCREEN_HEIGHT);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowCursor(SDL_ENABLE);
}

namespace {
// Milliseconds of the system's steady clock (counted from boot), not from the program's start:
// the random source is seeded from this clock, and every start must play a different game.
std::uint32_t systemMilliseconds() {
    auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}
}  // namespace

std::uint32_t SdlBackend::milliseconds() { return playerControls().gameClock(systemMilliseconds()); }

void SdlBackend::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) impl->handle(event, *this);
}

void SdlBackend::Impl::handle(const SDL_Event& event, SdlBackend& owner) {
    switch (event.type) {
    case SDL_QUIT:
        // Closing the window ends the program at once; the high scores are saved as soon as a
        // name is entered, so nothing is lost.
        SDL_Quit();
        std::exit(0);
    case SDL_KEYDOWN: {
        bool altEnter = event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT);
        if (altEnter) {
            if (!event.key.repeat) owner.toggleFullscreen();
            return;
        }
        int key = virtualKeyOf(event.key.keysym);
        if (key == 0) return;
        pressKey(key, event.key.repeat != 0);
        if (int typed = controlCharacterOf(key)) typeChar(typed);
        return;
    }
    case SDL_KEYUP:
        releaseKey(virtualKeyOf(event.key.keysym));
        return;
    case SDL_TEXTINPUT:
        for (int character : codePointsOfUtf8(event.text.text)) typeChar(character);
        return;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAllHeld();
        return;
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
            pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
        }
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        padRemoved(event.cdevice.which);
        if (auto found = pads.find(event.cdevice.which); found != pads.end()) {
            SDL_GameControllerClose(found->second);
            pads.erase(found);
        }
        return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        padButtonChanged(event.cbutton.which, padButtonOf(event.cbutton.button), event.type == SDL_CONTROLLERBUTTONDOWN);
        return;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            if (auto found = pads.find(event.caxis.which); found != pads.end()) {
                padStickMoved(event.caxis.which, SDL_GameControllerGetAxis(found->second, SDL_CONTROLLER_AXIS_LEFTX),
                              SDL_GameControllerGetAxis(found->second, SDL_CONTROLLER_AXIS_LEFTY));
            }
        }
        return;
    default:
        return;
    }
}

// The largest 4:3 rectangle that fits the output, centred, with black bars around it.
SDL_Rect SdlBackend::Impl::letterbox(int outputWidth, int outputHeight) const {
    double scale = std::min(double(outputWidth) / SCREEN_WIDTH, double(outputHeight) / SCREEN_HEIGHT);
    int width = std::max(1, int(SCREEN_WIDTH * scale));
    int height = std::max(1, int(SCREEN_HEIGHT * scale));
    return SDL_Rect{(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

void SdlBackend::Impl::ensureUpscaleTexture(int factor) {
    if (upscaleTexture && upscaleFactor == factor) return;
    if (upscaleTexture) SDL_DestroyTexture(upscaleTexture);
    upscaleTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       SCREEN_WIDTH * factor, SCREEN_HEIGHT * factor);
    upscaleFactor = factor;
    if (upscaleTexture) SDL_SetTextureScaleMode(upscaleTexture, SDL_ScaleModeLinear);
}

// Crisp at any size: nearest to a whole multiple of the frame, then linear to the exact size.
// Everything but the showing itself, which is left for the frame's moment.
void SdlBackend::Impl::compose(const Canvas& frame) {
    SDL_UpdateTexture(frameTexture, nullptr, frame.pixels.data(), SCREEN_WIDTH * 4);
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    SDL_Rect target = letterbox(outputWidth, outputHeight);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    bool wholeMultiple = target.w % SCREEN_WIDTH == 0 && target.h % SCREEN_HEIGHT == 0;
    int factor = int(std::ceil(double(target.w) / SCREEN_WIDTH));
    if (!wholeMultiple && factor > 1) ensureUpscaleTexture(factor);
    if (wholeMultiple || factor <= 1 || !upscaleTexture) {
        SDL_RenderCopy(renderer, frameTexture, nullptr, &target);
    } else {
        SDL_SetRenderTarget(renderer, upscaleTexture);
        SDL_RenderCopy(renderer, frameTexture, nullptr, nullptr);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, upscaleTexture, nullptr, &target);
    }
    SDL_RenderFlush(renderer);
}

void SdlBackend::Impl::pace() {
    if (usingVsync()) {
        if (vsyncProof.flipSeenAt(timer.nowMs()) == VsyncProof::REFUTED) SDL_RenderSetVSync(renderer, 0);
        return;
    }
    waitForFrameMoment(schedule.flipAt(timer.nowMs()), timer, spinMargin);
    schedule.shownAt(timer.nowMs());
}

// The frame is uploaded and scaled while it waits for its moment, so that when the moment comes only
// showing it is left: frames then appear at steadier intervals.
void SdlBackend::present(const Canvas& frame) {
    impl->compose(playerControls().dress(frame, systemMilliseconds()));
    impl->pace();
    SDL_RenderPresent(impl->renderer);
    if (playerControls().pauseWanted()) holdPaused(frame);
    if (!impl->padsLookedFor) {
        // Looking for controllers takes a few milliseconds: not before the first frame is shown. SDL
        // reports the ones already plugged in as new arrivals.
        impl->padsLookedFor = true;
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    if (!impl->audio) mixer().mixUnheardFrame();
}

// The game waits in its flip while the paused frame shows; the sound stops where it is and goes on after.
void SdlBackend::holdPaused(const Canvas& frame) {
    if (impl->audio) SDL_PauseAudioDevice(impl->audio, 1);
    playerControls().holdPaused(
        frame, systemMilliseconds,
        [this](const Canvas& paused) {
            impl->compose(paused);
            SDL_RenderPresent(impl->renderer);
        },
        [this] {
            SDL_Delay(Uint32(FRAME_PERIOD_MS));
            SdlBackend::pumpEvents();
        });
    if (impl->audio) SDL_PauseAudioDevice(impl->audio, 0);
}

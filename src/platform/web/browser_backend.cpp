// The browser backend on emscripten's html5 API and the page's own functions (web/plinx_library.js).
#include "platform/web/browser_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <wasm_simd128.h>

#include <bitset>
#include <cmath>
#include <unistd.h>

#include "platform/web/browser_page.h"
#include "engine/canvas.h"
#include "engine/dom_keys.h"
#include "engine/gamepad.h"
#include "engine/keyboard.h"
#include "engine/player_controls.h"
#include "engine/sound.h"

namespace {
constexpr int STORAGE_PENDING = 0;
constexpr int STANDARD_BUTTONS = 16;
// Browsers hold a timer set from a timer's callback to at least 4 ms.
constexpr int SHORTEST_SLEEP_MS = 4;

// The page's clock and emscripten's sleep, which gives the page's events their turn.
struct PageTimer {
    double nowMs() { return emscripten_get_now(); }
    void sleepMs(int ms) { emscripten_sleep(unsigned(ms)); }
    int shortestSleepMs() const { return SHORTEST_SLEEP_MS; }
};

bool commandHeld(const EmscriptenKeyboardEvent& event) { return event.ctrlKey || event.altKey || event.metaKey; }

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    int key = virtualKeyOfDomKey(event->key, event->code);
    if (key != 0) pressKey(key, event->repeat != 0);
    if (int typed = typedCharacterOfDomKey(event->key, commandHeld(*event))) typeChar(typed);
    return gameOwnsDomKey(key, commandHeld(*event));
}

EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void*) {
    int key = virtualKeyOfDomKey(event->key, event->code);
    if (key == 0) return false;
    releaseKey(key);
    return gameOwnsDomKey(key, commandHeld(*event));
}

// A key released while the page had no focus never reports it: none may stay stuck down.
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    releaseAllHeld();
    return false;
}

// A hidden tab all but stops (its timers wake once a second): play pauses.
EM_BOOL onVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (event->hidden) playerControls().windowLeft();
    return false;
}

// The canvas takes red, green, blue, alpha bytes; the frame holds 0x00RRGGBB words, four at a time here.
void toCanvasBytes(const std::uint32_t* pixels, std::uint8_t* bytes, std::size_t count) {
    static_assert(SCREEN_WIDTH % 4 == 0, "a frame is whole groups of four pixels");
    const v128_t opaque = wasm_i32x4_splat(std::int32_t(0xFF000000u));
    for (std::size_t i = 0; i < count; i += 4) {
        v128_t bgr = wasm_v128_load(pixels + i);
        v128_t rgb = wasm_i8x16_shuffle(bgr, bgr, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        wasm_v128_store(bytes + 4 * i, wasm_v128_or(rgb, opaque));
    }
}

int stickValue(double axis) { return int(std::lround(std::fmax(-1.0, std::fmin(1.0, axis)) * 32767.0)); }

// The keys of the page's on-screen pad. The game reads its keys between frames, so a tap that begins and
// ends while a frame waits (a quick finger, a busy phone) would never be seen: a tapped key stays down
// until a frame has begun since the press, the game having read it down after the frame before.
class PadTaps {
public:
    void press(int key) {
        if (!validKey(key)) return;
        pressKey(key);
        unseen.set(std::size_t(key));
        releaseWhenSeen.reset(std::size_t(key));
    }
    void release(int key) {
        if (!validKey(key)) return;
        if (unseen.test(std::size_t(key))) {
            releaseWhenSeen.set(std::size_t(key));
        } else {
            releaseKey(key);
        }
    }
    void frameBegins() {
        for (int key = 0; key < KEY_CODE_COUNT; ++key) {
            if (releaseWhenSeen.test(std::size_t(key))) releaseKey(key);
        }
        releaseWhenSeen.reset();
        unseen.reset();
    }

private:
    static bool validKey(int key) { return key >= 0 && key < KEY_CODE_COUNT; }

    std::bitset<KEY_CODE_COUNT> unseen;           // pressed since the last frame began
    std::bitset<KEY_CODE_COUNT> releaseWhenSeen;  // let go of before the game saw them
};
PadTaps padTaps;
// A recorded game dropped on the page, until the title screen takes it.
std::string droppedReplay;
bool replayDropped = false;
}  // namespace

// The page's on-screen controls and its hidden text field (for a touch screen's keyboard) feed these; a
// recorded game dropped on the page waits here for the title screen's watch key, which the page presses.
extern "C" {
EMSCRIPTEN_KEEPALIVE void plinx_drop_replay(const unsigned char* bytes, int size) {
    droppedReplay.assign(reinterpret_cast<const char*>(bytes), std::size_t(size));
    replayDropped = true;
}
EMSCRIPTEN_KEEPALIVE void plinx_touch_key(int key, int down) {
    if (down) {
        padTaps.press(key);
    } else {
        padTaps.release(key);
    }
}
EMSCRIPTEN_KEEPALIVE void plinx_type_char(int character) { typeChar(character); }
// The page's sound button.
EMSCRIPTEN_KEEPALIVE void plinx_toggle_mute() {
    playerControls().changeSound(playerControls().soundSetting().toggledMute());
}
}

BrowserBackend::BrowserBackend() : rgba(std::size_t(SCREEN_WIDTH) * SCREEN_HEIGHT * 4), frameSound(FRAME_SAMPLES) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, onKeyDown);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, onKeyUp);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, onBlur);
    emscripten_set_visibilitychange_callback(nullptr, false, onVisibilityChange);
}

void BrowserBackend::startReadingStorage(const char* folder) {
    storageFolder = folder;
    plinx_storage_open(folder);
}

void BrowserBackend::finishReadingStorage() {
    while (plinx_storage_state() == STORAGE_PENDING) emscripten_sleep(1);
    chdir(storageFolder);
}

void BrowserBackend::filesChanged() { plinx_storage_persist(); }

void BrowserBackend::workBetweenFrames(std::vector<std::function<void()>> steps) { work.give(std::move(steps)); }

void BrowserBackend::finishWork() { work.finish(); }

void BrowserBackend::setIcon(const ImageFrame& icon) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t pixel : icon.pixels) {
        pixels.insert(pixels.end(), {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel),
                                     std::uint8_t(pixel >> 24)});
    }
    if (!pixels.empty()) plinx_set_icon(pixels.data(), icon.width, icon.height);
}

void BrowserBackend::showEnded() { plinx_game_ended(); }

void BrowserBackend::tell(const std::string& line) { plinx_tell(line.c_str()); }

bool BrowserBackend::takeDroppedReplay(std::string& bytes) {
    if (!replayDropped) return false;
    replayDropped = false;
    bytes = std::move(droppedReplay);
    droppedReplay.clear();
    return true;
}

// A steady clock counted from the moment of the page's opening in calendar time: the random source is
// seeded from this clock, and every visit must play a different game.
std::uint32_t BrowserBackend::pageMilliseconds() {
    static const double opened = emscripten_date_now() - emscripten_get_now();
    return std::uint32_t(std::int64_t(opened + emscripten_get_now()));
}

std::uint32_t BrowserBackend::milliseconds() { return playerControls().gameClock(pageMilliseconds()); }

void BrowserBackend::pumpEvents() { pumpGamepads(); }

// Controllers have no events of their own in the browser: their state is compared with the last one seen.
void BrowserBackend::pumpGamepads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    int count = emscripten_get_num_gamepads();
    if (count > int(padsSeen.size())) padsSeen.resize(std::size_t(count));
    for (int pad = 0; pad < int(padsSeen.size()); ++pad) {
        PadSeen& seen = padsSeen[std::size_t(pad)];
        EmscriptenGamepadEvent state{};
        bool connected = pad < count && emscripten_get_gamepad_status(pad, &state) == EMSCRIPTEN_RESULT_SUCCESS &&
                         state.connected;
        if (!connected) {
            if (seen.connected) padRemoved(pad);
            seen = PadSeen{};
            continue;
        }
        seen.connected = true;
        std::uint32_t buttons = 0;
        for (int b = 0; b < STANDARD_BUTTONS && b < state.numButtons; ++b) {
            if (state.digitalButton[b]) buttons |= 1u << b;
        }
        for (int b = 0; b < STANDARD_BUTTONS; ++b) {
            std::uint32_t bit = 1u << b;
            if ((buttons ^ seen.buttons) & bit) padButtonChanged(pad, padButtonOfStandardIndex(b), (buttons & bit) != 0);
        }
        seen.buttons = buttons;
        int x = state.numAxes > 0 ? stickValue(state.axis[0]) : 0;
        int y = state.numAxes > 1 ? stickValue(state.axis[1]) : 0;
        if (x != seen.stickX || y != seen.stickY) padStickMoved(pad, x, y);
        seen.stickX = x;
        seen.stickY = y;
    }
}

// The page's sound button says whether the sound is on.
void BrowserBackend::tellPageTheSoundSetting() {
    const SoundSetting& setting = playerControls().soundSetting();
    if (pageKnowsSound && setting == soundPageKnows) return;
    plinx_sound_setting(setting.muted ? 1 : 0, setting.volume);
    soundPageKnows = setting;
    pageKnowsSound = true;
}

// Each frame's 20 ms of sound is mixed at its flip. Until the player's first key or tap the browser
// allows no sound: the voices still run their course then, so nothing is played late.
void BrowserBackend::queueSound() {
    mixer().mix(frameSound.data(), FRAME_SAMPLES, 1);
    if (plinx_audio_running()) plinx_queue_audio(frameSound.data(), FRAME_SAMPLES, MIX_RATE);
}

// The browser's timers wake late now and then, on a busy machine by several ms. Says whether it slept,
// giving the page's events their turn.
bool BrowserBackend::sleepUntil(double due) {
    PageTimer timer;
    return waitForFrameMoment(due, timer, spinMargin);
}

// The frame waits for its moment and is shown then, as on the desktop; the page handles its events while
// the loop sleeps, and even a late frame gives way to them once it is shown.
void BrowserBackend::present(const Canvas& frame) {
    padTaps.frameBegins();
    const Canvas& shown = playerControls().dress(frame, pageMilliseconds());
    toCanvasBytes(shown.pixels.data(), rgba.data(), shown.pixels.size());
    tellPageTheSoundSetting();
    double due = work.flipAt(schedule, emscripten_get_now);
    bool slept = sleepUntil(due);
    plinx_show_frame(rgba.data(), SCREEN_WIDTH, SCREEN_HEIGHT);
    // The page's usual time to take a frame (up to 2 ms in Firefox) is no lateness, or every frame would
    // push the next one later; a page that stalls in it shows the frame late.
    constexpr double USUAL_SHOWING_MS = 3.0;
    schedule.shownAt(emscripten_get_now() - USUAL_SHOWING_MS);
    queueSound();
    if (playerControls().pauseWanted()) {
        holdPaused(frame);
    } else if (!slept) {
        emscripten_sleep(0);
    }
}

// The game waits in its flip while the paused frame shows; no sound is queued meanwhile.
void BrowserBackend::holdPaused(const Canvas& frame) {
    playerControls().holdPaused(
        frame, [] { return pageMilliseconds(); },
        [this](const Canvas& paused) {
            toCanvasBytes(paused.pixels.data(), rgba.data(), paused.pixels.size());
            plinx_show_frame(rgba.data(), SCREEN_WIDTH, SCREEN_HEIGHT);
            tellPageTheSoundSetting();
        },
        [this] {
            emscripten_sleep(unsigned(FRAME_PERIOD_MS));
            pumpGamepads();
        });
}

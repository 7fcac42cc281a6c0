// The desktop backend's event path: what SDL reports reaches the game's keys, controllers and typing.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/gamepad.h"
#include "engine/keyboard.h"
#include "platform/sdl/sdl_backend.h"

namespace {
// Fields left unset stay zero from the value-initialisation.
SDL_Event keyDownEvent(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event padButtonEvent(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    // which names the pad, so the presses and releases of one pad are matched by this id.
    event.cbutton.which = pad;
    event.cbutton.button = Uint8(button);
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event windowEvent(SDL_WindowEventID what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = Uint8(what);
    return event;
}

SDL_Event textEvent(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    return event;
}

class SdlEventsTest : public ::testing::Test {
protected:
    // Points game input at this fixture's backend and clears pad holds and queued keys, so nothing
    // carries over from an earlier test.
    void SetUp() override {
        useBackend(&window);
        padReleaseAll();
        flushKeys();
    }
    void TearDown() override {
        padReleaseAll();
        // Detaches the backend before the window member is destroyed with the fixture.
        useBackend(nullptr);
    }
    // Puts events in SDL's queue, where the window system puts its own, and lets the backend pump them.
    void deliver(std::initializer_list<SDL_Event> events) {
        // SDL_PushEvent returns 1 once the event is queued; a failed ASSERT here returns only from
        // deliver, not from the test.
        for (SDL_Event event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        window.pumpEvents();
    }
    SdlBackend window;
};
}  // namespace

TEST_F(SdlEventsTest, LosingFocusReleasesHeldKeysAndControllerHolds) {
    constexpr SDL_JoystickID PAD = 3;
    // The presses come before focus is gained; the checks below show A held as KEY_LEFT_CONTROL
    // and the d-pad left as KEY_LEFT.
    deliver({keyDownEvent(SDLK_UP), padButtonEvent(PAD, SDL_CONTROLLER_BUTTON_A, true),
             padButtonEvent(PAD, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
    for (int key : {KEY_UP, KEY_LEFT_CONTROL, KEY_LEFT}) ASSERT_TRUE(keyDown(key)) << key << " before the focus went";

    // The releases that come while the window has no focus never reach it.
    deliver({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    for (int key : {KEY_UP, KEY_LEFT_CONTROL, KEY_LEFT}) EXPECT_FALSE(keyDown(key)) << key << " stayed held";

    // A later press and release of another button on the same pad must not bring back the A
    // button's hold.
    deliver({padButtonEvent(PAD, SDL_CONTROLLER_BUTTON_B, true), padButtonEvent(PAD, SDL_CONTROLLER_BUTTON_B, false)});
    EXPECT_FALSE(keyDown(KEY_LEFT_CONTROL)) << "the A button's hold outlived the focus";
}

TEST_F(SdlEventsTest, TypedTextIsDecodedStrictly) {
    // The bytes 0x80 on its own and the pair C0 AF are refused and yield nothing, so the queue
    // gives 0xE9, 0x20AC, 'z', then 0 once empty.
    deliver({textEvent("\xC3\xA9\x80\xE2\x82\xAC"), textEvent("\xC0\xAFz")});
    for (int expected : {0xE9, 0x20AC, int('z'), 0}) EXPECT_EQ(nextChar(), expected);
}

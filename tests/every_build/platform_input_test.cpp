// Keyboard and controller input as the game reads it: presses, repeats, the typed queue, focus loss, pads.
#include <gtest/gtest.h>

#include <string>

#include "engine/gamepad.h"
#include "platform/headless/headless_backend.h"
#include "engine/keyboard.h"
#include "engine/player_controls.h"

namespace {
// Input state is global, so each test first routes it through a fresh headless backend and clears
// player controls, controller holds and keys, starting with nothing held, counted or queued;
// TearDown detaches the backend again.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        useBackend(&headless);
        playerControls().reset();
        padReleaseAll();
        flushKeys();
    }
    void TearDown() override { useBackend(nullptr); }
    HeadlessBackend headless;
};
}  // namespace

TEST_F(InputTest, AutoRepeatIsNoPressButHeldKeysAndTypingRepeat) {
    pressKey(KEY_LEFT);
    // A second argument of true marks an auto-repeat: the key stays down, but the press count
    // stays at one.
    pressKey(KEY_LEFT, true);
    pressKey(KEY_LEFT, true);
    EXPECT_TRUE(keyDown(KEY_LEFT));
    EXPECT_EQ(keyHit(KEY_LEFT), 1);
    EXPECT_EQ(keyHit(KEY_LEFT), 0) << "a key-hit query resets the count";

    // Release, press, release, press with no query between gives two counted presses, and the key
    // ends held.
    releaseKey(KEY_LEFT);
    pressKey(KEY_LEFT);
    releaseKey(KEY_LEFT);
    pressKey(KEY_LEFT);
    EXPECT_EQ(keyHit(KEY_LEFT), 2) << "presses between queries add up";
}

TEST_F(InputTest, TypedQueueKeepsOrderAndDropsBeyond256) {
    // 300 characters cycle A to Z; checking character number k against 'A' + k % 26 passes only if
    // the first ones typed are kept and the later ones beyond capacity are dropped.
    for (int i = 0; i < 300; ++i) typeChar('A' + i % 26);
    int taken = 0;
    int expected = 'A';
    while (int c = nextChar()) {
        EXPECT_EQ(c, expected + taken % 26);
        ++taken;
    }
    EXPECT_EQ(taken, TYPED_QUEUE_CAPACITY);
    EXPECT_EQ(nextChar(), 0);
}

TEST_F(InputTest, FlushForgetsStatesCountsAndTypedCharacters) {
    pressKey(KEY_ESCAPE);
    pressKey(KEY_RIGHT_CONTROL);
    typeChar(KEY_BACKSPACE);
    typeChar(KEY_ENTER);
    flushKeys();
    EXPECT_FALSE(keyDown(KEY_RIGHT_CONTROL));
    EXPECT_EQ(keyHit(KEY_ESCAPE), 0);
    EXPECT_EQ(nextChar(), 0);
}

// Releases made while the window has no focus are never reported: nothing may stay held, and no hold of a
// controller may come back to keep a key down once the control that shares it is let go.
TEST_F(InputTest, FocusLossReleasesHeldKeysAndControllerHoldsButKeepsUnreadPresses) {
    // Keyboard keys and controller holds are mixed: DPAD_LEFT holds KEY_LEFT and A holds
    // KEY_LEFT_CONTROL alongside the keyboard's own press.
    pressKey(KEY_UP);
    pressKey(KEY_LEFT_CONTROL);
    padButtonChanged(0, PadButton::A, true);
    padButtonChanged(0, PadButton::DPAD_LEFT, true);
    releaseAllHeld();
    for (int key : {KEY_UP, KEY_LEFT_CONTROL, KEY_LEFT}) EXPECT_FALSE(keyDown(key)) << key;
    // Focus loss clears what is held, but the press count of KEY_UP, not yet read, survives.
    EXPECT_EQ(keyHit(KEY_UP), 1);

    // B shares KEY_LEFT_CONTROL with A; this stays false only if releaseAllHeld also forgot A's
    // hold rather than only the key's state.
    padButtonChanged(0, PadButton::B, true);
    padButtonChanged(0, PadButton::B, false);
    EXPECT_FALSE(keyDown(KEY_LEFT_CONTROL)) << "the A button's hold outlived the focus";
}

TEST_F(InputTest, KeyCodesOutsideTheTableAreIgnored) {
    // -1 and KEY_CODE_COUNT lie one below and one at the end of the key table; pressing and
    // querying both are no-ops.
    pressKey(-1);
    pressKey(KEY_CODE_COUNT);
    EXPECT_FALSE(keyDown(-1));
    EXPECT_EQ(keyHit(KEY_CODE_COUNT), 0);
}

TEST_F(InputTest, ControllerButtonsActAsTheGameKeys) {
    struct Case {
        PadButton button;
        int key;
    };
    const Case cases[] = {
        {PadButton::DPAD_LEFT, KEY_LEFT},          {PadButton::DPAD_RIGHT, KEY_RIGHT},
        {PadButton::DPAD_UP, KEY_UP},              {PadButton::DPAD_DOWN, KEY_DOWN},
        {PadButton::A, KEY_LEFT_CONTROL},          {PadButton::B, KEY_LEFT_CONTROL},
        {PadButton::LEFT_SHOULDER, KEY_LEFT_CONTROL}, {PadButton::RIGHT_SHOULDER, KEY_LEFT_CONTROL},
        {PadButton::START, KEY_LEFT_CONTROL},      {PadButton::BACK, KEY_ESCAPE},
    };
    for (const Case& c : cases) {
        // Several buttons map to KEY_LEFT_CONTROL, so each case starts flushed to count only its
        // own press.
        flushKeys();
        padButtonChanged(0, c.button, true);
        EXPECT_TRUE(keyDown(c.key)) << c.key;
        EXPECT_EQ(keyHit(c.key), 1) << c.key;
        padButtonChanged(0, c.button, false);
        EXPECT_FALSE(keyDown(c.key)) << c.key;
    }
    // X is in no mapping and types nothing.
    padButtonChanged(0, PadButton::X, true);
    EXPECT_EQ(nextChar(), 0) << "name entry stays on the keyboard";
}

TEST_F(InputTest, KeyStaysDownWhileAnyControlHoldsIt) {
    // Two pads hold the same key; it is released only when the last hold goes, here by removing
    // pad 1.
    padButtonChanged(0, PadButton::A, true);
    padButtonChanged(1, PadButton::B, true);
    padButtonChanged(0, PadButton::A, false);
    EXPECT_TRUE(keyDown(KEY_LEFT_CONTROL));
    padRemoved(1);
    EXPECT_FALSE(keyDown(KEY_LEFT_CONTROL)) << "an unplugged pad lets go of what it held";
}

TEST_F(InputTest, LeftStickPressesArrowsWithHysteresis) {
    struct Step {
        int x, y;
        bool left, right, up, down;
    };
    // State carries from row to row: the press point lies between 13000 and 20000 and the release
    // point between 11000 and 13000, so -13000 holds Left after -20000 but not after -11000.
    // Positive y is down, so 20000,30000 holds Right and Down together.
    const Step steps[] = {
        {0, 0, false, false, false, false},
        {-20000, 0, true, false, false, false},
        {-13000, 0, true, false, false, false},  // still held above the release point
        {-11000, 0, false, false, false, false},
        {-13000, 0, false, false, false, false},  // not pressed again below the press point
        {20000, 30000, false, true, false, true},
        {0, -32768, false, false, true, false},
    };
    for (const Step& s : steps) {
        padStickMoved(0, s.x, s.y);
        EXPECT_EQ(keyDown(KEY_LEFT), s.left) << s.x << "," << s.y;
        EXPECT_EQ(keyDown(KEY_RIGHT), s.right) << s.x << "," << s.y;
        EXPECT_EQ(keyDown(KEY_UP), s.up) << s.x << "," << s.y;
        EXPECT_EQ(keyDown(KEY_DOWN), s.down) << s.x << "," << s.y;
    }
}

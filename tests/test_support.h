// Shared fixture of the tests: a fresh game state on the headless backend with a fixed seed.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless_backend.h"

// Every test built on this starts with a fresh GameState, loaded assets, a fresh drawing state,
// an empty keyboard, the player's controls as at a start, the fake clock at 0 and the random source
// seeded with 1.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HeadlessBackend headless;
};

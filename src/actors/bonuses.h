// Bonus kinds and the spawning of a bonus during play.
#pragma once

constexpr int BONUS_CHERRY = 0;
constexpr int BONUS_ORANGE = 1;
constexpr int BONUS_APPLE = 2;
constexpr int BONUS_BANANA = 3;
constexpr int BONUS_PEAR = 4;
constexpr int BONUS_FREEZE = 5;
constexpr int BONUS_CLEAR = 6;
constexpr int BONUS_INVULN = 7;
constexpr int BONUS_LIFE = 8;

// Tries to place one bonus on a free cell of bare floor.
void spawnBonus();

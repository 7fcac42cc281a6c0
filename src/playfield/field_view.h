// Drawing of the field (floor, cells, duck) and of the status panel above it.
#pragma once

// Also recounts eggsLeft and ticks the freeze and invulnerability timers down.
void drawField();
void drawPanel();

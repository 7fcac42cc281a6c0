// Screen geometry and the shared two-pass drawing of actors.
#include "actors/actor.h"

#include "engine/draw.h"
#include "playfield/grid.h"
#include "shell/game_state.h"

// A gliding actor is drawn short of its cell, on the side it came from: 4 pixels per unit.
int actorScreenX(int x, int dx) { return cellScreenX(x) - 4 * dx; }
int actorScreenY(int y, int dy) { return cellScreenY(y) - 4 * dy; }

void drawShadowThenBody(const Image& image, int frame, int screenX, int screenY, const SpriteLook& look) {
    setColor(0, 0, 0);
    setAlpha(look.shadowAlpha);
    drawImage(image, screenX + SHADOW_OFFSET, screenY + SHADOW_OFFSET, frame);
    setAlpha(look.bodyAlpha);
    setColor(look.bodyShade, look.bodyShade, look.bodyShade);
    drawImage(image, screenX, screenY, frame);
}

void stepScanForward() {
    game.scanX += 1;
    if (game.scanX > FIELD_COLUMNS) {
        game.scanX = 1;
        game.scanY += 1;
        if (game.scanY > FIELD_ROWS) game.scanY = 1;
    }
}

// Program entry: start-up, the intro, then the title screen until the player leaves with Escape.
#include "hiscore/hiscore_table.h"
#include "platform/sdl/alongside.h"
#include "platform/sdl/desktop.h"
#include "engine/draw.h"
#include "engine/player_controls.h"
#include "platform/sdl/program_entry.h"
#include "engine/random.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/game_state.h"
#include "shell/title_screens.h"

int main(int, char**) {
    SdlBackend window;
    useBackend(&window);
    registerBuiltInFiles();
    seedRandom(window.milliseconds());

    // The pictures and sounds are decoded while SDL opens the window: decoding needs no display.
    bool displayOpened = false;
    runAlongside(loadAssets, [&] { displayOpened = window.openDisplay(); });
    if (!displayOpened) {
        reportFatalError("Plinx: cannot open a display (" + window.error() + ").");
        return 1;
    }
    setBlend(BLEND_ALPHA);
    window.openAudio();
    window.setIcon(game.imgDuck.frames.at(0));
    loadHiscores();
    playerControls().loadSoundSetting();

    playIntro();
    runTitleScreen();
    return 0;
}

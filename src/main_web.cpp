// Program entry in the browser: start-up, the kept high scores, the intro, then the title screen.
#include "hiscore/hiscore_table.h"
#include "platform/browser_backend.h"
#include "platform/draw.h"
#include "platform/random.h"
#include "shell/game_state.h"
#include "shell/title_screens.h"

int main() {
    BrowserBackend page;
    useBackend(&page);
    registerBuiltInFiles();
    seedRandom(page.milliseconds());
    setBlend(BLEND_ALPHA);

    loadAssets();
    page.setIcon(game.imgDuck.frames.at(0));
    // The table is read from the browser's storage, so it must be brought in first.
    page.openStorage("/plinx");
    loadHiscores();

    playIntro();
    runTitleScreen();
    page.showEnded();
    return 0;
}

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

    // The table lives in the browser's storage: the browser reads it while the pictures are decoded.
    page.startReadingStorage("/plinx");
    loadAssets();
    page.setIcon(game.imgDuck.frames.at(0));
    page.finishReadingStorage();
    loadHiscores();

    playIntro();
    runTitleScreen();
    page.showEnded();
    return 0;
}

// Program entry in the browser: start-up, the kept high scores, the intro, then the title screen.
#include "hiscore/hiscore_table.h"
#include "platform/web/browser_backend.h"
#include "engine/draw.h"
#include "engine/player_controls.h"
#include "engine/random.h"
#include "shell/game_state.h"
#include "shell/title_screens.h"

int main() {
    BrowserBackend page;
    useBackend(&page);
    registerBuiltInFiles();
    seedRandom(page.milliseconds());
    setBlend(BLEND_ALPHA);

    // The intro needs only the font, so it shows at once: the pictures and sounds are decoded in the time
    // its frames leave, while the browser reads the kept table from its storage.
    page.startReadingStorage("/plinx");
    std::vector<std::function<void()>> startUp = assetLoads();
    startUp.push_back([&page] { page.setIcon(game.imgDuck.frames.at(0)); });
    page.workBetweenFrames(std::move(startUp));
    playIntro();

    page.finishWork();
    page.finishReadingStorage();
    loadHiscores();
    playerControls().loadSoundSetting();
    runTitleScreen();
    page.showEnded();
    return 0;
}

// Program entry in the browser: start-up, the kept high scores and recorded games, the intro, then the
// title screen.
#include "hiscore/hiscore_table.h"
#include "platform/web/browser_backend.h"
#include "platform/web/page_board.h"
#include "engine/draw.h"
#include "engine/player_controls.h"
#include "engine/random.h"
#include "replay/recorder.h"
#include "replay/replay_shelf.h"
#include "replay/watch.h"
#include "shell/game_state.h"
#include "shell/title_screens.h"

namespace {
// Chromium compiles each wasm function at its first call: the first picture and the first sound decoded
// took 10 to 50 ms longer each, and held up the intro's fade-in as long. The decoders' first use comes
// before the intro's first frame instead, on the smallest picture and sound.
void compileTheDecoders() {
    loadImage("floor_tile.png");
    loadSound("pop.ogg");
}

// The recorded games are kept beside the table, in the browser's storage.
constexpr const char* REPLAY_FOLDER = "replays";

// The title's watch key: a recorded game dropped on the page, or else the table's best recorded game.
void watchDroppedOrBest(BrowserBackend& page, const ReplayShelf& shelf) {
    std::string dropped;
    if (!page.takeDroppedReplay(dropped)) {
        if (!watchFirstGood(shelf.tableGames(), page)) page.tell("No game of the table has a recording yet.");
        return;
    }
    ReplayVerdict verdict = watchReplay(dropped, page);
    if (!verdict.ok()) page.tell("This recorded game cannot be watched: " + verdict.message + ".");
}
}  // namespace

int main() {
    BrowserBackend page;
    Recorder recorder(page);
    // The world board's layer goes over the recording one: a game's seed is settled before it is recorded.
    PageBoard board(recorder);
    useBackend(&board);
    registerBuiltInFiles();
    seedRandom(page.milliseconds());
    setBlend(BLEND_ALPHA);

    // The intro needs only the font, so it shows at once: the pictures and sounds are decoded in the time
    // its frames leave, while the browser reads the kept table from its storage.
    page.startReadingStorage("/plinx");
    compileTheDecoders();
    std::vector<std::function<void()>> startUp = assetLoads();
    startUp.push_back([&page] { page.setIcon(game.imgDuck.frames.at(0)); });
    page.workBetweenFrames(std::move(startUp));
    playIntro();

    page.finishWork();
    page.finishReadingStorage();
    loadHiscores();
    playerControls().loadSoundSetting();
    ReplayShelf shelf(REPLAY_FOLDER);
    recorder.gameRecorded = [&shelf, &board](const Replay& replay) {
        shelf.keep(replay);
        board.keepGame(replay);
    };
    recorder.tableSavedAfterGame = [&shelf] { shelf.linkLastGame(); };
    setWatchBestGame([&] { watchDroppedOrBest(page, shelf); });
    setShowWorldBoard(PageBoard::show);
    runTitleScreen();
    page.showEnded();
    return 0;
}

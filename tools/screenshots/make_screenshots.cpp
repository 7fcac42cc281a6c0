// Pictures of the real game for its catalogue entry: the title, a moment of play and the name entry,
// drawn by the game's own screens on the headless backend while a fixed script plays the keys.
#include <cstdio>
#include <filesystem>
#include <string>

#include "hiscore/hiscore_table.h"
#include "engine/draw.h"
#include "platform/headless/headless_backend.h"
#include "engine/keyboard.h"
#include "platform/sdl/png_file.h"
#include "engine/random.h"
#include "shell/game_state.h"
#include "shell/title_screens.h"

namespace {
constexpr int SEED = 7;                  // a level with eggs, a web and a baddie in the picture
constexpr int INTRO_FRAMES = 120;        // the intro fades in, then Escape skips the rest
constexpr int TITLE_FRAMES = 150;        // the logo has settled and the table is up
constexpr int PLAY_FRAMES = 84;          // a few steps, an egg and a shift into the first level
constexpr int NAME_FRAMES = 40;          // the typed name stands in the box
constexpr int FINAL_SCORE = 2350;        // enough for a place in the default table
constexpr int FRAME_LIMIT = 20000;       // a script that lost its way ends here
const std::string PLAYER_NAME = "DUCKY";

// The player's keys while the first level is played, by frame since the level slid in: up to the egg
// above the duck, left along that row, then a shift of the column, carrying the cracks along.
void playKeys(HeadlessBackend& keys, int frame) {
    if (frame == 1) keys.press(KEY_UP);
    if (frame == 24) keys.release(KEY_UP);
    if (frame == 25) keys.press(KEY_LEFT);
    if (frame == 60) keys.release(KEY_LEFT);
    if (frame == 66) {
        keys.press(KEY_LEFT_CONTROL);
        keys.press(KEY_DOWN);
    }
    if (frame == 68) {
        keys.release(KEY_DOWN);
        keys.release(KEY_LEFT_CONTROL);
    }
}

enum class Stage { INTRO, TITLE, PLAY, GAME_ENDING, NAME_ENTRY, TITLE_AGAIN };

class Script {
public:
    explicit Script(std::string folder) : folder_(std::move(folder)) {}

    bool failed() const { return failed_; }

    // Runs after every frame the game shows.
    void afterFrame(HeadlessBackend& keys, const Canvas& frame) {
        ++frame_;
        ++stageFrame_;
        if (frame_ > FRAME_LIMIT) fail("the script never reached its last screen");
        switch (stage_) {
        case Stage::INTRO:
            if (stageFrame_ == INTRO_FRAMES) keys.tap(KEY_ESCAPE);
            break;
        case Stage::TITLE:
            if (stageFrame_ == TITLE_FRAMES) {
                save(frame, "title.png");
                keys.press(KEY_LEFT_CONTROL);
            }
            if (stageFrame_ == TITLE_FRAMES + 2) keys.release(KEY_LEFT_CONTROL);
            // The level has slid in once its play clock is set.
            if (game.levelClock != 0) enter(Stage::PLAY);
            break;
        case Stage::PLAY:
            playKeys(keys, stageFrame_);
            if (stageFrame_ == PLAY_FRAMES) {
                save(frame, "play.png");
                game.score = FINAL_SCORE;
                keys.tap(KEY_ESCAPE);
                enter(Stage::GAME_ENDING);
            }
            break;
        case Stage::GAME_ENDING:
            if (game.newRank != NO_RANK) {
                keys.type(PLAYER_NAME);
                enter(Stage::NAME_ENTRY);
            }
            break;
        case Stage::NAME_ENTRY:
            if (stageFrame_ == NAME_FRAMES) {
                save(frame, "name-entry.png");
                typeChar(KEY_ENTER);
            }
            if (game.startRequested == 0) enter(Stage::TITLE_AGAIN);
            break;
        case Stage::TITLE_AGAIN:
            if (stageFrame_ == 1) keys.tap(KEY_ESCAPE);
            break;
        }
    }

    void titleBegins() { enter(Stage::TITLE); }

private:
    void enter(Stage stage) {
        stage_ = stage;
        stageFrame_ = 0;
    }

    void save(const Canvas& frame, const std::string& name) {
        const std::string path = folder_ + "/" + name;
        if (!saveFramePng(frame, path)) fail("cannot write " + path);
        std::printf("%s\n", path.c_str());
    }

    void fail(const std::string& why) {
        std::fprintf(stderr, "plinx-screenshots: %s\n", why.c_str());
        failed_ = true;
        throw StopRun{};
    }

    std::string folder_;
    Stage stage_ = Stage::INTRO;
    int frame_ = 0;
    int stageFrame_ = 0;
    bool failed_ = false;
};
}  // namespace

// Usage: plinx-screenshots FOLDER. The pictures go into FOLDER, which the game runs in: its high-score
// table there starts as the default one and is taken away again at the end.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plinx-screenshots FOLDER\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::fprintf(stderr, "plinx-screenshots: cannot work in %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    HeadlessBackend headless;
    Script script(std::filesystem::current_path().string());
    headless.everyFrame = [&](HeadlessBackend& keys, const Canvas& frame) { script.afterFrame(keys, frame); };
    useBackend(&headless);
    registerBuiltInFiles();
    seedRandom(SEED);
    setBlend(BLEND_ALPHA);
    loadAssets();
    std::remove(HISCORE_FILE);
    loadHiscores();
    try {
        playIntro();
        script.titleBegins();
        runTitleScreen();
    } catch (const StopRun&) {
    }
    std::remove(HISCORE_FILE);
    useBackend(nullptr);
    return script.failed() ? 1 : 0;
}

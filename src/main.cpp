// Program entry: start-up, the intro, then the title screen until the player leaves with Escape; on the
// command line, a recorded game proved (--verify FILE) or watched (--replay FILE) instead, or the world
// board to take part in (--scoreboard URL, else the settings file's).
#include <cstdio>
#include <memory>
#include <string>

#include "hiscore/hiscore_table.h"
#include "platform/sdl/alongside.h"
#include "platform/sdl/desktop.h"
#include "engine/draw.h"
#include "engine/player_controls.h"
#include "platform/sdl/program_entry.h"
#include "engine/random.h"
#include "engine/settings.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/world_board.h"
#include "replay/recorder.h"
#include "replay/replay_shelf.h"
#include "replay/verify.h"
#include "replay/watch.h"
#include "shell/game_state.h"
#include "shell/title_screens.h"

namespace {
// The recorded games are kept in this folder beside the high-score table.
constexpr const char* REPLAY_FOLDER = "replays";

constexpr int EXIT_REFUSED = 1;  // a recorded game that proves nothing, or cannot be watched
constexpr int EXIT_USAGE = 2;

struct CommandLine {
    enum Action { PLAY, VERIFY, WATCH, WRONG } action = PLAY;
    std::string file;  // the recorded game, or the world board's address
};

CommandLine readCommandLine(int argc, char** argv) {
    if (argc <= 1) return {};
    std::string option = argv[1];
    if (argc == 3 && option == "--verify") return {CommandLine::VERIFY, argv[2]};
    if (argc == 3 && option == "--replay") return {CommandLine::WATCH, argv[2]};
    if (argc == 3 && option == "--scoreboard" && isBoardAddress(argv[2])) return {CommandLine::PLAY, argv[2]};
    return {CommandLine::WRONG, ""};
}

void sayRefused(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "plinx: %s: %s\n", file.c_str(), why.c_str());
}

// One JSON line on standard output for a game that proves its result; one line on standard error otherwise.
int verifyFile(const std::string& file) {
    std::string bytes, why;
    if (!readRecordedGame(file, bytes, why)) {
        sayRefused(file, why);
        return EXIT_REFUSED;
    }
    VerifyResult verified = verifyReplay(bytes);
    if (!verified.ok()) {
        sayRefused(file, verified.verdict.message);
        return EXIT_REFUSED;
    }
    std::printf("%s\n", resultJson(verified).c_str());
    return 0;
}

int watchFile(const std::string& file, Backend& window) {
    std::string bytes, why;
    if (readRecordedGame(file, bytes, why)) {
        ReplayVerdict verdict = watchReplay(bytes, window);
        if (verdict.ok()) return 0;
        why = verdict.message;
    }
    sayRefused(file, why);
    return EXIT_REFUSED;
}
}  // namespace

int main(int argc, char** argv) {
    const CommandLine command = readCommandLine(argc, argv);
    if (command.action == CommandLine::WRONG) {
        std::fprintf(stderr, "usage: plinx [--scoreboard http(s)://ADDRESS | --verify FILE | --replay FILE]\n");
        return EXIT_USAGE;
    }
    // Proving a game needs no window, no sound and no picture.
    if (command.action == CommandLine::VERIFY) return verifyFile(command.file);

    SdlBackend window;
    Recorder recorder(window);
    useBackend(&recorder);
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
    playerControls().loadSoundSetting();
    if (command.action == CommandLine::WATCH) return watchFile(command.file, window);

    ReplayShelf shelf(REPLAY_FOLDER);
    recorder.gameRecorded = [&shelf](const Replay& replay) { shelf.keep(replay); };
    recorder.tableSavedAfterGame = [&shelf] { shelf.linkLastGame(); };
    setWatchBestGame([&] {
        if (!watchFirstGood(shelf.tableGames(), window)) {
            std::fprintf(stderr, "plinx: no game of the table has a recording to watch\n");
        }
    });
    loadHiscores();

    // With a board, its layer goes over the recording one: a game's seed is settled before it is recorded.
    const std::string boardAddress = command.file.empty() ? readSettings().scoreboard : command.file;
    std::unique_ptr<WorldBoard> board = boardAddress.empty() ? nullptr : openWorldBoard(boardAddress, recorder);
    if (board) {
        useBackend(board.get());
        recorder.gameRecorded = [&shelf, &board](const Replay& replay) {
            shelf.keep(replay);
            board->keepGame(replay);
        };
        setShowWorldBoard([&board] { board->showBoard(); });
    }

    playIntro();
    runTitleScreen();
    return 0;
}

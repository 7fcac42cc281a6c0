// Records the recorded-game fixtures of the tests (tests/replays/) by scripted play through the game's real
// loops on the headless backend, and prints the results the tests expect of them.
//
//   plinx-make-fixtures FOLDER
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "../../tests/scripted_player.h"
#include "engine/keyboard.h"
#include "replay/replay_format.h"
#include "shell/game_state.h"

namespace {
// Each fixture tries seeds 1 to 400 in turn and keeps the first whose game passes its test.
constexpr std::uint32_t SEEDS_TRIED = 400;

struct Fixture {
    const char* file;
    ScriptedPlayer player;
    // Returns true when a game shows what the fixture's tests rely on, such as sounds played,
    // level reached or frame count.
    std::function<bool(const ScriptedGame&)> wanted;  // what the game must show to serve
};

// Counts exact matches of the sound's name in every sound the game played, then compares with
// atLeast.
bool played(const ScriptedGame& game, const std::string& sound, int atLeast = 1) {
    int count = 0;
    for (const std::string& name : game.sounds) count += name == sound;
    return count >= atLeast;
}

ScriptedPlayer playerOf(ScriptedPlayer::Style style, int escapeAtFrame, int escapeAtLevel) {
    ScriptedPlayer player;
    player.style = style;
    player.escapeAtFrame = escapeAtFrame;
    player.escapeAtLevel = escapeAtLevel;
    // Raised so the give-up Escape at frame 20000 cannot end a game meant to run longer, such as
    // the ten-minutes game's 30000 frames.
    if (escapeAtFrame > player.giveUpAtFrame) player.giveUpAtFrame = escapeAtFrame;
    return player;
}

// The ten-minutes game's Escape frame, and the length its game must exceed.
constexpr int TEN_MINUTES = 30000;  // frames
}  // namespace

// Two files the verifier must refuse on the command line, made from a good game: a clock step of 10 ms,
// and an input after the game's end.
void writeRefusedFiles(const std::string& folder, const std::string& goodFile) {
    Replay replay;
    decodeReplay(goodFile, replay);
    Replay fast = replay;
    // A clock step of 10 instead of a frame's step; at() throws if the good game has fewer than
    // two steps.
    fast.steps.at(1).advance = 10;
    std::ofstream(folder + "/refused/clock-step-10ms.plr", std::ios::binary) << encodeReplay(fast);

    Replay late = replay;
    late.steps.back().advance = FRAME_STEP_MS;
    // The new step starts at the index the next input will take, so the press of Up pushed after
    // it belongs to a frame past the game's recorded end.
    late.steps.push_back({0, std::uint32_t(late.inputs.size()), 1, FRAME_STEP_MS});
    late.inputs.push_back({0, {KeyboardInput::PRESS, KEY_UP}});
    std::ofstream(folder + "/refused/input-after-end.plr", std::ios::binary) << encodeReplay(late);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plinx-make-fixtures FOLDER\n");
        return 2;
    }
    // Pictures and sounds are decoded once here, before any seed is played.
    registerBuiltInFiles();
    loadAssets();
    const Fixture fixtures[] = {
        {"walk-shift-escape.plr", playerOf(ScriptedPlayer::WALK_SHIFT, 260, 0),
         [](const ScriptedGame& g) { return played(g, "quack.ogg", 2) && played(g, "clunk.ogg", 2); }},
        {"caught-by-baddie.plr", playerOf(ScriptedPlayer::STAND, -1, 0),
         [](const ScriptedGame& g) { return played(g, "booom.ogg", 3) && g.result.frames < 5000; }},
        {"clears-level-1.plr", playerOf(ScriptedPlayer::HUNT, -1, 2),
         [](const ScriptedGame& g) { return g.result.level == 2 && !played(g, "booom.ogg", 2) && g.result.frames < 5000; }},
        {"bonuses.plr", playerOf(ScriptedPlayer::HUNT, 2500, 0),
         [](const ScriptedGame& g) {
             return played(g, "crunch.ogg") && played(g, "power.ogg") && g.result.frames < 5000;
         }},
        // The benchmark's game, and the fixture that goes through the most levels.
        {"ten-minutes.plr", playerOf(ScriptedPlayer::HUNT, TEN_MINUTES, 0),
         [](const ScriptedGame& g) { return g.result.frames > TEN_MINUTES && g.result.level >= 5; }},
    };
    for (const Fixture& fixture : fixtures) {
        bool made = false;
        for (std::uint32_t seed = 1; seed <= SEEDS_TRIED && !made; ++seed) {
            ScriptedGame game = recordScriptedGame(fixture.player, seed);
            // With PLINX_FIXTURES_TELL set, every tried seed's score, level and frames go to
            // stderr.
            if (std::getenv("PLINX_FIXTURES_TELL")) {
                std::fprintf(stderr, "%s seed %u: score %d level %d frames %lld\n", fixture.file, seed, game.result.score,
                             game.result.level, static_cast<long long>(game.result.frames));
            }
            if (!fixture.wanted(game)) continue;
            std::ofstream(std::string(argv[1]) + "/" + fixture.file, std::ios::binary) << game.file;
            // The refused files are derived from the game that clears level 1 and go into the
            // folder's refused subfolder.
            if (std::string(fixture.file) == "clears-level-1.plr") writeRefusedFiles(argv[1], game.file);
            // Each kept fixture prints as an initializer line of file, score, level and frames,
            // with its seed and size in a trailing comment.
            std::printf("{\"%s\", %d, %d, %lld},  // seed %u, %zu bytes\n", fixture.file, game.result.score,
                        game.result.level, static_cast<long long>(game.result.frames), seed, game.file.size());
            // Flushed so each line shows at once, before the next fixture's search, which may take
            // long.
            std::fflush(stdout);
            made = true;
        }
        // The tool stops at the first fixture no seed serves, leaving the fixtures after it
        // unmade.
        if (!made) {
            std::fprintf(stderr, "plinx-make-fixtures: no seed gives %s\n", fixture.file);
            return 1;
        }
    }
    return 0;
}

// Watching: verified first, then played on the viewer with the viewer's own keys for stop and pace.
#include "replay/watch.h"

#include <iostream>

#include "engine/keyboard.h"
#include "engine/sound.h"
#include "replay/player.h"
#include "replay/replay_shelf.h"
#include "replay/verify.h"

ReplayVerdict watchReplay(const std::string& bytes, Backend& viewer) {
    VerifyResult verified = verifyReplay(bytes);
    if (!verified.ok()) return verified.verdict;
    Replay replay;
    decodeReplay(bytes, replay);

    ReplayPlayer player(replay, &viewer);
    bool stopped = false;
    setInputTap([&](const KeyboardInput& input) {
        if (input.kind != KeyboardInput::PRESS) return;
        if (input.code == KEY_ESCAPE) {
            stopped = true;
            player.stop();
            mixer().stopAll();
        }
        if (input.code == KEY_FASTER) player.faster();
    });
    ReplayVerdict verdict = player.play();
    setInputTap(nullptr);
    // The rest of a stopped game ran unseen; its sounds are not heard either.
    if (stopped) mixer().stopAll();
    flushKeys();
    return verdict;
}

bool watchFirstGood(const std::vector<std::string>& files, Backend& viewer) {
    for (const std::string& file : files) {
        std::string bytes, why;
        if (readRecordedGame(file, bytes, why)) {
            ReplayVerdict verdict = watchReplay(bytes, viewer);
            if (verdict.ok()) return true;
            why = verdict.message;
        }
        std::cerr << "plinx: " << file << ": " << why << std::endl;
    }
    return false;
}

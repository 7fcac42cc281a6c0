// What a backend provides under the game: events, time, presenting a frame with pacing, traces.
#pragma once

#include <cstdint>
#include <string>

struct Canvas;
struct Sound;

class Backend {
public:
    virtual ~Backend() = default;
    // Handles pending window messages, feeding the keyboard.
    virtual void pumpEvents() = 0;
    virtual std::uint32_t milliseconds() = 0;
    // Shows the finished frame and waits until the next frame is due.
    virtual void present(const Canvas& frame) = 0;
    // A line of the game's diagnostic traces.
    virtual void writeLine(const std::string& line);
    // Told of every sound the game starts (the mixer plays it).
    virtual void soundStarted(const Sound&) {}
    // The game's files on disk changed; a backend whose files do not outlast the page keeps them now.
    virtual void filesChanged() {}
    // A game begins (before anything of it happens) and its course is over (before the game-over screen):
    // a recording layer keeps what lies between.
    virtual void gameStarted() {}
    virtual void gameEnded() {}
};

// Installs a backend; returns the one installed before.
Backend* useBackend(Backend* backend);
Backend& backend();
void pumpEvents();

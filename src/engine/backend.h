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
    // a recording layer keeps what lies between, and the player's controls allow a pause only there. A
    // layer over another backend passes both on.
    virtual void gameStarted();
    virtual void gameEnded();
    // The game-over screen or the name entry after a game is over: the name the game was played under is
    // settled (the world board's layer sends the game then).
    virtual void gameFinished() {}
};

// Installs a backend; returns the one installed before.
Backend* useBackend(Backend* backend);
Backend& backend();
void pumpEvents();

// Sounds: Ogg Vorbis decoding from the built-in files and the voice mixer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/pacing.h"

constexpr int MIX_RATE = 44100;
// One frame's sound: 882 samples.
constexpr int FRAME_SAMPLES = int(MIX_RATE * FRAME_PERIOD_MS / 1000.0);
static_assert(FRAME_SAMPLES * 1000.0 == MIX_RATE * FRAME_PERIOD_MS, "a frame's sound is whole samples");

struct Sound {
    std::string name;
    std::shared_ptr<const std::vector<std::int16_t>> samples;  // mono, 44 100 Hz
};

// Decodes a registered built-in Ogg Vorbis file to mono samples (channels averaged).
Sound loadSound(const std::string& embeddedName);
bool decodeOgg(const unsigned char* bytes, std::size_t size, std::vector<std::int16_t>& mono, int& rate);

// Starts a new, independent voice of the whole sound at full volume, centred.
void playSound(const Sound& sound);

// Sums every playing voice; the audio device pulls from it on its own thread.
class Mixer {
public:
    void start(const Sound& sound);
    // Fills frames of interleaved samples (the same value on every channel), saturating.
    void mix(std::int16_t* out, int frames, int channels);
    // Where no device plays the sound, the voices still run a frame's course, so none piles up.
    void mixUnheardFrame();
    int voiceCount();
    void stopAll();
    // The factor (65536 stands for 1) on everything mixed: the player's volume. Voices run their course
    // at any gain, silent ones too.
    void setGain(int gain);

private:
    struct Voice {
        std::shared_ptr<const std::vector<std::int16_t>> samples;
        std::size_t position = 0;
    };
    std::mutex lock;
    std::vector<Voice> voices;
    int gain = 65536;
};

Mixer& mixer();

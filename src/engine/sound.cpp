// Loading the built-in sounds and the saturating voice mixer.
#include "engine/sound.h"

#include <algorithm>

#include "engine/backend.h"
#include "engine/decoders.h"
#include "engine/embedded.h"

// A name with no embedded file gives a sound whose sample list is empty but not null, which
// start() then ignores; the decoded rate is not checked here.
Sound loadSound(const std::string& embeddedName) {
    Sound sound;
    sound.name = embeddedName;
    auto samples = std::make_shared<std::vector<std::int16_t>>();
    if (const EmbeddedFile* file = findEmbeddedFile(embeddedName)) {
        int rate = 0;
        decodeOgg(file->bytes, file->size, *samples, rate);
    }
    sound.samples = samples;
    return sound;
}

void playSound(const Sound& sound) {
    backend().soundStarted(sound);
    mixer().start(sound);
}

void Mixer::start(const Sound& sound) {
    // A sound with no samples adds no voice, so mix() never reads from an empty list.
    if (!sound.samples || sound.samples->empty()) return;
    std::lock_guard<std::mutex> guard(lock);
    voices.push_back(Voice{sound.samples, 0});
}

void Mixer::mix(std::int16_t* out, int frames, int channels) {
    std::lock_guard<std::mutex> guard(lock);
    for (int f = 0; f < frames; ++f) {
        int sum = 0;
        for (Voice& voice : voices) {
            if (voice.position < voice.samples->size()) sum += (*voice.samples)[voice.position++];
        }
        // The sum of all voices can pass 16 bits, so it is scaled and then clamped: a sum of 40000
        // at gain 65536 gives 32767, and at gain 32768 it gives 20000.
        auto value = std::int16_t(std::clamp<std::int64_t>(std::int64_t(sum) * gain >> 16, -32768, 32767));
        for (int c = 0; c < channels; ++c) out[f * channels + c] = value;
    }
    // A voice is only removed after the whole block, so one that ends partway adds nothing to the
    // remaining frames.
    std::erase_if(voices, [](const Voice& voice) { return voice.position >= voice.samples->size(); });
}

void Mixer::mixUnheardFrame() {
    std::int16_t nowhere[FRAME_SAMPLES];
    // The samples are thrown away; one channel of FRAME_SAMPLES frames moves each voice on by
    // exactly one frame's sound.
    mix(nowhere, FRAME_SAMPLES, 1);
}

int Mixer::voiceCount() {
    std::lock_guard<std::mutex> guard(lock);
    return int(voices.size());
}

void Mixer::stopAll() {
    std::lock_guard<std::mutex> guard(lock);
    voices.clear();
}

void Mixer::setGain(int newGain) {
    std::lock_guard<std::mutex> guard(lock);
    gain = newGain;
}

Mixer& mixer() {
    // This is created on first use and shared by the game and the audio device's thread, so every
    // member locks.
    static Mixer instance;
    return instance;
}

// Ogg Vorbis decoding from memory and the saturating voice mixer.
#include "platform/sound.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/embedded.h"

namespace {
// The read cursor shared by the three callbacks below; seekMemory keeps position between 0 and
// size.
struct MemoryStream {
    const unsigned char* bytes;
    std::size_t size;
    std::size_t position;
};

// Works like fread: copies what is left, up to size times count bytes, and returns whole items, so
// with size 2, count 10 and 5 bytes left it copies 5 bytes and returns 2.
std::size_t readMemory(void* destination, std::size_t size, std::size_t count, void* source) {
    auto* stream = static_cast<MemoryStream*>(source);
    std::size_t wanted = size * count;
    std::size_t available = stream->size - stream->position;
    std::size_t taken = std::min(wanted, available);
    std::memcpy(destination, stream->bytes + stream->position, taken);
    stream->position += taken;
    return size == 0 ? 0 : taken / size;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(stream->position) : ogg_int64_t(stream->size);
    ogg_int64_t target = base + offset;
    // A target before the start or past the end fails with -1 and leaves position where it was.
    if (target < 0 || target > ogg_int64_t(stream->size)) return -1;
    stream->position = std::size_t(target);
    return 0;
}

long tellMemory(void* source) { return long(static_cast<MemoryStream*>(source)->position); }
}  // namespace

bool decodeOgg(const unsigned char* bytes, std::size_t size, std::vector<std::int16_t>& mono, int& rate) {
    MemoryStream stream{bytes, size, 0};
    // There is no close callback, because the stream lives on this stack frame and the bytes are
    // not owned here.
    ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) return false;
    vorbis_info* info = ov_info(&file, -1);
    int channels = info->channels;
    rate = int(info->rate);
    mono.clear();
    char buffer[8192];
    int section = 0;
    for (;;) {
        // Asks for little-endian, signed 16-bit samples, interleaved by channel.
        long got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (got <= 0) break;
        auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        // An 8192-byte read of stereo gives 8192 / 4 = 2048 frames.
        long frames = got / (2 * channels);
        for (long f = 0; f < frames; ++f) {
            int sum = 0;
            for (int c = 0; c < channels; ++c) sum += samples[f * channels + c];
            // Channels are averaged with truncating division: 1000 and -2000 give -500.
            mono.push_back(std::int16_t(sum / channels));
        }
    }
    ov_clear(&file);
    return true;
}

Sound loadSound(const std::string& embeddedName) {
    Sound sound;
    sound.name = embeddedName;
    auto samples = std::make_shared<std::vector<std::int16_t>>();
    if (const EmbeddedFile* file = findEmbeddedFile(embeddedName)) {
        int rate = 0;
        // The result is ignored, so a missing or undecodable file leaves the samples empty, and
        // Mixer::start skips that sound.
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
    if (!sound.samples || sound.samples->empty()) return;
    std::lock_guard<std::mutex> guard(lock);
    voices.push_back(Voice{sound.samples, 0});
}

void Mixer::mix(std::int16_t* out, int frames, int channels) {
    std::lock_guard<std::mutex> guard(lock);
    for (int f = 0; f < frames; ++f) {
        int sum = 0;
        for (Voice& voice : voices) {
            // Each voice adds one sample per output frame. Voices that have run out add nothing
            // until they are erased after the buffer.
            if (voice.position < voice.samples->size()) sum += (*voice.samples)[voice.position++];
        }
        // The sum saturates: two voices at 20000 give 32767.
        auto value = std::int16_t(std::clamp(sum, -32768, 32767));
        // The same mono value goes to every output channel.
        for (int c = 0; c < channels; ++c) out[f * channels + c] = value;
    }
    std::erase_if(voices, [](const Voice& voice) { return voice.position >= voice.samples->size(); });
}

int Mixer::voiceCount() {
    std::lock_guard<std::mutex> guard(lock);
    return int(voices.size());
}

void Mixer::stopAll() {
    std::lock_guard<std::mutex> guard(lock);
    voices.clear();
}

// Built on first call; every caller shares this one mixer.
Mixer& mixer() {
    static Mixer instance;
    return instance;
}

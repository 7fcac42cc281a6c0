// Text forms of bytes and the board's hashes, all from libsodium.
#include "scoreboard/encoding.h"

#include <sodium.h>

namespace {
std::optional<std::string> decode(const std::string& text, int variant) {
    // Three bytes out for every four characters in, plus slack, is room for every decoded result.
    std::string bytes(text.size() * 3 / 4 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // No characters are ignored, and the parse must end exactly at the text's end, so trailing or
    // stray characters make decoding fail.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, variant) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

std::string encode(const std::string& bytes, int variant) {
    // The encoded length counts a terminating NUL. Cutting at the first NUL leaves only the base64
    // characters.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variant);
    text.resize(text.find('\0'));
    return text;
}
}  // namespace

std::string base64UrlEncode(const std::string& bytes) { return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING); }

std::string base64Encode(const std::string& bytes) { return encode(bytes, sodium_base64_VARIANT_ORIGINAL); }

std::optional<std::string> base64UrlDecode(const std::string& text) {
    return decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> base64Decode(const std::string& text) { return decode(text, sodium_base64_VARIANT_ORIGINAL); }

std::string hashOf(const std::string& bytes) {
    // The hash is unkeyed (a null key of length 0), so equal bytes always give the same hash.
    std::string hash(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
    return hash;
}

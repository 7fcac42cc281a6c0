// Strict UTF-8 decoding: only the well-formed sequences of the standard count as characters.
#include "engine/utf8.h"

#include <cstddef>

namespace {
struct Decoded {
    int codePoint;  // -1: the first byte begins no well-formed sequence
    std::size_t length;
};

// The sequence at the start of text. A lead byte fixes the length and the range of its code points, so
// that overlong forms, surrogates and values beyond U+10FFFF are refused with the rest.
Decoded decodeOne(std::string_view text) {
    struct Form {
        unsigned char leadMask, leadBits;
        std::size_t length;
        int least, most;
    };
    static constexpr Form forms[] = {
        {0x80, 0x00, 1, 0x0, 0x7F},
        {0xE0, 0xC0, 2, 0x80, 0x7FF},
        {0xF0, 0xE0, 3, 0x800, 0xFFFF},
        {0xF8, 0xF0, 4, 0x10000, 0x10FFFF},
    };
    constexpr Decoded invalid{-1, 1};
    const auto lead = static_cast<unsigned char>(text[0]);
    for (const Form& form : forms) {
        if ((lead & form.leadMask) != form.leadBits) continue;
        if (text.size() < form.length) return invalid;
        int code = lead & ~form.leadMask & 0xFF;
        for (std::size_t i = 1; i < form.length; ++i) {
            const auto next = static_cast<unsigned char>(text[i]);
            if ((next & 0xC0) != 0x80) return invalid;
            code = (code << 6) | (next & 0x3F);
        }
        bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (code < form.least || code > form.most || surrogate) return invalid;
        return {code, form.length};
    }
    return invalid;
}
}  // namespace

std::vector<int> codePointsOfUtf8(std::string_view text) {
    std::vector<int> codePoints;
    while (!text.empty()) {
        Decoded next = decodeOne(text);
        if (next.codePoint >= 0) codePoints.push_back(next.codePoint);
        text.remove_prefix(next.length);
    }
    return codePoints;
}

int singleCodePointOfUtf8(std::string_view text) {
    if (text.empty()) return 0;
    Decoded only = decodeOne(text);
    return only.codePoint >= 0 && only.length == text.size() ? only.codePoint : 0;
}

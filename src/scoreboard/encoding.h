// Text forms of bytes (base64, hexadecimal) and the one-way hashes the board keeps instead of secrets.
#pragma once

#include <optional>
#include <string>

// URL-safe base64 without padding, as tickets are written.
std::string base64UrlEncode(const std::string& bytes);
std::optional<std::string> base64UrlDecode(const std::string& text);
// Standard base64 with padding, as a replay is sent; decoding gives nullopt for anything else.
std::string base64Encode(const std::string& bytes);
std::optional<std::string> base64Decode(const std::string& text);
// A 32-byte BLAKE2b hash: of a player's key (so a copy of the database deletes nobody's runs) and of a
// replay (the same replay twice is one run).
std::string hashOf(const std::string& bytes);

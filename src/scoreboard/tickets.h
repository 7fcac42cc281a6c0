// Tickets: the server picks the seed of a game that is to count and signs it, so no one can try seeds
// offline for an easy field. A ticket is spent by the one run it admits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct Ticket {
    std::string id;               // 16 random bytes: spent once
    std::uint32_t seed = 0;       // the game's random source starts from it
    std::int64_t expiresMs = 0;   // milliseconds since 1970 (UTC)
};

constexpr std::size_t TICKET_KEY_BYTES = 32;

// A new ticket with a random id and seed.
Ticket newTicket(std::int64_t nowMs, std::int64_t lifetimeMs);

// Signs tickets with HMAC-SHA-256 under the server's key, and reads back only those it signed.
class TicketSigner {
public:
    explicit TicketSigner(std::string key);
    // The ticket as URL-safe text that carries its own signature.
    std::string sign(const Ticket& ticket) const;
    // The ticket, when the text is one this key signed; nullopt for anything else.
    std::optional<Ticket> read(const std::string& text) const;

private:
    std::string key_;
};

// The signing key in the file at path, made (32 random bytes, readable by its owner alone) on the first
// start. Several servers sharing a database share this file. Throws std::runtime_error when the file
// cannot be made or read, or others may read it.
std::string loadOrCreateTicketKey(const std::string& path);

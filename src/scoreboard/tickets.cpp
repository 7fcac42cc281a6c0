// Tickets: a server-chosen seed with an expiry, signed with HMAC-SHA-256 under the server's own key.
#include "scoreboard/tickets.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "scoreboard/encoding.h"

namespace {
// The signed bytes: a format byte, the id, the seed and the expiry (big-endian), then the signature.
constexpr unsigned char TICKET_FORMAT = 1;
constexpr std::size_t ID_BYTES = 16;
// 1 + 16 + 4 + 8 = 29 signed bytes. With the 32-byte HMAC, a ticket is 61 bytes before encoding.
constexpr std::size_t SIGNED_BYTES = 1 + ID_BYTES + 4 + 8;
constexpr std::size_t TICKET_BYTES = SIGNED_BYTES + crypto_auth_hmacsha256_BYTES;

// Writes the low count bytes of value, most significant first: 0x0102 with count 2 appends 0x01,
// then 0x02.
void appendBigEndian(std::string& bytes, std::uint64_t value, int count) {
    for (int n = count - 1; n >= 0; --n) bytes.push_back(char((value >> (8 * n)) & 0xff));
}

// The inverse of appendBigEndian; the caller keeps at + count within bytes.
std::uint64_t readBigEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int n = 0; n < count; ++n) value = (value << 8) | static_cast<unsigned char>(bytes[at + std::size_t(n)]);
    return value;
}

std::string signature(const std::string& key, const std::string& signedBytes) {
    std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char*>(mac.data()),
                           reinterpret_cast<const unsigned char*>(signedBytes.data()), signedBytes.size(),
                           reinterpret_cast<const unsigned char*>(key.data()));
    return mac;
}

[[noreturn]] void keyFileError(const std::string& path, const std::string& what) {
    throw std::runtime_error("ticket key " + path + ": " + what);
}

// Reads the key, refusing a file that is not the owner's alone.
std::string readKeyFile(const std::string& path) {
    // O_NOFOLLOW makes the open fail on a symbolic link. The file must then be a regular file
    // owned by the effective user.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) keyFileError(path, std::strerror(errno));
    struct stat info {};
    std::string key(TICKET_KEY_BYTES, '\0');
    bool fine = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    // The permission test runs only on a file that passed the owner check, so a file of another
    // owner gets the general error below. Any group or other bit refuses the file.
    if (fine && (info.st_mode & 077) != 0) {
        ::close(fd);
        keyFileError(path, "others may read it; allow its owner alone (chmod 600)");
    }
    // The size must be exactly TICKET_KEY_BYTES, and a single read must fill the buffer.
    fine = fine && info.st_size == off_t(TICKET_KEY_BYTES) &&
           ::read(fd, key.data(), key.size()) == ssize_t(key.size());
    ::close(fd);
    if (!fine) keyFileError(path, "not a key file of this server (a regular file of 32 bytes, owned by it)");
    return key;
}

// A new key goes into a temporary file that is then linked under its name: a second server starting at
// the same moment either links its own first or reads the complete file of the one that did.
void createKeyFile(const std::string& path) {
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());  // mode 0600
    if (fd < 0) keyFileError(path, std::string("cannot create it: ") + std::strerror(errno));
    std::string key(TICKET_KEY_BYTES, '\0');
    randombytes_buf(key.data(), key.size());
    // The key is synced to disk before linking, so the name never shows a partial file. The
    // in-memory copy is wiped whether or not the write worked.
    bool written = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    sodium_memzero(key.data(), key.size());
    ::close(fd);
    // link fails with EEXIST when another server linked first. That counts as success, and the
    // caller then reads that server's key. The temporary name is removed in every case.
    bool linked = written && (::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temporary.c_str());
    if (!linked) keyFileError(path, "cannot write it");
}
}  // namespace

// The id is 16 random bytes, the seed a random 32-bit value, and the expiry nowMs + lifetimeMs.
Ticket newTicket(std::int64_t nowMs, std::int64_t lifetimeMs) {
    Ticket ticket;
    ticket.id.resize(ID_BYTES);
    randombytes_buf(ticket.id.data(), ticket.id.size());
    ticket.seed = randombytes_random();
    ticket.expiresMs = nowMs + lifetimeMs;
    return ticket;
}

TicketSigner::TicketSigner(std::string key) : key_(std::move(key)) {
    if (key_.size() != TICKET_KEY_BYTES) throw std::invalid_argument("a ticket key has 32 bytes");
}

std::string TicketSigner::sign(const Ticket& ticket) const {
    std::string bytes(1, char(TICKET_FORMAT));
    bytes += ticket.id;
    appendBigEndian(bytes, ticket.seed, 4);
    appendBigEndian(bytes, std::uint64_t(ticket.expiresMs), 8);
    return base64UrlEncode(bytes + signature(key_, bytes));
}

std::optional<Ticket> TicketSigner::read(const std::string& text) const {
    std::optional<std::string> bytes = base64UrlDecode(text);
    // Length and format byte are checked before the signature, so the offsets below stay in range.
    if (!bytes || bytes->size() != TICKET_BYTES || static_cast<unsigned char>((*bytes)[0]) != TICKET_FORMAT) {
        return std::nullopt;
    }
    std::string signedBytes = bytes->substr(0, SIGNED_BYTES);
    // Any mismatch of the 32 trailing bytes gives nullopt. The expiry is returned as it is and is
    // not compared with the clock here.
    if (crypto_auth_hmacsha256_verify(reinterpret_cast<const unsigned char*>(bytes->data() + SIGNED_BYTES),
                                      reinterpret_cast<const unsigned char*>(signedBytes.data()),
                                      signedBytes.size(), reinterpret_cast<const unsigned char*>(key_.data())) != 0) {
        return std::nullopt;
    }
    return Ticket{bytes->substr(1, ID_BYTES), std::uint32_t(readBigEndian(*bytes, 1 + ID_BYTES, 4)),
                  std::int64_t(readBigEndian(*bytes, 1 + ID_BYTES + 4, 8))};
}

std::string loadOrCreateTicketKey(const std::string& path) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    // sodium_init runs before any random bytes are drawn. A file that appears between this check
    // and the link is read instead of replaced.
    if (::access(path.c_str(), F_OK) != 0) createKeyFile(path);
    return readKeyFile(path);
}

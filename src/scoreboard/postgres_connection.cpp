// The shared engine: a connection to a PostgreSQL server that any number of board servers use at once.
#include "scoreboard/postgres_connection.h"

#include <libpq-fe.h>

#include <cstring>
#include <memory>

namespace {
// Type ids of the columns the statements give (from PostgreSQL's catalogue).
constexpr Oid BOOL_TYPE = 16, BYTEA_TYPE = 17, INT8_TYPE = 20, INT2_TYPE = 21, INT4_TYPE = 23;
// Format code 1: used for blob parameters and for every result, so numbers come back as big-endian
// bytes.
constexpr int BINARY = 1;
// Passed as text because libpq takes every connection setting as a string.
constexpr const char* CONNECT_TIMEOUT_SECONDS = "3";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Each statement gets a fixed name per connection: the statement with value 3 is prepared as
// "plinx_3".
std::string statementName(Statement statement) { return "plinx_" + std::to_string(int(statement)); }

// The shared statement text with PostgreSQL's parameter marks: ?1 becomes $1.
std::string postgresText(Statement statement) {
    // Every '?' in the text becomes '$', so a mark "?2" becomes "$2".
    std::string text = statementText(statement);
    for (char& c : text) {
        if (c == '?') c = '$';
    }
    return text;
}

// Big-endian integers of the binary result format.
std::int64_t readBigEndian(const char* bytes, int length) {
    // Starts from all ones when the top bit is set, which sign-extends shorter fields: the INT2
    // bytes FF FE give ...FFFF and then ...FFFE, that is -2; a one-byte boolean 01 gives 1.
    std::uint64_t value = (length > 0 && (static_cast<unsigned char>(bytes[0]) & 0x80)) ? ~std::uint64_t(0) : 0;
    for (int n = 0; n < length; ++n) value = (value << 8) | static_cast<unsigned char>(bytes[n]);
    return std::int64_t(value);
}

SqlValue fieldValue(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) return std::monostate{};
    const char* bytes = PQgetvalue(result, row, column);
    int length = PQgetlength(result, row, column);
    // The conversion follows the column's declared type; bytea arrives as raw bytes in binary
    // format, and any other type is copied as it came.
    switch (PQftype(result, column)) {
        case BOOL_TYPE:
        case INT2_TYPE:
        case INT4_TYPE:
        case INT8_TYPE: return readBigEndian(bytes, length);
        case BYTEA_TYPE: return Blob{std::string(bytes, std::size_t(length))};
        default: return std::string(bytes, std::size_t(length));
    }
}

// Parameters go as text, blobs as binary: PostgreSQL reads a number in text into whichever integer type
// the statement needs.
struct Parameters {
    // Owns the bytes that values points into. It is sized once in the constructor and never grows,
    // so even short strings held inline keep their addresses.
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    explicit Parameters(const std::vector<SqlValue>& parameters) : texts(parameters.size()) {
        for (std::size_t n = 0; n < parameters.size(); ++n) {
            const SqlValue& value = parameters[n];
            // A null pointer is how libpq sends SQL NULL; the length and format are then ignored.
            if (std::holds_alternative<std::monostate>(value)) {
                values.push_back(nullptr);
                lengths.push_back(0);
                formats.push_back(0);
                continue;
            }
            if (const auto* number = std::get_if<std::int64_t>(&value)) texts[n] = std::to_string(*number);
            if (const auto* text = std::get_if<std::string>(&value)) texts[n] = *text;
            const auto* blob = std::get_if<Blob>(&value);
            if (blob) texts[n] = blob->bytes;
            values.push_back(texts[n].data());
            lengths.push_back(int(texts[n].size()));
            // Blobs go in binary so embedded zero bytes arrive intact; numbers and text go as
            // text.
            formats.push_back(blob ? BINARY : 0);
        }
    }
};
}  // namespace

// Connects at once, so a constructed object either holds a working connection or has thrown.
PostgresConnection::PostgresConnection(std::string connectionString) : connectionString_(std::move(connectionString)) {
    connect();
}

PostgresConnection::~PostgresConnection() { PQfinish(connection_); }

void PostgresConnection::connect() {
    // The connection string's own settings win over these defaults, which come first.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {CONNECT_TIMEOUT_SECONDS, "plinx-scoreboard", connectionString_.c_str(), nullptr};
    // Drops any earlier connection; reopen reaches this path.
    PQfinish(connection_);
    // With expand_dbname set, the dbname value is parsed as a full connection string, whose
    // settings then override the defaults given before it.
    connection_ = PQconnectdbParams(keywords, values, 1);
    // The server's notices (a table that exists already, say) are no news to anyone.
    PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);
    // Prepared statements belong to the server session, so a new connection must prepare each
    // statement again.
    prepared_.fill(false);
    broken_ = PQstatus(connection_) != CONNECTION_OK;
    if (broken_) fail("cannot connect to PostgreSQL");
}

// Both checks must pass: the flag set by fail, and libpq's own view of the connection.
bool PostgresConnection::healthy() const { return !broken_ && PQstatus(connection_) == CONNECTION_OK; }

void PostgresConnection::reopen() { connect(); }

// Marks the connection broken only when libpq reports it down, so a statement the server refuses
// leaves a live connection usable. The message loses its trailing newline and spaces before it is
// thrown.
void PostgresConnection::fail(const std::string& what) {
    if (PQstatus(connection_) != CONNECTION_OK) broken_ = true;
    std::string message = PQerrorMessage(connection_);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    throw StorageUnavailable(what + ": " + message);
}

void PostgresConnection::prepare(Statement statement) {
    // Prepared lazily, once per statement per connection.
    if (prepared_.at(std::size_t(statement))) return;
    Result result(PQprepare(connection_, statementName(statement).c_str(), postgresText(statement).c_str(), 0,
                            nullptr),
                  PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) fail("cannot prepare a statement");
    prepared_.at(std::size_t(statement)) = true;
}

std::vector<SqlRow> PostgresConnection::run(Statement statement, const std::vector<SqlValue>& parameters) {
    prepare(statement);
    Parameters sent(parameters);
    Result result(PQexecPrepared(connection_, statementName(statement).c_str(), int(parameters.size()),
                                 sent.values.data(), sent.lengths.data(), sent.formats.data(), BINARY),
                  PQclear);
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) fail("a statement failed");
    const char* changed = PQcmdTuples(result.get());
    // An empty count string, for commands that report none, gives 0; "3" gives 3.
    changed_ = (changed && *changed) ? std::stoll(changed) : 0;
    std::vector<SqlRow> rows;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        SqlRow values;
        for (int column = 0; column < PQnfields(result.get()); ++column) {
            values.push_back(fieldValue(result.get(), row, column));
        }
        rows.push_back(std::move(values));
    }
    return rows;
}

// PQexec without parameters runs several semicolon-separated statements in one call, which the
// migration scripts need.
void PostgresConnection::runScript(const std::string& sql) {
    Result result(PQexec(connection_, sql.c_str()), PQclear);
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) fail("the database refused");
}

void PostgresConnection::beginWriting() { runScript("BEGIN"); }
void PostgresConnection::commit() { runScript("COMMIT"); }
void PostgresConnection::rollback() noexcept {
    // Nothing to undo when no transaction is open. The result is discarded so this can run inside
    // catch blocks without throwing.
    if (PQtransactionStatus(connection_) == PQTRANS_IDLE) return;
    PQclear(PQexec(connection_, "ROLLBACK"));
}

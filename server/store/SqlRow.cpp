/*
 * Converts result columns to the type the caller asks for, whichever engine produced them, and
 * picks the engine from the database URL. Native values are returned directly, while PostgreSQL's
 * text is parsed and rejected with SqlError if malformed.
 */
#include <charconv>

#include "server/store/Sql.h"

namespace server {

// NULL reads as 0; isNull tells the two apart. An index past the last column throws
// std::out_of_range, not SqlError.
int64_t SqlRow::integer(size_t i) const {
    const SqlValue& v = columns.at(i);
    if (const auto* n = std::get_if<int64_t>(&v)) return *n;
    if (const auto* s = std::get_if<std::string>(&v)) {
        int64_t n = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
        // The whole text must be consumed, so "12x" and an empty string are errors, not 12 and 0.
        if (ec == std::errc() && end == s->data() + s->size()) return n;
        throw SqlError("column " + std::to_string(i) + " is not an integer: " + s->substr(0, 40));
    }
    if (std::holds_alternative<std::nullptr_t>(v)) return 0;
    throw SqlError("column " + std::to_string(i) + " is a blob, not an integer");
}

std::string SqlRow::text(size_t i) const {
    const SqlValue& v = columns.at(i);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
    if (const auto* b = std::get_if<Blob>(&v)) return b->bytes;
    return {};
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string SqlRow::blob(size_t i) const {
    const SqlValue& v = columns.at(i);
    if (const auto* b = std::get_if<Blob>(&v)) return b->bytes;
    if (const auto* s = std::get_if<std::string>(&v)) {
        // PostgreSQL's text form of bytea: "\x" and two hex digits a byte.
        if (s->size() < 2 || (*s)[0] != '\\' || (*s)[1] != 'x' || s->size() % 2 != 0)
            throw SqlError("column " + std::to_string(i) + " is not a hex bytea");
        std::string out;
        // For "\x0aff", 6 / 2 - 1 = 2 bytes.
        out.reserve(s->size() / 2 - 1);
        // The even length checked above keeps k + 1 in range.
        for (size_t k = 2; k < s->size(); k += 2) {
            int hi = hexDigit((*s)[k]), lo = hexDigit((*s)[k + 1]);
            if (hi < 0 || lo < 0)
                throw SqlError("column " + std::to_string(i) + " has a bad hex digit");
            out.push_back(static_cast<char>(hi * 16 + lo));
        }
        return out;
    }
    return {};
}

std::unique_ptr<SqlDatabase> openSqlDatabase(const std::string& url) {
    // rfind from position 0 can match only at the start, making it a prefix test.
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return openPostgresDatabase(url);
    return openSqliteDatabase(url);
}

}  // namespace server

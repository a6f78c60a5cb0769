/*
 * Wraps one prepared statement. Each bind goes through remember, which keeps the first failing
 * code until reset, and step returns that code instead of running, so a partly bound row never
 * executes. The column readers turn SQLite NULL into empty optionals and copy text and blob bytes
 * into owned values.
 */
#include "platform/contacts/Statement.h"

#include <sqlite3.h>

namespace contacts {

Statement::~Statement() {
    // A moved-from Statement holds null, and finalizing null does nothing.
    sqlite3_finalize(m_statement);
}

int Statement::remember(int resultCode) {
    // Only the first failure is kept; later failures do not overwrite it.
    if (resultCode != SQLITE_OK && m_bindFailure == SQLITE_OK)
        m_bindFailure = resultCode;
    return resultCode;
}

int Statement::bind(int index, std::int64_t value) {
    return remember(sqlite3_bind_int64(m_statement, index, value));
}

int Statement::bind(int index, std::string_view text) {
    // A null pointer would bind NULL rather than the empty text.
    return remember(sqlite3_bind_text64(m_statement, index, text.empty() ? "" : text.data(), text.size(),
                                        SQLITE_TRANSIENT, SQLITE_UTF8));
}

int Statement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : remember(sqlite3_bind_null(m_statement, index));
}

int Statement::bind(int index, const std::optional<core::Data>& blob) {
    if (!blob)
        return remember(sqlite3_bind_null(m_statement, index));
    if (blob->empty())
        return remember(sqlite3_bind_zeroblob(m_statement, index, 0));
    return remember(sqlite3_bind_blob64(m_statement, index, blob->bytes(), blob->size(), SQLITE_TRANSIENT));
}

int Statement::step() {
    return m_bindFailure != SQLITE_OK ? m_bindFailure : sqlite3_step(m_statement);
}

void Statement::reset() {
    // Clearing the remembered failure lets the next row be bound and run from a clean start.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_bindFailure = SQLITE_OK;
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // The size is read after the text call, so it measures the text that call returned; a NULL
    // column gives a null pointer and so the empty string.
    const int size = sqlite3_column_bytes(m_statement, column);
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<core::Data> Statement::optionalBlob(int column) const {
    if (isNull(column))
        return std::nullopt;
    const void* bytes = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    // A zero-length blob comes back as a null pointer but is not NULL, so it becomes empty Data
    // rather than nothing.
    return bytes ? core::Data(bytes, static_cast<std::size_t>(size))
                 : core::Data(std::vector<std::uint8_t>());
}

} // namespace contacts

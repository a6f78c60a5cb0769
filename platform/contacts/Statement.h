#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace contacts {

// One prepared SQLite statement. Values go in through bound parameters only (1-based indexes).
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement) noexcept : m_statement(statement) {}
    ~Statement();
    Statement(Statement&& other) noexcept
        : m_statement(other.m_statement), m_bindFailure(other.m_bindFailure) {
        other.m_statement = nullptr;
    }
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binding answers SQLite's result code (SQLITE_OK on success). A failed binding also makes the
    // next step() fail with its code, so a value that did not go in is never written as NULL.
    int bind(int index, std::int64_t value);
    int bind(int index, std::string_view text);
    int bind(int index, const std::optional<std::string>& text);
    int bind(int index, const std::optional<core::Data>& blob);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Clears the bindings and makes the statement ready to run again.
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<core::Data> optionalBlob(int column) const;

private:
    int remember(int resultCode);

    sqlite3_stmt* m_statement;
    int m_bindFailure = 0;
};

} // namespace contacts

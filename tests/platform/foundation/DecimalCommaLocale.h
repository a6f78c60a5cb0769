#pragma once

#include <clocale>
#include <cstring>
#include <string>

// Puts the process in a locale whose decimal separator is a comma, as the window front end does
// when the user's locale is German, and restores the previous locale at the end of the scope.
// scripts/setup generates de_DE.UTF-8; active() is false only when no such locale is installed.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_previous = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                m_active = true;
                return;
            }
        }
        std::setlocale(LC_ALL, m_previous.c_str());
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

#define PELMO_REQUIRE_DECIMAL_COMMA(locale)                                                                  \
    if (!(locale).active())                                                                                  \
    GTEST_SKIP() << "no decimal-comma locale is installed (scripts/setup generates de_DE.UTF-8)"

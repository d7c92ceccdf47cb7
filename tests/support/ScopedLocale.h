// Sets the C library's locale for one test and restores it afterwards (as Qt's start-up does,
// a comma-decimal locale makes printf/strtod use ","). Header-only.
#pragma once
#include <clocale>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

class ScopedLocale {
public:
    /// Tries each name in turn; ok() tells whether one was available.
    explicit ScopedLocale(std::initializer_list<const char*> names, int category = LC_ALL) : m_category(category)
    {
        if (const char* current = std::setlocale(category, nullptr))
            m_previous = current;
        for (const char* n : names) {
            if (std::setlocale(category, n)) {
                m_ok = true;
                break;
            }
        }
    }
    ~ScopedLocale() { std::setlocale(m_category, m_previous.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    int m_category;
    std::string m_previous = "C";
    bool m_ok = false;
};

/// The Brazilian locale, whose decimal separator is ",".
inline ScopedLocale brazilianLocale() { return ScopedLocale({"pt_BR.UTF-8", "pt_BR.utf8", "pt_BR"}); }

/// Runs `body` under each C library locale the users have, the plain "C" beside a Brazilian and
/// a Spanish desktop; one that is not installed fails the test.
template <class Body>
void underEachUsersLocale(Body body)
{
    for (const char* name : {"C", "pt_BR.UTF-8", "es_ES.UTF-8"}) {
        ScopedLocale locale({name});
        if (!locale.ok()) {
            ADD_FAILURE() << name << " is not installed (Debian package locales-all)";
            continue;
        }
        SCOPED_TRACE(name);
        body();
    }
}

} // namespace testsupport

#pragma once
// The C library in a user's locale for a scope, as Qt's application object leaves it at its start
// or as any later setlocale may: the program's numbers must not follow it.

#include <clocale>
#include <gtest/gtest.h>

class CUserLocale
{
public:
    explicit CUserLocale(const char* name) : m_active(std::setlocale(LC_ALL, name) != nullptr) {}
    ~CUserLocale() { std::setlocale(LC_ALL, "C"); }
    CUserLocale(const CUserLocale&) = delete;
    CUserLocale& operator=(const CUserLocale&) = delete;

    bool Active() const { return m_active; }

private:
    bool m_active;
};

// The user locales whose decimal separator is ','; scripts/install-deps.sh generates them.
inline constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8"};

#define ASSERT_USER_LOCALE(scope, name)                                                                      \
    ASSERT_TRUE((scope).Active()) << (name) << " is not installed (scripts/install-deps.sh generates it)"

/*
 * Checks the facts read from the running system: the decimal separator of the user's locale, then
 * the kernel, processors, program path and host name. The first test changes LC_ALL for the whole
 * process and puts it back at the end.
 */
#include "platform/CSystemFacts.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

TEST(CSystemFacts, DecimalSeparatorComesFromTheUsersLocaleNotTheProcess)
{
    locale_t probe = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    freelocale(probe);
    const char* old = std::getenv("LC_ALL");
    // Copied now, since a later setenv may invalidate the pointer getenv gave.
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(CSystemFacts().UserDecimalSeparator(), ",");
    // Asking for the user's separator must leave the process's own locale alone.
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(CSystemFacts().UserDecimalSeparator(), ".");
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(CSystemFacts, DescribesThisMachine)
{
    CSystemFacts facts;
    CString sysname, release, machine;
    ASSERT_TRUE(facts.KernelInfo(sysname, release, machine));
    EXPECT_EQ(sysname, "Linux");
    EXPECT_GT(facts.ProcessorCount(), 0);
    EXPECT_EQ(facts.ExecutablePath().Left(1), "/");
    EXPECT_FALSE(facts.HostName().IsEmpty());
}

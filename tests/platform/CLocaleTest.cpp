#include "platform/CLocale.h"
#include "platform/CString.h"

#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

// The German locale must exist here: the install script generates it, and without it this test
// would prove nothing.
TEST(CLocale, FormatAndParseStayInCLocaleUnderGermanLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 is not installed";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the German locale is not in effect";

    EXPECT_EQ(CString::Formatted("%.3f", 1.5), CString("1.500"));
    CString s;
    s.Format("%g;%.2e", 0.25, 12345.0);
    EXPECT_EQ(s, CString("0.25;1.23e+04"));
    double d = 0;
    EXPECT_TRUE(ParseDoubleC("3.75", d));
    EXPECT_DOUBLE_EQ(d, 3.75);
    EXPECT_FALSE(ParseDoubleC("3,75", d));
    std::setlocale(LC_ALL, "C");
}

TEST(CLocale, ForceCNumericUndoesQtsLocaleSwitch)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    {
        QCoreApplication app(argc, argv); // switches the C library to the user's locale
        char probe[32];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        EXPECT_STREQ(probe, "1,5");
        ForceCNumericLocale();
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        EXPECT_STREQ(probe, "1.5");
    }
    unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
}

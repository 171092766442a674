#pragma once
// Number texts must not depend on the process locale: the tests that produce them run once in
// the C locale and under de_DE.UTF-8 and fr_FR.UTF-8, whose decimal separator is ','.

#include <cctype>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

class LocaleTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam() << " is not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

inline std::string LocaleName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

#define INSTANTIATE_LOCALES(suite)                                                                           \
    INSTANTIATE_TEST_SUITE_P(Locales, suite, ::testing::Values("C", "de_DE.UTF-8", "fr_FR.UTF-8"), LocaleName)

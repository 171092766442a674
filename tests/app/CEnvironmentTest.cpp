/*
 * Checks a record checksum that is kept inside the record it covers. A store call writes three
 * words through the pointers, the record's length and two sums, and a verify call with the same
 * pointers compares them. Store answers false, so its result says nothing about success.
 */
#include "app/CEnvironment.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

TEST(CheckSumOfStruct, StoresTheWorkedExampleAndVerifiesIt)
{
    uint8_t rec[16] = {0x61, 0x62, 0x63, 0x00};
    EXPECT_FALSE(
        CEnvironment::CheckSumOfStruct(rec, 16, rec + 4, rec + 8, rec + 12, CEnvironment::CHECKSUM_STORE));
    // The size is 16 = 0x10. The first sum adds the four data bytes, 97 + 98 + 99 + 0 = 294 =
    // 0x126; the second adds the running sum after each of them, 97 + 195 + 294 + 294 = 880 =
    // 0x370. The words' own bytes stay out of both.
    const std::vector<uint8_t> want = {0x61, 0x62, 0x63, 0x00, 0x10, 0x00, 0x00, 0x00,
                                       0x26, 0x01, 0x00, 0x00, 0x70, 0x03, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(rec, rec + 16), want);
    EXPECT_TRUE(
        CEnvironment::CheckSumOfStruct(rec, 16, rec + 4, rec + 8, rec + 12, CEnvironment::CHECKSUM_VERIFY));
}

TEST(CheckSumOfStruct, DetectsEachKindOfMismatchAndIgnoresOtherModes)
{
    struct Row
    {
        const char* what;
        int offset; // byte to change after storing
    };
    const Row rows[] = {
        {"data byte", 1}, {"size word", 4}, {"sum1 word", 8}, {"sum2 word", 12}, {"after words", 20}};
    for (const auto& r : rows)
    {
        uint8_t rec[24] = {1, 2, 3, 4};
        CEnvironment::CheckSumOfStruct(rec, 24, rec + 4, rec + 8, rec + 12, CEnvironment::CHECKSUM_STORE);
        // Offset 20 lies behind the three words, so the sums must go on past them to the record's
        // end.
        rec[r.offset] ^= 0x01;
        EXPECT_FALSE(CEnvironment::CheckSumOfStruct(rec, 24, rec + 4, rec + 8, rec + 12,
                                                    CEnvironment::CHECKSUM_VERIFY))
            << r.what;
    }
    uint8_t rec[16] = {};
    EXPECT_FALSE(CEnvironment::CheckSumOfStruct(rec, 16, rec + 4, rec + 8, rec + 12, 2));
    EXPECT_EQ(std::vector<uint8_t>(rec, rec + 16), std::vector<uint8_t>(16, 0));
    // Words that wrap past 2^32 still verify.
    std::vector<uint8_t> big(3168, 0xFF);
    uint8_t* w = big.data() + 3156;
    CEnvironment::CheckSumOfStruct(big.data(), big.size(), w, w + 4, w + 8, CEnvironment::CHECKSUM_STORE);
    EXPECT_TRUE(CEnvironment::CheckSumOfStruct(big.data(), big.size(), w, w + 4, w + 8,
                                               CEnvironment::CHECKSUM_VERIFY));
}

// Our reading of HID report descriptors: report lengths with the id byte, the top-level usage,
// the collections the HidPos test looks for, and descriptors that must be refused.

#include "FakeUsbTransport.h"

#include "ports/CHidReportDescriptor.h"
#include "ports/CHidrawTransport.h"

#include <gtest/gtest.h>

TEST(HidReportDescriptor, VendorReportsWithoutIdsCountTheIdByte)
{
    CHidParsedDescriptor parsed;
    ASSERT_TRUE(HidDescriptor::Parse(VendorDescriptor(64, 64), parsed));
    EXPECT_EQ(parsed.caps.UsagePage, 0xFFA0);
    EXPECT_EQ(parsed.caps.Usage, 0x0001);
    EXPECT_EQ(parsed.caps.InputReportByteLength, 65);
    EXPECT_EQ(parsed.caps.OutputReportByteLength, 65);
    EXPECT_EQ(parsed.caps.FeatureReportByteLength, 0);
    EXPECT_EQ(parsed.caps.NumberLinkCollectionNodes, 1);
    EXPECT_FALSE(parsed.bNumberedReports);
}

TEST(HidReportDescriptor, NumberedReportsTakeTheLongestPerKind)
{
    const std::vector<uint8_t> d{
        0x05, 0x8C, 0x09, 0x02, 0xA1, 0x01,             // POS page, usage 2, application
        0x85, 0x01, 0x75, 0x08, 0x95, 0x07, 0x81, 0x02, // id 1: 7 input bytes
        0x85, 0x02, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02, // id 2: 3 input bits ...
        0xA4, 0x75, 0x08, 0x95, 0x1F, 0x81, 0x02, 0xB4, // ... and 31 bytes between push and pop
        0x95, 0x05, 0x81, 0x01,                         // 5 bits of padding under the restored size 1
        0x85, 0x03, 0x75, 0x08, 0x95, 0x02, 0xB1, 0x02, // id 3: 2 feature bytes
        0xC0};
    CHidParsedDescriptor parsed;
    ASSERT_TRUE(HidDescriptor::Parse(d, parsed));
    EXPECT_TRUE(parsed.bNumberedReports);
    EXPECT_EQ(parsed.caps.UsagePage, 0x008C);
    EXPECT_EQ(parsed.caps.Usage, 0x0002);
    // id 2: 3 + 248 + 5 bits = 32 bytes, and the id byte.
    EXPECT_EQ(parsed.caps.InputReportByteLength, 33);
    EXPECT_EQ(parsed.caps.OutputReportByteLength, 0);
    EXPECT_EQ(parsed.caps.FeatureReportByteLength, 3);
}

TEST(HidReportDescriptor, NestedCollectionsBecomeLinkNodes)
{
    const std::vector<uint8_t> d{
        0x05, 0x8C, 0x09, 0x02, 0xA1, 0x01,                   // top level
        0x0B, 0x01, 0x00, 0x66, 0xFF, 0xA1, 0x02,             // extended usage FF66:0001, logical
        0x75, 0x08, 0x95, 0x04, 0x09, 0x01, 0x81, 0x02, 0xC0, //
        0x09, 0x03, 0xA1, 0x00, 0xC0,                         // physical, usage 3 of the POS page
        0xC0};
    CHidParsedDescriptor parsed;
    ASSERT_TRUE(HidDescriptor::Parse(d, parsed));
    ASSERT_EQ(parsed.nodes.size(), 3u);
    EXPECT_EQ(parsed.nodes[1].LinkUsagePage, 0xFF66);
    EXPECT_EQ(parsed.nodes[1].LinkUsage, 0x0001);
    EXPECT_EQ(parsed.nodes[1].Parent, 0);
    EXPECT_EQ(parsed.nodes[1].CollectionType, 0x02);
    EXPECT_EQ(parsed.nodes[2].LinkUsagePage, 0x008C);
    EXPECT_EQ(parsed.nodes[2].LinkUsage, 0x0003);
    // The global page stays that of the top level.
    EXPECT_EQ(parsed.caps.UsagePage, 0x008C);
    EXPECT_EQ(parsed.caps.InputReportByteLength, 5);
}

TEST(HidReportDescriptor, BrokenDescriptorsAreRefused)
{
    const std::vector<uint8_t> good = VendorDescriptor(8, 8);
    struct Row
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"empty", {}},
        {"cut inside an item", std::vector<uint8_t>(good.begin(), good.begin() + 2)},
        {"collection left open", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"end without collection", {0x06, 0xA0, 0xFF, 0xC0}},
        {"pop without push", {0x06, 0xA0, 0xFF, 0xB4, 0xA1, 0x01, 0xC0}},
        {"report id 0", {0x06, 0xA0, 0xFF, 0xA1, 0x01, 0x85, 0x00, 0xC0}},
        {"no collection", {0x06, 0xA0, 0xFF, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02}},
        {"report beyond 65535 bytes",
         {0x06, 0xA0, 0xFF, 0xA1, 0x01, 0x77, 0xFF, 0xFF, 0x00, 0x00, 0x97, 0xFF, 0xFF, 0x00, 0x00, 0x81,
          0x02, 0xC0}},
        {"long item cut short", {0x06, 0xA0, 0xFF, 0xA1, 0x01, 0xFE, 0x05, 0x10, 0x01, 0xC0}},
    };
    for (const Row& r : rows)
    {
        CHidParsedDescriptor parsed;
        EXPECT_FALSE(HidDescriptor::Parse(r.bytes, parsed)) << r.what;
    }
}

TEST(HidReportDescriptor, HidrawReadsWithoutIdsGetALeadingZero)
{
    const Bytes report = Range(1, 65);
    auto readData = [&](unsigned char* p, unsigned n)
    {
        const unsigned k = std::min<unsigned>(n, static_cast<unsigned>(report.size()));
        std::copy(report.begin(), report.begin() + k, p);
        return static_cast<int>(k);
    };
    unsigned char buf[65] = {0xEE};
    ASSERT_EQ(Hidraw::ReadWithIdByte(readData, buf, 65, false), 65);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(Bytes(buf + 1, buf + 65), report);
    // Numbered reports carry their id already.
    ASSERT_EQ(Hidraw::ReadWithIdByte(readData, buf, 65, true), 64);
    EXPECT_EQ(Bytes(buf, buf + 64), report);
    EXPECT_EQ(Hidraw::ReadWithIdByte([](unsigned char*, unsigned) { return -EIO; }, buf, 65, false), -EIO);
}

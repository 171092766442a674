/*
 * Pins down the string class that the platform code builds on: a counted byte string whose length,
 * not a zero byte, marks its end. Index arguments are clamped instead of failing, and the editing
 * calls change the string in place and return a count or a length. The last tests cover conversion
 * to and from QString and the number parsers, which report failure by returning false.
 */
#include "platform/CString.h"

#include <QString>
#include <gtest/gtest.h>

TEST(CString, CarriesEmbeddedZeroBytes)
{
    const char frame[] = {0x02, 'D', 0x00, 0x00, 0x01, 0x00, 0x02, 0x02};
    CString s(frame, sizeof frame);
    EXPECT_EQ(s.GetLength(), 8);
    EXPECT_EQ(s.GetAt(2), '\0');
    EXPECT_EQ(s.Mid(2, 3), CString("\0\0\x01", 3));
    EXPECT_EQ(s.Find('\x01'), 4);
    EXPECT_EQ(s.Find(std::string_view("\x02\x02", 2)), 6);
    s += CString("\0x", 2);
    EXPECT_EQ(s.GetLength(), 10);
    EXPECT_EQ(s.Right(2), CString("\0x", 2));
}

TEST(CString, SubstringsClampOutOfRange)
{
    struct Row
    {
        const char* what;
        CString got;
        const char* want;
    };
    const CString s("ABCDEF");
    // Mid(-3, 2) starts at 0 and still takes two characters. The argument of the Span calls is a
    // set, so "BA" accepts A and B in either order and stops at C.
    const Row rows[] = {
        {"Mid past end", s.Mid(10), ""},
        {"Mid negative", s.Mid(-3, 2), "AB"},
        {"Mid long count", s.Mid(4, 99), "EF"},
        {"Left too long", s.Left(99), "ABCDEF"},
        {"Left negative", s.Left(-1), ""},
        {"Right", s.Right(2), "EF"},
        {"Right too long", s.Right(99), "ABCDEF"},
        {"SpanIncluding", s.SpanIncluding("BA"), "AB"},
        {"SpanExcluding", s.SpanExcluding("D"), "ABC"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.got, CString(r.want)) << r.what;
}

TEST(CString, SearchAndEdit)
{
    CString s("a;b;;c");
    EXPECT_EQ(s.Find(';', 2), 3);
    EXPECT_EQ(s.Find(';', 99), -1);
    EXPECT_EQ(s.ReverseFind(';'), 4);
    // The earliest match in the string wins, not the first character of the set: b is at 2, c only
    // at 5.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.Replace(";;", ";"), 1);
    EXPECT_EQ(s, CString("a;b;c"));
    EXPECT_EQ(s.Remove(';'), 2);
    // Insert and Delete return the new length, while Replace and Remove above return how many they
    // changed: "abc" plus two dashes gives 5.
    EXPECT_EQ(s.Insert(1, "--"), 5);
    EXPECT_EQ(s, CString("a--bc"));
    EXPECT_EQ(s.Delete(1, 99), 1);
    EXPECT_EQ(s.Delete(5), 1); // out of range changes nothing

    CString t("  x y \t\r\n");
    EXPECT_EQ(CString(t).Trim(), CString("x y"));
    EXPECT_EQ(CString(t).TrimLeft(), CString("x y \t\r\n"));
    EXPECT_EQ(CString("00120").TrimLeft('0'), CString("120"));
    EXPECT_EQ(CString("1.500").TrimRight("0"), CString("1.5"));
    EXPECT_EQ(CString("aBc").MakeUpper(), CString("ABC"));
    EXPECT_EQ(CString("Straße").MakeUpper(), CString("STRAßE")); // bytes beyond ASCII untouched

    // Tokenize keeps its place in pos, so the calls depend on their order. The empty field between
    // the two commas is skipped, and -1 marks the end.
    int pos = 0;
    CString list("COM1,,COM3");
    EXPECT_EQ(list.Tokenize(",", pos), CString("COM1"));
    EXPECT_EQ(list.Tokenize(",", pos), CString("COM3"));
    EXPECT_EQ(list.Tokenize(",", pos), CString());
    EXPECT_EQ(pos, -1);
}

TEST(CString, CompareIsByteOrderAndNoCaseFoldsAscii)
{
    EXPECT_LT(CString("COM10").Compare("COM9"), 0);
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    EXPECT_GT(CString("abd").Compare("abc"), 0);
    EXPECT_EQ(CString("Varnholt USB").CompareNoCase("varnholt usb"), 0);
    EXPECT_LT(CString("ab").CompareNoCase("ABC"), 0);
    // The lengths differ although both read as "a" up to the zero byte.
    EXPECT_NE(CString("a\0b", 3), CString("a"));
}

TEST(CString, FormatAppendsAndGrowsPastSmallBuffer)
{
    CString s;
    s.Format("%d-%s", 42, "x");
    s.AppendFormat("|%04X", 0xBEEF);
    EXPECT_EQ(s, CString("42-x|BEEF"));
    CString big;
    big.Format("%s", std::string(1000, 'z').c_str());
    EXPECT_EQ(big.GetLength(), 1000);
}

TEST(CString, Utf8RoundTripThroughQString)
{
    CString s("Drehmoment Nm · Öl ç");
    QString q = s.ToQString();
    // Counted in UTF-16 units: ·, Ö and ç are one unit each here but two bytes each in UTF-8, so s
    // itself holds 23 bytes.
    EXPECT_EQ(q.length(), 20);
    EXPECT_EQ(CString::FromQString(q), s);
}

TEST(CString, ParseNumbersInCLocaleOnly)
{
    double d = 0;
    EXPECT_TRUE(ParseDoubleC(" 1.25 ", d));
    EXPECT_DOUBLE_EQ(d, 1.25);
    EXPECT_FALSE(ParseDoubleC("1,25", d));
    EXPECT_FALSE(ParseDoubleC("", d));
    EXPECT_FALSE(ParseDoubleC("1.2x", d));
    long l = 0;
    EXPECT_TRUE(ParseLongC("-17", l));
    EXPECT_EQ(l, -17);
    EXPECT_TRUE(ParseLongC("ff", l, 16));
    EXPECT_EQ(l, 255);
    // Too large for a 64-bit long, which counts as a failure.
    EXPECT_FALSE(ParseLongC("99999999999999999999", l));
}

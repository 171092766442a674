// The text forms of the documentation settings' line end, column and decimal separators.

#include "pages/settings/records/CDocumentationSettings.h"

#include <gtest/gtest.h>

// Writes separator indexes straight into the settings record and checks the texts that
// CDocumentationSettings gives for them. One index serves both getters in each case, yet they part
// at 4: the column separator is a space there, while the line end is CR LF again.
TEST(StorageSeparators, LineEndAndColumnSeparatorByIndex)
{
    CDocumentationSettings docu;
    // An index outside the table (a record from elsewhere) gives the first entry.
    const struct
    {
        DWORD index;
        const char* eol;
        const char* sep;
    } cases[] = {
        {0, "\r\n", "\t"}, {1, "\n\r", ";"},          {2, "\r", ","}, {3, "\n", "."}, {4, "\r\n", " "},
        {5, "\r\n", "\t"}, {0xFFFFFFFF, "\r\n", "\t"}};
    for (const auto& c : cases)
    {
        docu.m_psDocumentation->LineEndIndex = c.index;
        docu.m_psDocumentation->ColumnSeparatorIndex = c.index;
        EXPECT_EQ(docu.GetEndOfLine(), c.eol) << c.index;
        EXPECT_EQ(docu.GetColumnSeparator(), c.sep) << c.index;
    }
}

// Index 0 pairs ',' with language base 0; the other indexes tried pair with base 1000, and 2 and 7
// give '$'.
TEST(StorageSeparators, DecimalSeparatorCharBaseAndConversion)
{
    CDocumentationSettings docu;
    const struct
    {
        DWORD index;
        char separator;
        int base;
        const char* in;
        const char* out;
    } cases[] = {
        {0, ',', 0, "12.50", "12,50"},     {1, '.', 1000, "12,50", "12.50"}, {0, ',', 0, "12", "12"},
        {1, '.', 1000, "12", "12"},        {0, ',', 0, "1,5", "1,5"},        {1, '.', 1000, "1.5", "1.5"},
        {0, ',', 0, "1.000.5", "1,000,5"}, {2, '$', 1000, "0.25", "0$25"},   {7, '$', 1000, "0,25", "0$25"},
    };
    for (const auto& c : cases)
    {
        docu.m_psDocumentation->DecimalSeparatorIndex = c.index;
        EXPECT_EQ(docu.GetDecimalSeparatorChar(), c.separator) << c.index;
        EXPECT_EQ(docu.GetDecimalSeparatorLanguageBase(), c.base) << c.index;
        // Both '.' and ',' are replaced wherever they stand, not just the last one: "1.000.5"
        // becomes "1,000,5". Text without either stays as it is.
        EXPECT_EQ(docu.ApplyDecimalSeparator(c.in), c.out) << c.index << " " << c.in;
    }
}

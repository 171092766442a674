// The value rows of a measured-value file, the captured format they follow, and the IO/NIO result
// row. Number texts must not depend on the process locale, so these run under de_DE.UTF-8 too.

#include "FakeStorageHost.h"
#include "settings/LocaleParam.h"
#include "storage/CCsvRowComposer.h"
#include "storage/CDocumentationStorage.h"
#include "storage/ICurveSource.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Three curves of (x, y) points, 0.0 outside them as the diagram answers.
class CFakeCurves : public ICurveSource
{
public:
    // The count comes from the x values alone, so a test that assigns m_x or m_y directly must
    // keep both at the same length. The curve number is not checked and must be 0 to 2.
    int GetPointCount(int curve) const override { return static_cast<int>(m_x[curve].size()); }
    double GetX(int curve, int i) const override { return Within(curve, i) ? m_x[curve][i] : 0.0; }
    double GetY(int curve, int i) const override { return Within(curve, i) ? m_y[curve][i] : 0.0; }

    // Gives every point the same y and spaces x by 0.005, so three points have x 0, 0.005 and
    // 0.01. Both vectors are replaced, so a test must assign its own x or y values after this
    // call.
    void Fill(int curve, int points, double y)
    {
        m_x[curve].assign(points, 0.0);
        m_y[curve].assign(points, y);
        for (int i = 0; i < points; ++i)
            m_x[curve][i] = 0.005 * i;
    }

    std::vector<double> m_x[3], m_y[3];

private:
    bool Within(int curve, int i) const { return i >= 0 && i < GetPointCount(curve); }
};

// Takes a test from settings to finished rows: it changes the record or the documentation
// settings, calls Capture to fill m_format, and reads the result through Rows. The format holds
// the axis sources, unit texts and separators as they were at the capture, so tests capture again
// after changing them.
class CsvRows : public LocaleTest
{
protected:
    CsvRows()
    {
        DocumentationStruct& d = *m_docu.m_psDocumentation;
        // Line end 0 gives CR LF. Column separator 1 is a semicolon and 0 a TAB; decimal separator
        // 0 is a comma and 1 a point.
        d.LineEndIndex = 0;
        d.ColumnSeparatorIndex = 1;
        d.DecimalSeparatorIndex = 0;
        MeasureAdjustStruct& r = m_host.Record();
        Row(ROW_TORQUE, 2, 2); // cN·m
        Row(ROW_SECOND, 0, 0); // 1/min
        Row(ROW_POWER, 3, 2);  // W
        Axes(1, 2, 4, 5);
        r.bAngleOn = 0;
    }
    void Row(int row, DWORD decimals, DWORD unit)
    {
        m_host.Record().sRows[row].iDecimals = decimals;
        m_host.Record().sRows[row].iUnitIndex = unit;
    }
    // Source 0 switches an axis off. The tests use 1 for time, 2 for torque, 4 for speed and 5 for
    // power.
    void Axes(DWORD x, DWORD y1, DWORD y2, DWORD y3)
    {
        const DWORD sources[4] = {x, y1, y2, y3};
        for (int axis = AXIS_X; axis <= AXIS_Y3; ++axis)
        {
            m_host.Record().sAxes[axis].iSource = sources[axis];
            m_host.Record().sAxes[axis].bShown = sources[axis] != 0;
        }
    }
    void Capture(int kind = MEASURAND_SPEED, int language = 0)
    {
        CaptureStorageFormat(m_format, kind, m_docu, m_host.Record(), language);
    }
    std::vector<std::string> Rows(bool showUnit = true, bool dropLastRow = false)
    {
        const int rows = CountStorageRows(m_format, m_curves, dropLastRow);
        const CCsvRowComposer composer(m_format, m_host.Record(), showUnit, rows);
        CString text;
        int counter = 0;
        composer.AppendRows(text, m_curves, 0, rows, counter);
        // The counter starts at 0 and advances by one per row, so it must end at the row count.
        EXPECT_EQ(counter, rows);
        std::vector<std::string> lines;
        const std::string& t = text.str();
        for (size_t at = 0; at < t.size();)
        {
            const size_t end = t.find("\r\n", at);
            if (end == std::string::npos)
            {
                // Text without a closing CR LF is kept and marked, so a missing line end shows up
                // in the comparison instead of vanishing.
                lines.push_back("<no line end>" + t.substr(at));
                break;
            }
            // The line keeps its CR LF, so the tests compare the terminator too.
            lines.push_back(t.substr(at, end + 2 - at));
            at = end + 2;
        }
        return lines;
    }

    CFakeStorageHost m_host;
    CDocumentationStorage m_docu{m_host};
    StorageFormatRecord m_format;
    CFakeCurves m_curves;
};
} // namespace

TEST_P(CsvRows, FormatTakenAtTheFirstSample)
{
    // Language 1000 is passed on purpose: the decimal mode still comes out as 0, because it
    // follows DecimalSeparatorIndex. The second capture shows the reverse, mode 1000 with language
    // 0.
    Capture(MEASURAND_SPEED, 1000);
    EXPECT_TRUE(m_format.m_bFirstSampleTaken);
    EXPECT_EQ(m_format.m_iSampleKind, MEASURAND_SPEED);
    EXPECT_EQ(m_format.m_iDecimalMode, 0);
    EXPECT_EQ(m_format.m_strEndOfLine, "\r\n");
    EXPECT_EQ(m_format.m_strColumnSeparator, ";");
    EXPECT_EQ(m_format.m_strUnitText[UNIT_TEXT_TORQUE], " cN\xC2\xB7m");
    EXPECT_EQ(m_format.m_strUnitText[UNIT_TEXT_ANGLE], " 1/min");
    EXPECT_EQ(m_format.m_strUnitText[UNIT_TEXT_SPEED], " 1/min");
    EXPECT_EQ(m_format.m_strUnitText[UNIT_TEXT_POWER], " W");
    // Only the shown flag is cleared and the source stays 4, yet the captured source must be 0, so
    // later code can test the source alone.
    m_host.Record().sAxes[AXIS_Y2].bShown = 0;
    m_docu.m_psDocumentation->DecimalSeparatorIndex = 1;
    Capture();
    EXPECT_EQ(m_format.m_iDecimalMode, 1000);
    EXPECT_EQ((std::vector<int>(m_format.m_iAxisSource, m_format.m_iAxisSource + 4)),
              (std::vector<int>{1, 2, 0, 5}));
}

TEST_P(CsvRows, TimeRowsWithAndWithoutUnits)
{
    Capture();
    m_curves.Fill(0, 1500, -1.5);
    m_curves.Fill(1, 1500, 1200.0);
    m_curves.Fill(2, 1500, 0.0004);
    const std::vector<std::string> withUnits = Rows(true);
    ASSERT_EQ(withUnits.size(), 1500u);
    // The largest row number is 1499, so 12 is padded to four places. With time on X there is no x
    // column, and each cell, the last one included, ends with the separator.
    EXPECT_EQ(withUnits[12], "  12;-1,50 cN\xC2\xB7m;1200 1/min;0,000 W;\r\n");
    EXPECT_EQ(withUnits[1499].substr(0, 5), "1499;");
    const std::vector<std::string> bare = Rows(false);
    EXPECT_EQ(bare[12], "  12;-1,50;1200;0,000;\r\n");
}

TEST_P(CsvRows, SignOfZeroAndDecimalSeparator)
{
    // A value that rounds to zero loses its minus sign: -0.004 with two decimals is 0,00, while
    // -0.005 still gives -0,01. -12.25 is exact in binary, and the tie goes to the even digit,
    // giving -12.2.
    const struct
    {
        DWORD decimalIndex;
        DWORD decimals;
        double torque;
        const char* cell;
    } cases[] = {
        {0, 2, -0.004, "0,00"},  {1, 2, -0.004, "0.00"}, {0, 0, -0.4, "0"},       {1, 0, -0.6, "-1"},
        {0, 2, -0.005, "-0,01"}, {0, 3, 2.5, "2,500"},   {1, 1, -12.25, "-12.2"}, {0, 0, 0.0, "0"},
    };
    Axes(1, 2, 0, 0);
    for (const auto& c : cases)
    {
        m_docu.m_psDocumentation->DecimalSeparatorIndex = c.decimalIndex;
        Row(ROW_TORQUE, c.decimals, 2);
        Capture();
        m_curves.Fill(0, 1, c.torque);
        EXPECT_EQ(Rows(false).at(0), std::string("0;") + c.cell + ";\r\n") << c.torque << " " << c.decimals;
    }
}

TEST_P(CsvRows, RowNumbersAreAsWideAsTheLargest)
{
    Axes(1, 2, 0, 0);
    Capture();
    // The counts lie around the changes of width: 10 points end at row 9 and need one place, 11
    // points end at row 10, so the first row becomes a blank and 0.
    for (int points : {1, 9, 10, 11, 100, 101})
    {
        m_curves.Fill(0, points, 1.0);
        const std::vector<std::string> rows = Rows(false);
        ASSERT_EQ(rows.size(), static_cast<size_t>(points));
        const std::string last = std::to_string(points - 1);
        EXPECT_EQ(rows.back().substr(0, last.size() + 1), last + ";") << points;
        EXPECT_EQ(rows.front().substr(0, last.size() + 1), std::string(last.size() - 1, ' ') + "0;")
            << points;
    }
    // The counter goes on from where the storage left it, past the width if it must.
    m_curves.Fill(0, 3, 1.0);
    const CCsvRowComposer composer(m_format, m_host.Record(), false, 3);
    CString text;
    int counter = 8;
    composer.AppendRows(text, m_curves, 0, 3, counter);
    EXPECT_EQ(text, "8;1,00;\r\n9;1,00;\r\n10;1,00;\r\n");
    EXPECT_EQ(counter, 11);
}

// The recorded points decide the rows, not a configured count; a row dropped at the end is gone.
TEST_P(CsvRows, RowCountFollowsTheRecordedPoints)
{
    MeasureAdjustStruct& r = m_host.Record();
    // These settings ask for 20 values. The cases with 5 and 30 points lie on both sides of that
    // and must keep their own counts.
    r.iStopSource = 6;
    r.dStopCount = 20.0;
    Capture();
    const struct
    {
        int points;
        bool drop;
        int rows;
    } cases[] = {{5, false, 5}, {5, true, 4}, {30, false, 30}, {1, true, 0}, {0, false, 0}, {0, true, 0}};
    for (const auto& c : cases)
    {
        // Dropping a row from an empty curve must give 0 and not -1, which would be a negative
        // count for the composer.
        m_curves.Fill(0, c.points, 1.0);
        EXPECT_EQ(CountStorageRows(m_format, m_curves, c.drop), c.rows) << c.points << " " << c.drop;
    }
    // Y1 off: Y2's curve gives the rows; with X time and only Y3, Y3's.
    m_curves.Fill(0, 0, 0.0);
    // The curves get different lengths, 7 and 9, so the result tells which of them supplied the
    // rows.
    m_curves.Fill(1, 7, 1.0);
    m_curves.Fill(2, 9, 1.0);
    Axes(1, 0, 4, 5);
    Capture();
    EXPECT_EQ(CountStorageRows(m_format, m_curves, false), 7);
    Axes(1, 0, 0, 5);
    Capture();
    EXPECT_EQ(CountStorageRows(m_format, m_curves, false), 9);
    Axes(2, 0, 0, 5);
    Capture();
    EXPECT_EQ(CountStorageRows(m_format, m_curves, false), 0)
        << "Y3 has no column with X a measured variable";
}

TEST_P(CsvRows, MeasuredXRows)
{
    // X torque, Y1 speed, Y2 power.
    Axes(2, 4, 5, 0);
    Capture();
    m_curves.Fill(0, 2, 1200.0);
    m_curves.Fill(1, 2, 3.5);
    // Both curves need the same x values, since either may be the one that carries the rows. The
    // assignment follows Fill, which would overwrite them.
    m_curves.m_x[0] = m_curves.m_x[1] = {-1.5, 2.25};
    const std::vector<std::string> rows = Rows(true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "1;2,25 cN\xC2\xB7m;1200 1/min;3,500 W;\r\n");

    // Y1 off: the x comes from the curve that carries the rows, not from Y1's empty curve.
    Axes(2, 0, 5, 0);
    Capture();
    // An emptied Y1 curve answers 0.0 for every index, so reading x from it would show as 0,00
    // instead of -1,50 and 2,25.
    m_curves.Fill(0, 0, 0.0);
    EXPECT_EQ(Rows(false), (std::vector<std::string>{"0;-1,50;3,500;\r\n", "1;2,25;3,500;\r\n"}));
}

// A torque + angle measurement has no Y2 column with X a measured variable; what counts is the
// kind of the measurement, also when the variant was switched before a later save.
TEST_P(CsvRows, SampleKindDecidesTheSecondYColumn)
{
    Axes(2, 2, 4, 0);
    m_curves.Fill(0, 1, 5.0);
    m_curves.Fill(1, 1, 7.0);
    m_curves.m_x[0] = m_curves.m_x[1] = {1.0};
    // The record's angle flag is set against the captured kind in both halves. Code that looked at
    // the flag instead of the kind would add the speed column in the first half and omit it in the
    // second.
    m_host.Record().bAngleOn = 0;
    Capture(MEASURAND_ANGLE);
    EXPECT_EQ(Rows(false).at(0), "0;1,00;5,00;\r\n");
    m_host.Record().bAngleOn = 1;
    Capture(MEASURAND_SPEED);
    EXPECT_EQ(Rows(false).at(0), "0;1,00;5,00;7;\r\n");
}

// The verdict of a measurement tests the largest value its rows hold, as they are written: only
// the rows the file takes, a column of the measurand's, rounded to the column's decimals.
TEST_P(CsvRows, ColumnMaximumIsTheLargestValueWritten)
{
    m_curves.Fill(0, 3, 0.0);
    m_curves.Fill(1, 3, 0.0);
    m_curves.Fill(2, 3, 0.0);
    // The three points from Fill are kept and only y changes. 2.516 is written as 2,52 and 840.4
    // as 840, so those are the maxima expected, and without the last row the largest speed is 820.
    m_curves.m_y[0] = {2.481, 2.516, 2.499}; // torque, two decimals
    m_curves.m_y[1] = {820.0, 812.0, 840.4}; // speed, no decimals
    m_curves.m_y[2] = {1.0, 3.0, 2.0};       // power
    const struct
    {
        const char* what;
        DWORD x, y1, y2, y3;
        bool dropLastRow;
        int source;
        bool found;
        double max;
    } cases[] = {
        {"torque on Y1", 1, 2, 4, 5, false, 2, true, 2.52},
        {"speed on Y2, rounded as written", 1, 2, 4, 5, false, 4, true, 840.0},
        {"the last row dropped", 1, 2, 4, 5, true, 4, true, 820.0},
        {"a measurand on no axis", 1, 2, 4, 0, false, 5, false, 0.0},
        {"torque on X: the row curve's x", 2, 4, 5, 0, false, 2, true, 0.01},
        {"Y3 without a column under a measured X", 2, 4, 0, 5, false, 5, false, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Axes(c.x, c.y1, c.y2, c.y3);
        Capture();
        const int rows = CountStorageRows(m_format, m_curves, c.dropLastRow);
        const CCsvRowComposer composer(m_format, m_host.Record(), false, rows);
        double max = 0.0;
        // The maximum is checked only when a column was found, so the 0.0 in the other cases is a
        // placeholder and no expected result.
        EXPECT_EQ(composer.ColumnMaximum(m_curves, 0, rows, c.source, max), c.found);
        if (c.found)
            EXPECT_DOUBLE_EQ(max, c.max);
    }
}

TEST_P(CsvRows, LargeValuesAndLongUnitsGiveCompleteRows)
{
    Axes(1, 2, 4, 5);
    // Eight decimals, a 40-character unit and a value near the limit of double make cells far
    // longer than usual. A cell cut short would lose its unit, its separator or the line end,
    // which the checks below look for.
    Row(ROW_TORQUE, 8, 2);
    Row(ROW_POWER, 8, 2);
    Capture();
    const std::string longUnit = " " + std::string(40, 'u');
    // Set after Capture, which fills in the unit texts itself. The leading blank is part of the
    // text, as in the captured units.
    m_format.m_strUnitText[UNIT_TEXT_TORQUE] = longUnit;
    m_curves.Fill(0, 2, 1e12);
    m_curves.Fill(1, 2, -1e15);
    m_curves.Fill(2, 2, -1.7e308);
    const std::vector<std::string> rows = Rows(true);
    ASSERT_EQ(rows.size(), 2u);
    const std::string& row = rows[1];
    // 2 characters for the row number and its separator, 22 for the value (13 digits, the comma, 8
    // decimals), then the unit and a separator.
    EXPECT_EQ(row.substr(0, 2 + 22 + longUnit.size() + 1), "1;1000000000000,00000000" + longUnit + ";");
    EXPECT_NE(row.find(";-1000000000000000 1/min;"), std::string::npos) << row;
    EXPECT_EQ(row.substr(row.size() - 13), "00000000 W;\r\n");
    // 1.7e308 alone has 309 digits before the comma.
    EXPECT_GT(row.size(), 300u);
}

TEST_P(CsvRows, IoNioResultRow)
{
    CMeasureAdjustSettings& settings = m_host.m_settings;
    // Each index fills its own group of value, unit and verdict, index 0 before index 1. The
    // decimals come from the measurand's row: one for power gives 1500.0, the two set for torque
    // give 12.50.
    settings.m_sIONIOTested.adValue[1] = 12.5;
    settings.m_sIONIOTested.aiMeasurandId[1] = MEASURAND_TORQUE;
    settings.m_sIONIOTested.adValue[0] = 1500.0;
    settings.m_sIONIOTested.aiMeasurandId[0] = MEASURAND_POWER;
    m_host.Record().sRows[ROW_POWER].iDecimals = 1;
    m_docu.m_tStop = UtcMoment(2026, 12, 10, 14, 5, 9);
    m_host.m_language = 1000;
    m_host.m_unitTexts[0] = "kW";
    m_host.m_unitTexts[1] = "N\xC2\xB7m";
    const struct
    {
        // 3 fills both groups, 2 only the second, and 0 neither; an unused group is written as
        // three fields with a dash. Its result does not count: with 2, a first result of 0 still
        // ends in IO. With 3, one failed group makes the overall verdict NIO.
        int conditions;
        BYTE result1, result2;
        int decimalMode;
        const char* row;
    } cases[] = {
        {2, 0, 1, 1000, "12/10/2026;02:05:09 PM; -; -; -;12.50;N\xC2\xB7m;IO;IO;"},
        {2, 1, 0, 0, "12/10/2026;02:05:09 PM; -; -; -;12,50;N\xC2\xB7m;NIO;NIO;"},
        {0, 0, 0, 1000, "12/10/2026;02:05:09 PM; -; -; -; -; -; -;IO;"},
        {3, 1, 1, 1000, "12/10/2026;02:05:09 PM;1500.0;kW;IO;12.50;N\xC2\xB7m;IO;IO;"},
        {3, 0, 1, 1000, "12/10/2026;02:05:09 PM;1500.0;kW;NIO;12.50;N\xC2\xB7m;IO;NIO;"},
    };
    for (const auto& c : cases)
    {
        settings.m_iIONIOConditions = c.conditions;
        m_host.m_results[0] = c.result1;
        m_host.m_results[1] = c.result2;
        // Only the numbers follow this mode. The second case has 12,50 beside a date and time in
        // the form for language 1000.
        m_format.m_iDecimalMode = c.decimalMode;
        EXPECT_EQ(BuildIoNioResultRow(m_docu, m_format), c.row) << c.conditions;
    }
    // German date and time, TAB between the fields.
    m_host.m_language = 0;
    // This takes effect without a capture, as the result row takes its column separator from the
    // documentation settings. The row ends with a separator and has no line end of its own.
    m_docu.m_psDocumentation->ColumnSeparatorIndex = 0;
    settings.m_iIONIOConditions = 0;
    EXPECT_EQ(BuildIoNioResultRow(m_docu, m_format),
              "10.12.2026\t14:05:09  Uhr\t -\t -\t -\t -\t -\t -\tIO\t");
}

// Googletest runs TEST_P bodies only for instantiated parameters, so without this line none of the
// CsvRows tests would run.
INSTANTIATE_LOCALES(CsvRows);

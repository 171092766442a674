// The column line of the value table, the IO/NIO header lines and the end lines.

#include "FakeStorageHost.h"
#include "storage/CDocumentationStorage.h"

#include <gtest/gtest.h>

namespace
{
class StorageLines : public ::testing::Test
{
protected:
    StorageLines()
    {
        DocumentationStruct& d = *m_docu.m_psDocumentation;
        d.LineEndIndex = 0;
        d.ColumnSeparatorIndex = 1;
        d.ShowDateAndTime = 1;
    }
    void Axis(int axis, DWORD source, BYTE shown)
    {
        m_host.Record().sAxes[axis].iSource = source;
        m_host.Record().sAxes[axis].bShown = shown;
    }

    CFakeStorageHost m_host;
    CDocumentationStorage m_docu{m_host};
};
} // namespace

TEST_F(StorageLines, ColumnLineNamesTheShownMeasuredAxes)
{
    MeasureAdjustStruct& r = m_host.Record();
    r.sRows[ROW_TORQUE].iUnitIndex = 1; // N·m
    r.sRows[ROW_SECOND].iUnitIndex = 1; // rad, or rad/min for speed
    r.sRows[ROW_POWER].iUnitIndex = 1;  // kW
    const struct
    {
        DWORD x, y1, y2, y3;
        BYTE shown1, shown2, shown3;
        const char* line;
    } cases[] = {
        {1, 2, 4, 5, 1, 1, 0, "#;Drehmoment (N\xC2\xB7m);Drehzahl (rad/min);\r\n"},
        {1, 2, 4, 5, 0, 0, 0, "#;\r\n"},
        // X a measured variable has its column first; a hidden Y axis, or one showing time or
        // nothing, has none.
        {3, 2, 0, 1, 1, 1, 1, "#;Drehwinkel (rad);Drehmoment (N\xC2\xB7m);\r\n"},
        {2, 5, 4, 3, 1, 0, 1, "#;Drehmoment (N\xC2\xB7m);Leistung (kW);Drehwinkel (rad);\r\n"},
        {0, 7, 2, 2, 1, 1, 0, "#;Drehmoment (N\xC2\xB7m);\r\n"},
    };
    for (const auto& c : cases)
    {
        Axis(AXIS_X, c.x, 1);
        Axis(AXIS_Y1, c.y1, c.shown1);
        Axis(AXIS_Y2, c.y2, c.shown2);
        Axis(AXIS_Y3, c.y3, c.shown3);
        CString line;
        m_docu.BuildValueColumnHeader(line, 0);
        EXPECT_EQ(line, c.line) << c.x << c.y1 << c.y2 << c.y3;
    }
    // The line is appended to what the text holds; English names and TAB.
    m_docu.m_psDocumentation->ColumnSeparatorIndex = 0;
    m_docu.m_psDocumentation->LineEndIndex = 3;
    CString text("head\n");
    m_docu.BuildValueColumnHeader(text, 1000);
    EXPECT_EQ(text, "head\n#\tTorque (N\xC2\xB7m)\t\n");
}

TEST_F(StorageLines, IoNioHeaderLinesWhateverTestsAreActive)
{
    for (int conditions : {0, 1, 3})
    {
        m_host.m_settings.m_iIONIOConditions = conditions;
        CString text;
        m_docu.BuildIoNioSection(text, 1000);
        EXPECT_EQ(text, "Date;Time;Test 1;;;Test 2;;;Common;\r\n"
                        "(Stop - Event);;Maximum Value;Unit;IO/NIO;Maximum Value;Unit;IO/NIO;IO/NIO;\r\n");
    }
}

TEST_F(StorageLines, EndLinesCarryStopAndDuration)
{
    m_docu.m_tStart = UtcMoment(2026, 12, 10, 14, 5, 9);
    const struct
    {
        int language;
        int64_t duration;
        const char* lines;
    } cases[] = {
        {0, 59, "\r\n\r\nStopp (Datum Uhrzeit Dauer):;10.12.2026;14:06:08  Uhr;(00:00:59)\r\n\r\n\r\n"},
        // A day and an hour reads as 25 hours, not as one.
        {0, 90000, "\r\n\r\nStopp (Datum Uhrzeit Dauer):;11.12.2026;15:05:09  Uhr;(25:00:00)\r\n\r\n\r\n"},
        {1000, 59, "\r\n\r\nStop (Date Time Duration):;12/10/2026;02:06:08 PM;(00:00:59)\r\n\r\n\r\n"},
        {2000, 3661,
         "\r\n\r\nArr\xC3\xAAt (date heure dur\xC3\xA9"
         "e):;10.12.2026;15.06.10  h;(01.01.01)\r\n\r\n\r\n"},
    };
    for (const auto& c : cases)
    {
        m_host.m_language = c.language;
        m_docu.m_tStop = m_docu.m_tStart + c.duration;
        EXPECT_EQ(m_docu.BuildCsvEndLines(), c.lines) << c.language << " " << c.duration;
    }
    m_docu.m_psDocumentation->ShowDateAndTime = 0;
    EXPECT_EQ(m_docu.BuildCsvEndLines(), "");
}

// The header block of the measured-value and IO/NIO files.

#include "FakeStorageHost.h"
#include "storage/CDocumentationStorage.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Builds the CSV header through CDocumentationStorage and compares it, whole or line by line, with
// the expected German and English texts. The fixture gives a fake host one base state of sensor
// record, measurement settings and clock, while the flags and separators sit in the storage
// object's own record. The tests change a few of these fields and call BuildCsvHeader, which works
// from the values set at that moment. A call can also leave a kept header and a start time in the
// storage object, so the tests check when these two change and when they stay.
class StorageHeader : public ::testing::Test
{
protected:
    StorageHeader()
    {
        DocumentationStruct& d = *m_docu.m_psDocumentation;
        d.LineEndIndex = 0;         // CR LF
        d.ColumnSeparatorIndex = 1; // ';'
        d.DecimalSeparatorIndex = 0;
        d.ShowDateAndTime = 0;

        SensorInfoRecord& s = m_host.m_sensor;
        s.uStatorModelNr = 4610;
        s.uStatorSerialNr = 123456;
        s.uRangeCode = 0x1123; // 12.3 cN·m
        s.ucAccuracyCode = 100;
        s.uPulsesPerRev = 1024;
        // State 2 makes the factory line active and the user line "n.a. inaktiv"; 3 makes the user
        // adjustment the active one; 1 leaves the user line at n.a. too.
        s.ucCalibState = 2;
        s.sFactoryCalib.tmDate.tm_mday = 3;
        s.sFactoryCalib.tmDate.tm_mon = 5; // decoded dates carry month 1..12 and the full year
        s.sFactoryCalib.tmDate.tm_year = 2024;
        // The base state does not print this date. It shows up only in the cases that set
        // ucCalibState to 3.
        s.sUserCalib.tmDate.tm_mday = 7;
        s.sUserCalib.tmDate.tm_mon = 11;
        s.sUserCalib.tmDate.tm_year = 2025;

        MeasureAdjustStruct& r = m_host.Record();
        r.iMeasureRate = 6; // 200/s
        r.sRows[ROW_TORQUE].iUnitIndex = 1;
        r.sRows[ROW_SECOND].iUnitIndex = 0;
        // With Y3 hidden, the column line ends after torque and speed.
        r.sAxes[AXIS_Y3].bShown = 0;
        // A fixed clock lets the tests name the start line and m_tStart to the second.
        m_host.m_clock.SetNow(UtcMoment(2026, 12, 10, 14, 5, 9));
    }

    // The line of the header that begins with the label, without its line end.
    std::string LineOf(const CString& header, const std::string& label)
    {
        const std::string& h = header.str();
        // The line break is part of the search, so a label in the middle of a line does not match.
        // It also means that the very first line of the block cannot be found, and that the
        // settings must keep CR LF as line end.
        const size_t at = h.find("\r\n" + label);
        if (at == std::string::npos)
            return "<none>";
        const size_t begin = at + 2;
        // If no line end follows, find gives npos and the count becomes huge; substr then cuts it
        // to the rest of the text.
        return h.substr(begin, h.find("\r\n", begin) - begin);
    }

    // Must stay declared before m_docu, which is constructed from it and destroyed first.
    CFakeStorageHost m_host;
    CDocumentationStorage m_docu{m_host};
};
} // namespace

TEST_F(StorageHeader, PlainBlockIsTheFixedLineSequence)
{
    const CString header = m_docu.BuildCsvHeader(STORAGE_FILE_MEASURED_VALUES);
    const std::string expected = std::string(55, '-') +
                                 "\r\n"
                                 "Messinformationen:\r\n"
                                 "\r\n"
                                 "Sensortyp:;KV-4610\r\n"
                                 "Seriennummer:;123456\r\n"
                                 "Messbereichsendwert:;12,3 cN\xC2\xB7m\r\n"
                                 "Genauigkeitsklasse:;0,5 %\r\n"
                                 "Messrate:;200/sek\r\n"
                                 "gleitender Mittelwert Drehmoment:;4\r\n"
                                 "gleitender Mittelwert Drehzahl:;4\r\n"
                                 "gleitender Mittelwert Leistung:;4\r\n"
                                 "Reduzierung der Messrate mit Mittelung über 1 Wert.\r\n"
                                 "Impulse pro Umdrehung:;1024\r\n"
                                 "Werksjustage:;03.05.2024 aktiv\r\n"
                                 "Benutzerjustage:;n.a. inaktiv\r\n"
                                 "\r\n"
                                 "#;Drehmoment (N\xC2\xB7m);Drehzahl (1/min);\r\n";
    // Comparing the whole text also pins the blank lines and the order, which the checks through
    // LineOf cannot see.
    EXPECT_EQ(header.str(), expected);
    EXPECT_EQ(m_docu.m_strKeptHeader, header);
    EXPECT_EQ(m_docu.m_tStart, 0) << "no start line, no start time";
}

TEST_F(StorageHeader, OptionalTextsTriggerAndStartLines)
{
    DocumentationStruct& d = *m_docu.m_psDocumentation;
    d.ShowHeadline = d.ShowAddress = d.ShowComment = d.ShowDateAndTime = 1;
    m_docu.Headline = "Line";
    // Texts entered on Linux hold bare LF; any break reaches the file as the chosen line end.
    m_docu.Address = "a\nb";
    // Two-character breaks count once in either order: CR LF, LF CR and a lone CR give the four
    // lines c, d, e and f, with no blank line between them.
    m_docu.Comment = "c\r\nd\n\re\rf";
    // Mode 1 brings the two trigger lines, which the plain block lacks. Source codes 0 and 5 read
    // there as "Aus/Messstart" and "Messdauer".
    m_host.m_triggerMode = 1;
    m_host.Record().iStartSource = 0;
    m_host.Record().iStopSource = 5;
    const std::string h = m_docu.BuildCsvHeader(STORAGE_FILE_MEASURED_VALUES).str();
    const std::string begin = std::string(55, '-') + "\r\n" +
                              "Überschrift:\r\nLine\r\n\r\n"
                              "Adresse:\r\na\r\nb\r\n\r\n"
                              "Bemerkung:\r\nc\r\nd\r\ne\r\nf\r\n\r\n"
                              "Messinformationen:\r\n";
    EXPECT_EQ(h.substr(0, begin.size()), begin);
    // Searched as one piece, from the last adjustment line to the '#' of the column line, so that
    // the blank lines around the trigger and start lines are checked as well.
    EXPECT_NE(h.find("Benutzerjustage:;n.a. inaktiv\r\n\r\n"
                     "Trigger - Start - Quelle:;Aus/Messstart\r\n"
                     "Trigger - Stopp - Quelle:;Messdauer\r\n\r\n"
                     "Start (Datum Uhrzeit):;10.12.2026;14:05:09  Uhr\r\n\r\n\r\n#;"),
              std::string::npos)
        << h;
    EXPECT_EQ(m_docu.m_tStart, UtcMoment(2026, 12, 10, 14, 5, 9));

    // The English start line reads month first, with AM/PM.
    m_host.m_language = 1000;
    EXPECT_EQ(LineOf(m_docu.BuildCsvHeader(0), "Start"), "Start (Date Time):;12/10/2026;02:05:09 PM");
}

TEST_F(StorageHeader, ValueTextsOfTheSensorAndTheSettings)
{
    // Each case changes the base state through set and names the one line to look at. The texts
    // are German because the language is left as the fake host has it.
    const struct
    {
        const char* what;
        std::function<void(CFakeStorageHost&, DocumentationStruct&)> set;
        const char* label;
        const char* line;
    } cases[] = {
        {"reduction 1", [](auto& h, auto&) { h.Record().iRateReduction = 1; }, "Reduzierung",
         "Reduzierung der Messrate mit Mittelung über 1 Wert."},
        {"reduction 0", [](auto& h, auto&) { h.Record().iRateReduction = 0; }, "Reduzierung",
         "Reduzierung der Messrate mit Mittelung über 0 Wert."},
        {"reduction 2", [](auto& h, auto&) { h.Record().iRateReduction = 2; }, "Reduzierung",
         "Reduzierung der Messrate mit Mittelung über 2 Werte."},
        {"uncertainty 5.0",
         [](auto& h, auto& d)
         {
             d.ShowUncertainity = 1;
             // Exactly 5.0 prints as n.a., just like 0.0, and not as a percentage.
             h.m_uncertainty = 5.0;
         },
         "Messunsicherheit", "Messunsicherheit:;n.a."},
        {"uncertainty 0.0",
         [](auto& h, auto& d)
         {
             d.ShowUncertainity = 1;
             h.m_uncertainty = 0.0;
         },
         "Messunsicherheit", "Messunsicherheit:;n.a."},
        {"uncertainty 0.25",
         [](auto& h, auto& d)
         {
             d.ShowUncertainity = 1;
             // Printed with four decimals and the chosen decimal separator: 0.25 becomes "0,2500
             // %".
             h.m_uncertainty = 0.25;
         },
         "Messunsicherheit", "Messunsicherheit:;0,2500 %"},
        {"uncertainty with '.'",
         [](auto& h, auto& d)
         {
             d.ShowUncertainity = 1;
             d.DecimalSeparatorIndex = 1;
             h.m_uncertainty = 1.5;
         },
         "Messunsicherheit", "Messunsicherheit:;1.5000 %"},
        {"accuracy 200", [](auto& h, auto&) { h.m_sensor.ucAccuracyCode = 200; }, "Genauigkeitsklasse",
         "Genauigkeitsklasse:;0,1 %"},
        {"accuracy 17", [](auto& h, auto&) { h.m_sensor.ucAccuracyCode = 17; }, "Genauigkeitsklasse",
         "Genauigkeitsklasse:;(def) 3,0 %"},
        {"range out of the display's reach", [](auto& h, auto&) { h.m_sensor.uRangeCode = 0xFFFF; },
         "Messbereichsendwert", "Messbereichsendwert:;n.a."},
        {"user adjustment equal to the factory one",
         [](auto& h, auto&)
         {
             // The asterisk after "aktiv" needs both: state 3 and a user adjustment equal to the
             // factory one. State 3 alone gives plain "aktiv".
             h.m_sensor.ucCalibState = 3;
             h.m_userEqualsFactory = true;
         },
         "Benutzerjustage", "Benutzerjustage:;07.11.2025 aktiv*"},
        {"user adjustment", [](auto& h, auto&) { h.m_sensor.ucCalibState = 3; }, "Benutzerjustage",
         "Benutzerjustage:;07.11.2025 aktiv"},
        {"factory line under a user adjustment", [](auto& h, auto&) { h.m_sensor.ucCalibState = 3; },
         "Werksjustage", "Werksjustage:;03.05.2024 inaktiv"},
        {"no adjustment", [](auto& h, auto&) { h.m_sensor.ucCalibState = 1; }, "Benutzerjustage",
         "Benutzerjustage:;n.a. inaktiv"},
        {"invalid factory date", [](auto& h, auto&) { h.m_sensor.sFactoryCalib.tmDate = {}; }, "Werksjustage",
         "Werksjustage:;n.a. aktiv"},
        {"torque row hidden", [](auto& h, auto&) { h.Record().sRows[ROW_TORQUE].bShown = 0; }, "gleitender",
         "<none>"},
        {"angle variant, averaging 2^9",
         [](auto& h, auto&)
         {
             // With speed off, the second row stands for the angle, so its label changes and the
             // power line goes.
             h.Record().bSpeedOn = 0;
             // The index is an exponent of two: 9 prints as 512.
             h.Record().sRows[ROW_SECOND].iAveragingIndex = 9;
         },
         "gleitender Mittelwert Drehw", "gleitender Mittelwert Drehwinkel:;512"},
        {"angle variant has no power line", [](auto& h, auto&) { h.Record().bSpeedOn = 0; },
         "gleitender Mittelwert Leistung", "<none>"},
    };
    for (const auto& c : cases)
    {
        // A new host and storage for each case keep one case's change out of the next.
        CFakeStorageHost host;
        host.m_sensor = m_host.m_sensor;
        *host.m_settings.m_psMeasureAdjust = m_host.Record();
        CDocumentationStorage docu(host);
        *docu.m_psDocumentation = *m_docu.m_psDocumentation;
        // Runs after the base state is copied in; before it, the copies would overwrite the
        // change.
        c.set(host, *docu.m_psDocumentation);
        EXPECT_EQ(LineOf(docu.BuildCsvHeader(0), c.label), c.line) << c.what;
    }
}

TEST_F(StorageHeader, EnglishLabels)
{
    m_host.m_language = 1000;
    const CString h = m_docu.BuildCsvHeader(0);
    EXPECT_EQ(LineOf(h, "Measurement"), "Measurement informations:");
    EXPECT_EQ(LineOf(h, "moving"), "moving average Torque:;4");
    EXPECT_EQ(LineOf(h, "Reducing"), "Reducing the sampling rate by averaging via 1 value.");
    // Day 3 and month 5 come out month first, where the German line reads 03.05.2024.
    EXPECT_EQ(LineOf(h, "Factory"), "Factory adjustment:;05/03/2024 active");
}

TEST_F(StorageHeader, KeptHeaderAndTheOneFileIoNioHeader)
{
    DocumentationStruct& d = *m_docu.m_psDocumentation;
    d.ShowDateAndTime = 1;
    const CString measured = m_docu.BuildCsvHeader(STORAGE_FILE_MEASURED_VALUES);
    ASSERT_EQ(m_docu.m_tStart, UtcMoment(2026, 12, 10, 14, 5, 9));

    // A one-file IO/NIO storage whose header was written: nothing, and nothing changes.
    d.sAutoStorageIONIO.iSelected = 1;
    m_host.m_autoRepeat = 0;
    // Moved on by almost an hour, so that a start time taken again would show.
    m_host.m_clock.SetNow(UtcMoment(2026, 12, 10, 15, 0, 0));
    EXPECT_EQ(m_docu.BuildCsvHeader(STORAGE_FILE_IONIO), "");
    EXPECT_EQ(m_docu.m_tStart, UtcMoment(2026, 12, 10, 14, 5, 9));
    EXPECT_EQ(m_docu.m_strKeptHeader, measured);

    // An indexed IO/NIO storage gets the whole block, ending in the IO/NIO lines; the kept header
    // stays the measured-value one.
    d.sAutoStorageIONIO.iSelected = 2;
    const std::string ionio = m_docu.BuildCsvHeader(STORAGE_FILE_IONIO).str();
    const std::string tail =
        "Datum;Zeit;Kriterium 1;;;Kriterium 2;;;Allgemein;\r\n"
        "(Stop - Event);;Maximalwert;Einheit;IO/NIO;Maximalwert;Einheit;IO/NIO;IO/NIO;\r\n";
    // Stops the test if the text is too short, since the unsigned subtraction below would wrap
    // around.
    ASSERT_GE(ionio.size(), tail.size());
    EXPECT_EQ(ionio.substr(ionio.size() - tail.size()), tail);
    // The start time does follow this call, although the kept header does not.
    EXPECT_EQ(m_docu.m_tStart, UtcMoment(2026, 12, 10, 15, 0, 0));
    EXPECT_EQ(m_docu.m_strKeptHeader, measured);

    // With the header due, the one file gets a block as well.
    d.sAutoStorageIONIO.iSelected = 1;
    m_host.m_autoRepeat = 1;
    EXPECT_FALSE(m_docu.BuildCsvHeader(STORAGE_FILE_IONIO).IsEmpty());
}

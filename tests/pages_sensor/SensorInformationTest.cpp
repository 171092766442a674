// The sensor information page: the value texts of a sensor record in German and English, "n.a."
// without a sensor or after it was lost, the captions of the language, the refill on a show, and
// the layout of the outer group box.

#include "GuiFixture.h"
#include "UserLocale.h"

#include "pages/sensor/CDlgSensorInformation.h"
#include "platform/CStringTable.h"

#include <map>

namespace
{
// Checks the sensor page at two levels: the formatting function alone, fed a hand-built record,
// and the real page window fed through a fake host. These enumerators are plain array indexes that
// join the two, used on the array FormatSensorValues returns and on kSensorValueIds. Their order
// must therefore match both; StatorType is 0, Uncertainty is 10 and Pulses is 15. The window tests
// change the host's public fields and let the page fill again, because the page reads its data
// from the host.
enum Value
{
    StatorType,
    StatorSerial,
    RotorType,
    RotorSerial,
    RotorId,
    RotorRev,
    StatorTypeByte,
    StatorRev,
    UpperRange,
    Accuracy,
    Uncertainty,
    FactoryState,
    FactoryDate,
    UserState,
    UserDate,
    Pulses
};

// Each getter answers from a public field, so a test steers the page by assigning fields between
// two fills. GetSensorInfo returns a reference to the field, not a copy.
class CFakeInformationHost : public ISensorInformationHost
{
public:
    int GetLanguageOffset() override { return language; }
    bool IsStartUpPending() override { return false; }
    const SensorInfoRecord& GetSensorInfo() override { return sensor; }
    double GetActiveUncertainty(bool* valid) override
    {
        *valid = uncertaintyValid;
        return uncertainty;
    }
    bool IsUserCalibEqualFactory() override { return userEqualsFactory; }
    CString GetChosenPortText() override { return port; }
    CString GetPortStatusText() override { return status; }
    // The three pointer parameters are left unwritten. The angle brackets mark a text that came
    // through this formatter, so a page that formatted torque by itself would fail the comparison.
    CString FormatTorqueWithUnit(const CString& valueCNm, CString*, CString*, int*) override
    {
        return "<" + valueCNm + " cN·m>";
    }

    int language = LANG_GERMAN;
    SensorInfoRecord sensor;
    double uncertainty = 0.05;
    bool uncertaintyValid = true;
    bool userEqualsFactory = false;
    // Port and status must differ for the page to show sensor values. When a test makes them
    // equal, the page treats the sensor as not connected.
    CString port = "COM3";
    CString status = "COM3 connected";
};

// A sensor with every field set: what the simulated sensor reports, in the page's terms.
SensorInfoRecord SampleSensor()
{
    SensorInfoRecord r;
    r.uStatorModelNr = 4600;
    r.uStatorSerialNr = 210417;
    r.uRotorModelNr = 1234;
    r.uRotorSerialNr = 99;
    r.ucRotorType = 12;
    r.ucRotorRev = 3;
    r.ucStatorType = 7;
    r.ucStatorRev = 255;
    // With this code the upper range text is built from 1000, which the tests see as "<1000>" or
    // "<1000 cN·m>".
    r.uRangeCode = 0x3100;
    r.ucAccuracyCode = 100;
    // State 2 makes the factory adjustment the active one and the user adjustment inactive; state
    // 3 turns this round.
    r.ucCalibState = 2;
    r.uPulsesPerRev = 360;
    r.sFactoryCalib.tmDate.tm_mday = 5;
    // Month and year are stored as they are read: 5, 3 and 2024 give " 05.03.2024 " in German.
    // This is not the C library's convention for fields of these names, which counts months from 0
    // and years from 1900.
    r.sFactoryCalib.tmDate.tm_mon = 3;
    r.sFactoryCalib.tmDate.tm_year = 2024;
    // The user date is filled although state 2 hides it, so the expected "n.a." comes from the
    // state and not from an empty date.
    r.sUserCalib.tmDate.tm_mday = 17;
    r.sUserCalib.tmDate.tm_mon = 11;
    r.sUserCalib.tmDate.tm_year = 2025;
    return r;
}

// Wraps one call of the page's formatter without any window. The defaults describe a valid
// uncertainty of 0.05 and a user adjustment that differs from the factory one, so a test passes
// only what it varies.
std::array<CString, SENSOR_VALUE_COUNT> Format(const SensorInfoRecord& r, int language,
                                               double uncertainty = 0.05, bool valid = true,
                                               bool userEqualsFactory = false)
{
    SensorValueInput in;
    in.record = &r;
    in.uncertainty = uncertainty;
    in.uncertaintyValid = valid;
    in.userEqualsFactory = userEqualsFactory;
    in.languageOffset = language;
    // No unit is added here, unlike in the fake host, so the expected range text is just the
    // bracketed number.
    in.formatTorque = [](const CString& v) { return "<" + v + ">"; };
    return CDlgSensorInformation::FormatSensorValues(in);
}

TEST(SensorValueTexts, FormatsEachFieldOfTheRecordInTheLanguage)
{
    const SensorInfoRecord r = SampleSensor();
    struct Case
    {
        int language;
        std::map<Value, const char*> texts;
    };
    // The German case lists all sixteen values, the English one mainly those whose text depends on
    // the language. The spaces around dates and before the uncertainty belong to the text and are
    // compared too.
    const Case cases[] = {
        {LANG_GERMAN,
         {{StatorType, "KV-4600"},
          {StatorSerial, "210417"},
          {RotorType, "KV-1234"},
          {RotorSerial, "99"},
          {RotorId, "12"},
          {RotorRev, "3"},
          {StatorTypeByte, "7"},
          {StatorRev, "255"},
          {UpperRange, "<1000>"},
          {Accuracy, "0,5 %"},
          {Uncertainty, " 0,05 %"},
          {FactoryState, "aktiv"},
          {FactoryDate, " 05.03.2024 "},
          {UserState, "inaktiv"},
          {UserDate, "n.a."},
          {Pulses, "360"}}},
        {LANG_ENGLISH,
         {{Accuracy, "0.5 %"},
          {Uncertainty, " 0.05 %"},
          {FactoryState, "active"},
          {FactoryDate, " 03/05/2024 "},
          {UserState, "inactive"},
          {UserDate, "n.a."}}},
    };
    for (const Case& c : cases)
    {
        const auto texts = Format(r, c.language);
        for (const auto& [value, text] : c.texts)
        {
            EXPECT_EQ(texts[value], CString(text)) << "language " << c.language << ", value " << value;
        }
    }
}

TEST(SensorValueTexts, MarksValuesTheSensorDoesNotGiveAsNotAvailable)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since lambdas without captures convert to it.
        void (*change)(SensorInfoRecord&);
        double uncertainty;
        bool valid;
        Value value;
        const char* text;
    };
    // Each case departs from the sample in one respect. The pulse cases sit on both sides of the
    // limits: 5 is refused and 6 shown, 1000000 is shown and 1000001 refused. An unknown accuracy
    // code does not give "n.a." but a default marked "(def)".
    const Case cases[] = {
        {"rotor type 0", [](SensorInfoRecord& r) { r.uRotorModelNr = 0; }, 0.05, true, RotorType, "n.a."},
        {"stator type 0", [](SensorInfoRecord& r) { r.uStatorModelNr = 0; }, 0.05, true, StatorType, "n.a."},
        {"stator serial 0", [](SensorInfoRecord& r) { r.uStatorSerialNr = 0; }, 0.05, true, StatorSerial,
         "n.a."},
        {"rotor serial 0", [](SensorInfoRecord& r) { r.uRotorSerialNr = 0; }, 0.05, true, RotorSerial,
         "n.a."},
        {"pulses 5", [](SensorInfoRecord& r) { r.uPulsesPerRev = 5; }, 0.05, true, Pulses, "n.a."},
        {"pulses 6", [](SensorInfoRecord& r) { r.uPulsesPerRev = 6; }, 0.05, true, Pulses, "6"},
        {"pulses 1000000", [](SensorInfoRecord& r) { r.uPulsesPerRev = 1000000; }, 0.05, true, Pulses,
         "1000000"},
        {"pulses 1000001", [](SensorInfoRecord& r) { r.uPulsesPerRev = 1000001; }, 0.05, true, Pulses,
         "n.a."},
        {"uncertainty 5.0 not valid", [](SensorInfoRecord&) {}, 5.0, false, Uncertainty, "n.a."},
        {"accuracy code 255", [](SensorInfoRecord& r) { r.ucAccuracyCode = 255; }, 0.05, true, Accuracy,
         "(def) 3,0 %"},
    };
    for (const Case& c : cases)
    {
        // A fresh sample for each case keeps one change from leaking into the next.
        SensorInfoRecord r = SampleSensor();
        c.change(r);
        EXPECT_EQ(Format(r, LANG_GERMAN, c.uncertainty, c.valid)[c.value], CString(c.text)) << c.what;
    }
}

TEST(SensorValueTexts, UserAdjustmentEqualToTheFactoryOneIsMarkedAndBothDatesShow)
{
    SensorInfoRecord r = SampleSensor();
    r.ucCalibState = 3;
    // The equality flag adds only the star to the user state; the factory state and both dates
    // stay the same.
    for (const bool equal : {true, false})
    {
        const auto texts = Format(r, LANG_GERMAN, 0.05, true, equal);
        EXPECT_EQ(texts[UserState], CString(equal ? "aktiv*" : "aktiv"));
        EXPECT_EQ(texts[FactoryState], CString("inaktiv"));
        EXPECT_EQ(texts[FactoryDate], CString(" 05.03.2024 "));
        EXPECT_EQ(texts[UserDate], CString(" 17.11.2025 "));
    }
}

class SensorInformationPageTest : public GuiFixture
{
protected:
    // The page already holds the host's address by now, but reads the record only when it fills,
    // so setting it here is early enough.
    SensorInformationPageTest() { host.sensor = SampleSensor(); }
    ~SensorInformationPageTest() override
    {
        page.DestroyWindow();
        top.DestroyWindow();
    }
    // The page hidden in a view of the given client size, as the view makes it.
    void CreatePage(int cx = 800, int cy = 600)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(top.CreateEx(0, "", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, cx, cy), nullptr, 0));
        ASSERT_TRUE(view.CreateEx(0, "", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy), &top, 1));
        ASSERT_TRUE(page.Create(134, &view));
        top.ShowWindow(SW_SHOW);
    }
    void ExpectAllValues(const char* text)
    {
        for (UINT id : kSensorValueIds)
        {
            EXPECT_EQ(Text(id), CString(text)) << id;
        }
    }
    // The control is used without a null check, so the id must exist on the page.
    CString Text(UINT id) { return page.GetDlgItem(id)->GetWindowText(); }

    CFakeInformationHost host;
    CWnd top;
    CWnd view;
    CDlgSensorInformation page{&host};
};

TEST_F(SensorInformationPageTest, WithoutASensorEveryValueIsNotAvailableUnderCaptionsOfTheLanguage)
{
    CreatePage();
    struct Case
    {
        const char* what;
        const char* port;
        const char* status;
        int language;
        const char* group;
        const char* common;
        const char* pulsesLabel;
    };
    // The host keeps its full sample record in both cases, so "n.a." can only come from the port
    // and status texts: both empty, or both equal.
    const Case cases[] = {
        {"no port chosen", "", "", LANG_ENGLISH, "Sensor Information", "Common", "Impulses per revolution:"},
        {"port is the status", "COM3", "COM3", LANG_GERMAN, "Sensorinformation", "Allgemein",
         "Impulse pro Umdrehung:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.port = c.port;
        host.status = c.status;
        host.language = c.language;
        // The fill reports success even when there is no sensor to show.
        EXPECT_TRUE(page.FillInformation());
        ExpectAllValues("n.a.");
        EXPECT_EQ(Text(1058), CString(c.group));
        EXPECT_EQ(Text(1075), CString(c.common));
        EXPECT_EQ(Text(1073), CString(c.pulsesLabel));
    }
}

TEST_F(SensorInformationPageTest, EveryShowRefillsSoALostSensorAndALanguageSwitchAreSeen)
{
    CreatePage();
    // FillInformation is not called in this test; the texts checked below come from the show
    // alone.
    page.ShowWindow(SW_SHOW);
    Flush();
    EXPECT_EQ(Text(1045), CString("KV-4600"));
    EXPECT_EQ(Text(1062), CString("<1000 cN·m>"));
    EXPECT_EQ(Text(1066), CString("Justage erstellt am:"));
    EXPECT_FALSE(SaveWindowPng(page.Host(), "sensor-information-page").isEmpty());

    // Hidden, the connection is lost and the language switched: the next show has both.
    page.ShowWindow(SW_HIDE);
    host.status = host.port;
    host.language = LANG_ENGLISH;
    page.ShowWindow(SW_SHOW);
    Flush();
    ExpectAllValues("n.a.");
    EXPECT_EQ(Text(1066), CString("Adjustment created at:"));
    EXPECT_EQ(Text(1059), CString("Torque"));
}

// The page's numbers take the language's separator, never the process locale's form.
TEST_F(SensorInformationPageTest, TheUncertaintyKeepsItsFormUnderTheUsersLocale)
{
    CreatePage();
    // A value other than the host's default 0.05 proves that the page reads it anew.
    host.uncertainty = 0.15;
    const struct
    {
        int language;
        const char* text;
    } cases[] = {{LANG_GERMAN, " 0,15 %"}, {LANG_ENGLISH, " 0.15 %"}, {LANG_FRENCH, " 0,15 %"}};
    for (const char* locale : kCommaLocales)
    {
        // The object lives for one pass of the loop, so each locale ends before the next begins.
        // English is the telling case: it must keep its point although the locale writes a comma.
        CUserLocale user(locale);
        ASSERT_USER_LOCALE(user, locale);
        for (const auto& c : cases)
        {
            host.language = c.language;
            EXPECT_TRUE(page.FillInformation());
            EXPECT_EQ(Text(kSensorValueIds[Uncertainty]), CString(c.text))
                << locale << ", language " << c.language;
        }
    }
}

TEST_F(SensorInformationPageTest, OnlyTheOuterGroupBoxFollowsTheViewSize)
{
    const UINT kControls[] = {1058, 1075, 1056, 1057, 1059, 1061, 1063, 1247, 1065, 1072, 1060, 1077, 1081,
                              1079, 1084, 1048, 1049, 1050, 1051, 1044, 1045, 1046, 1047, 1052, 1054, 1053,
                              1055, 1062, 1064, 1248, 1066, 1071, 1067, 1068, 1070, 1069, 1073, 1074};
    struct Case
    {
        int cx, cy;
        CRect group;
    };
    // At 800 by 600 the box is 19 narrower and 15 lower than the view. The same margins would give
    // 381 by 285 in the small view, but 475 by 437 is expected, so the box does not shrink with
    // the view without limit and may reach beyond it.
    const Case cases[] = {{800, 600, CRect(10, 5, 10 + 781, 5 + 585)},
                          {400, 300, CRect(10, 5, 10 + 475, 5 + 437)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cx);
        CreatePage(c.cx, c.cy);
        std::map<UINT, CRect> before;
        for (UINT id : kControls)
        {
            CRect rc;
            ASSERT_NE(page.GetDlgItem(id), nullptr) << id;
            page.GetDlgItem(id)->GetWindowRect(&rc);
            // Page coordinates make the positions before and after comparable wherever the window
            // stands on the screen.
            page.ScreenToClient(&rc);
            before[id] = rc;
        }
        page.LayoutControls();
        CRect client;
        page.GetClientRect(&client);
        EXPECT_EQ(client, CRect(0, 0, c.cx, c.cy));
        for (const auto& [id, rc] : before)
        {
            CRect now;
            page.GetDlgItem(id)->GetWindowRect(&now);
            page.ScreenToClient(&now);
            EXPECT_EQ(now, id == 1058 ? c.group : rc) << id;
        }
        // The same window objects are created again for the next size, so they must be destroyed
        // first, from the innermost outwards.
        page.DestroyWindow();
        view.DestroyWindow();
        top.DestroyWindow();
    }
}
} // namespace

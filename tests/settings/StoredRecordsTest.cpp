/*
 * Holds three settings records to their stored byte images and checks when a stored image is
 * accepted. Records are filled with defaults, written to a settings store in a temporary folder
 * and read back into fresh objects; writing also fills in the length and check words that
 * CheckRecordAtStartUp compares later. Reading accepts an exact size and a current version, and on
 * refusal falls back to defaults. Several tests alter a stored value between writing and reading.
 */
#include "FakeSettingsHost.h"
#include "TempDir.h"
#include "pages/settings/records/CDocumentationSettings.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/CMeasureDiagramRecords.h"
#include "pages/settings/records/StoredRecord.h"
#include "platform/CSettingsStore.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Works on the serialized form, so comparisons cover padding and check words and do not depend on
// how the struct lies in memory. The buffer must have SIZE bytes before ToBytes fills it.
template <class R> Bytes ImageOf(const R& record)
{
    Bytes b(R::SIZE);
    record.ToBytes(b.data());
    return b;
}

// Takes a start and a length, not an end; the caller keeps their sum within the image.
Bytes Slice(const Bytes& b, size_t from, size_t count)
{
    return Bytes(b.begin() + from, b.begin() + from + count);
}

// Must equal the section the record classes use, since the tests read and replace the values those
// classes write.
const char* const SECTION = "DespiteReset";

class StoredRecords : public ::testing::Test
{
protected:
    // Declared before the store, whose path is built from it. Members are destroyed in reverse
    // order, so the store goes before its folder does.
    CTempDir m_dir;
    CSettingsStore m_store{CString(m_dir.File("settings.conf").c_str())};
    CFakeSettingsHost m_host;
};
} // namespace

// Offsets are written out as numbers because stored files depend on them: a field that moves would
// make existing records unreadable even if writing and reading still agreed with each other.
TEST_F(StoredRecords, DefaultMeasureAdjustStructHasTheTabledBytesAndCheckWords)
{
    CMeasureAdjustSettings s(m_host);
    s.SetDefaultMeasureAdjustStruct();
    Bytes b = ImageOf(*s.m_psMeasureAdjust);
    ASSERT_EQ(b.size(), 336u);
    EXPECT_EQ(Slice(b, 0, 4), (Bytes{1, 0, 1, 1}));
    // Both are little-endian: rate index 6, then 0x1446 = 5190, the time unit of that rate. The
    // period at byte 16 belongs to the same rate.
    EXPECT_EQ(Slice(b, 8, 8), (Bytes{6, 0, 0, 0, 0x46, 0x14, 0, 0}));
    double period;
    std::memcpy(&period, &b[16], 8); // the test host is little-endian, as the stored image is
    EXPECT_EQ(period, 0.005);
    EXPECT_EQ(b[24], 1);
    // Rows: shown, id, decimals, unit, averaging, sign.
    const uint32_t rows[5][6] = {{1, 5030, 2, 0, 2, 0},
                                 {1, 5032, 0, 0, 2, 0},
                                 {1, 5033, 3, 1, 2, 0},
                                 {1, 5031, 2, 0, 0, 0},
                                 {1, 5032, 0, 0, 2, 0}};
    for (int r = 0; r < 5; ++r)
    {
        // Five rows of 24 bytes from byte 28 end at 28 + 120 = 148, where the next field starts.
        // The first field is checked as one byte, the others as the low two bytes of a 32-bit
        // number, enough for ids such as 5033.
        const uint8_t* p = &b[28 + 24 * r];
        EXPECT_EQ(p[0], rows[r][0]) << "row " << r;
        for (int f = 1; f < 6; ++f)
            EXPECT_EQ(p[4 * f] | p[4 * f + 1] << 8, static_cast<int>(rows[r][f]))
                << "row " << r << " field " << f;
    }
    EXPECT_EQ(Slice(b, 148, 4), (Bytes{1, 0, 0, 0}));
    // An axis takes 12 bytes: a 4-byte source, the shown flag and six offered flags, 11 in use.
    // Source 3, the angle, is not offered, because the defaults are the speed variant.
    EXPECT_EQ(Slice(b, 152, 11), (Bytes{1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(Slice(b, 164, 11), (Bytes{2, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Slice(b, 176, 11), (Bytes{4, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Slice(b, 188, 11), (Bytes{5, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Slice(b, 221, 6), (Bytes{1, 1, 0, 1, 1, 1}));
    EXPECT_EQ(Slice(b, 233, 2), (Bytes{1, 1}));
    EXPECT_EQ(Slice(b, 270, 7), (Bytes{1, 1, 0, 1, 1, 1, 1}));
    EXPECT_EQ(Slice(b, 285, 2), (Bytes{1, 1}));
    EXPECT_EQ(s.m_psMeasureAdjust->dStopDuration, 1.0);
    EXPECT_EQ(s.m_psMeasureAdjust->dStopCount, 1.0);
    // The trigger levels are handed on to the host, so setting defaults has to reset them there as
    // well.
    EXPECT_EQ(m_host.m_startLevel, 0.0);
    EXPECT_EQ(m_host.m_stopLevel, 0.0);

    // The defaults leave the check words to the writer.
    EXPECT_FALSE(s.CheckRecordAtStartUp());
    EXPECT_EQ(s.m_iRecordRestored, RECORD_DEFAULTS_RESTORED);

    // Writing puts the length and check words into the live record first, so the image must be
    // taken again before it is compared with the store.
    s.WriteSettingsToRegistry(m_store);
    b = ImageOf(*s.m_psMeasureAdjust);
    // 0x0150 is 336, the size of the record.
    EXPECT_EQ(Slice(b, 320, 4), (Bytes{0x50, 0x01, 0, 0}));
    Bytes stored;
    ASSERT_TRUE(m_store.GetBinary(SECTION, "MeasureAdjustStruct", stored));
    EXPECT_EQ(stored, b);
    EXPECT_TRUE(s.CheckRecordAtStartUp());
    EXPECT_EQ(s.m_iRecordRestored, RECORD_CHECK_WORDS_VALID);

    // One flipped bit in the padding is enough to fail the check, and the failed check puts the
    // defaults in place of the record.
    s.m_psMeasureAdjust->abPad332[1] ^= 0x01; // byte 333
    EXPECT_FALSE(s.CheckRecordAtStartUp());
    EXPECT_EQ(s.m_iRecordRestored, RECORD_DEFAULTS_RESTORED);
}

// Values differ from the defaults on purpose, so a field that was skipped in either direction
// could not pass by chance.
TEST_F(StoredRecords, MeasureAdjustRecordAndStringsRoundTripWithTheirPadding)
{
    CMeasureAdjustSettings out(m_host);
    out.SetDefaultMeasureAdjustStruct();
    out.m_psMeasureAdjust->dStartLevel = 12.5;
    out.m_psMeasureAdjust->dStopLevel = -3.25;
    out.m_psMeasureAdjust->tStartTimeOrDelay = 0x123456789LL;
    out.m_psMeasureAdjust->abPad235[2] = 0xA5; // padding counts like any other byte
    out.m_strMeasureStartAddProg = "/opt/tools/start.sh";
    out.m_iIndexOfLimitedMeasurand1 = 2;
    out.m_iIndexOfLimitedMeasurand2 = -2; // no selection is stored as -1
    out.m_strIOUpperLimitOfMeasurand1 = "50,5";
    out.WriteSettingsToRegistry(m_store);
    EXPECT_EQ(m_store.GetString(SECTION, "IndexOfLimitedMeasurand_2"), CString("-1"));

    // A separate host: the levels found in it below can have come only from the stored record.
    CFakeSettingsHost host2;
    CMeasureAdjustSettings in(host2);
    ASSERT_TRUE(in.ReadSettingsFromRegistry(m_store));
    EXPECT_EQ(ImageOf(*in.m_psMeasureAdjust), ImageOf(*out.m_psMeasureAdjust));
    EXPECT_TRUE(in.CheckRecordAtStartUp());
    EXPECT_EQ(host2.m_startLevel, 12.5);
    EXPECT_EQ(host2.m_stopLevel, -3.25);
    EXPECT_EQ(in.m_strMeasureStartAddProg, CString("/opt/tools/start.sh"));
    EXPECT_EQ(in.m_strMeasureStopAddProg, CString(""));
    EXPECT_EQ(in.m_iIndexOfLimitedMeasurand1, 2);
    EXPECT_EQ(in.m_iIndexOfLimitedMeasurand2, -1);
    EXPECT_EQ(in.m_strIOUpperLimitOfMeasurand1, CString("50,5"));
}

TEST_F(StoredRecords, MeasureAdjustStoredValueIsTakenOnlyWhole)
{
    CMeasureAdjustSettings good(m_host);
    good.SetDefaultMeasureAdjustStruct();
    // Marks the stored record: 11 means it was taken, 6 is the default rate.
    good.m_psMeasureAdjust->iMeasureRate = 11;
    // Taken without writing, so the check words are not filled in. The exact-size case is accepted
    // all the same: reading looks at size and version and leaves the check words to
    // CheckRecordAtStartUp.
    Bytes image = ImageOf(*good.m_psMeasureAdjust);

    struct Case
    {
        const char* what;
        size_t size;
        bool versionCurrent;
        bool taken;
    };
    const Case cases[] = {
        {"exact size", 336, true, true},
        {"one byte short", 335, true, false},
        {"one byte long", 337, true, false},
        {"other program version", 336, false, false},
    };
    for (const Case& c : cases)
    {
        Bytes stored = image;
        // Cuts the image at 335 bytes and fills the extra byte at 337.
        stored.resize(c.size, 0x77);
        m_store.WriteBinary(SECTION, "MeasureAdjustStruct", stored.data(), stored.size());
        m_store.WriteString(SECTION, "PartOfMeasureStartAddProg", "/bin/start");
        m_store.WriteString(SECTION, "IOLowerLimitOfMeasurand_1", "5");
        CFakeSettingsHost host;
        host.m_versionCurrent = c.versionCurrent;
        CMeasureAdjustSettings s(host);
        s.ReadSettingsFromRegistry(m_store);
        EXPECT_EQ(s.m_psMeasureAdjust->iMeasureRate, c.taken ? 11u : 6u) << c.what;
        // The strings come only with an accepted record.
        EXPECT_EQ(s.m_strMeasureStartAddProg, CString(c.taken ? "/bin/start" : "")) << c.what;
        EXPECT_EQ(s.m_strIOLowerLimitOfMeasurand1, CString(c.taken ? "5" : "")) << c.what;
        EXPECT_EQ(s.m_iIndexOfLimitedMeasurand1, c.taken ? 0 : -2) << c.what; // "n.a." reads as 0
        EXPECT_EQ(host.m_startLevel, 0.0) << c.what;
    }
}

TEST_F(StoredRecords, StringsBesideTheRecordAreReadWithinTheirStoredLength)
{
    CMeasureAdjustSettings out(m_host);
    out.SetDefaultMeasureAdjustStruct();
    out.WriteSettingsToRegistry(m_store);
    // Longer than a usual path buffer, and must still arrive uncut.
    const CString longPath(std::string(4000, 'p'));
    m_store.WriteString(SECTION, "PartOfMeasureStartAddProg", longPath);
    // The length 11 takes in the embedded null and the text behind it; what is read ends at the
    // null.
    m_store.WriteString(SECTION, "PartOfMeasureStopAddProg", CString("stop\0hidden", 11));
    const uint8_t bytes[3] = {'1', '2', '3'};
    // A value of the wrong type counts as empty, although its bytes would read as "123".
    m_store.WriteBinary(SECTION, "IOLowerLimitOfMeasurand_1", bytes, 3); // not a text
    // A missing index reads as 0, which differs from the -1 stored for no selection.
    m_store.DeleteValue(SECTION, "IndexOfLimitedMeasurand_2");

    CMeasureAdjustSettings in(m_host);
    in.ReadSettingsFromRegistry(m_store);
    EXPECT_EQ(in.m_strMeasureStartAddProg, longPath);
    EXPECT_EQ(in.m_strMeasureStopAddProg, CString("stop"));
    EXPECT_EQ(in.m_strIOLowerLimitOfMeasurand1, CString(""));
    EXPECT_EQ(in.m_iIndexOfLimitedMeasurand2, 0);
}

// The image is four flag bytes, the length 16 and two check words of four bytes each.
TEST_F(StoredRecords, MeasureDgrmStructIsStoredAsTabledAndTakenOnlyAt16Bytes)
{
    CMeasureDiagramRecords out;
    *out.m_psMeasureDgrmStruct = MeasureDgrmStruct{1, 0, 1, 1};
    out.WriteSettingsToRegistry(m_store);
    Bytes stored;
    ASSERT_TRUE(m_store.GetBinary(SECTION, "MeasureDgrmStruct", stored));
    EXPECT_EQ(stored, (Bytes{1, 0, 1, 1, 0x10, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0}));

    // One byte too few and one too many: both are refused, and the flags at bytes 0 and 2 end up
    // cleared.
    for (size_t size : {15u, 17u})
    {
        Bytes b = stored;
        b.resize(size);
        m_store.WriteBinary(SECTION, "MeasureDgrmStruct", b.data(), b.size());
        CMeasureDiagramRecords in;
        in.m_psMeasureDgrmStruct->bStartBySystemTime = 1;
        EXPECT_FALSE(in.ReadSettingsFromRegistry(m_store, true)) << size;
        EXPECT_EQ(ImageOf(*in.m_psMeasureDgrmStruct)[0], 0) << size;
        EXPECT_EQ(ImageOf(*in.m_psMeasureDgrmStruct)[2], 0) << size;
        EXPECT_EQ(in.m_psMeasureDgrmStruct->bStartBySystemTime, 1) << size; // not the defaults'
    }
    m_store.WriteBinary(SECTION, "MeasureDgrmStruct", stored.data(), stored.size());
    CMeasureDiagramRecords in;
    // False as second argument keeps even a well-formed record from being read; the same bytes are
    // accepted two steps later with true.
    EXPECT_FALSE(in.ReadSettingsFromRegistry(m_store, false));
    EXPECT_EQ(in.m_psMeasureDgrmStruct->bSetAngleZeroAtStart, 0);
    ASSERT_TRUE(in.ReadSettingsFromRegistry(m_store, true));
    EXPECT_EQ(ImageOf(*in.m_psMeasureDgrmStruct), stored);
    EXPECT_TRUE(in.CheckRecordAtStartUp());
    // This flag is the second byte, stored as 0, so the check words no longer fit. The defaults
    // then clear the first three flags but leave the fourth and the old words 3 and 7 as they are.
    in.m_psMeasureDgrmStruct->bSetAngleZeroAtStop = 1;
    EXPECT_FALSE(in.CheckRecordAtStartUp());
    EXPECT_EQ(ImageOf(*in.m_psMeasureDgrmStruct), (Bytes{0, 0, 0, 1, 0x10, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0}));
}

// SetDefaults treats the fields in three ways: the measuring and trigger states are cleared, the
// last trigger activity and the parameter set flag keep their 1, and the zero boxes are switched
// back on.
TEST(MeasureDgrmRunState, DefaultsClearTheRunStateButKeepWhatOutlivesAMeasurement)
{
    CMeasureDiagramRecords r;
    EXPECT_EQ(r.m_psMsureDgrm->bEnableAngleZeroBoxes, 1);
    EXPECT_EQ(r.m_bHighSampleRate, 1);
    EXPECT_EQ(r.m_bResultIONIO1, 1);
    MeasureDgrmRunState& s = *r.m_psMsureDgrm;
    s.bMeasuring = s.bTrggrArmed = s.bTrggrWasActivLastTime = s.bEnableParameterSets = 1;
    s.iTrggrLedState = 2;
    s.bEnableAngleZeroBoxes = 0;
    r.SetDefaults();
    EXPECT_EQ(s.bMeasuring, 0);
    EXPECT_EQ(s.bTrggrArmed, 0);
    EXPECT_EQ(s.iTrggrLedState, 0u);
    EXPECT_EQ(s.bTrggrWasActivLastTime, 1);
    EXPECT_EQ(s.bEnableParameterSets, 1);
    EXPECT_EQ(s.bEnableAngleZeroBoxes, 1);
}

namespace
{
// A separator id of -1 means that the user has none set, so the language decides.
DocumentationEnvironment Env(int language, int decSep, int colSep)
{
    DocumentationEnvironment env;
    env.languageOffset = language;
    env.iIdOfDecSep = decSep;
    env.iIdOfColSep = colSep;
    env.documentsFolder = "/home/user/Documents";
    return env;
}
} // namespace

TEST_F(StoredRecords, DocumentationDefaultsFollowLanguageThenTheUsersSeparators)
{
    struct Case
    {
        int language, decSep, colSep;
        uint8_t wantCol, wantDec;
    };
    const Case cases[] = {
        {0, -1, -1, 1, 0},    // German: ';' and ','
        {2000, -1, -1, 1, 0}, // French
        {1000, -1, -1, 2, 1}, // English: ',' and '.'
        {1000, 0, 1, 1, 0},   // English texts, German-style locale
        {0, 1, 4, 4, 1},
    };
    // In the last case the German language would give codes 1 and 0, but the user's 4 and 1 win.
    for (const Case& c : cases)
    {
        CDocumentationSettings d;
        d.SetDefaultDocumentationStruct(Env(c.language, c.decSep, c.colSep));
        const Bytes b = ImageOf(*d.m_psDocumentation);
        // The separators at bytes 4 and 8 are the parts that vary. The comparison ends at byte 56,
        // where the length word begins, as the defaults are not yet written.
        Bytes want = {0, 0, 0, 0, c.wantCol, 0, 0, 0, c.wantDec, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                      0, 0, 0, 0, 0,         1, 0, 0, 0,         0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                      0, 0, 1, 0, 0,         0, 0, 0, 0,         0, 0, 1, 1, 0, 0, 0, 0, 0};
        EXPECT_EQ(Slice(b, 0, 56), want) << c.language << " " << c.decSep << " " << c.colSep;
    }
}

TEST_F(StoredRecords, DocumentationRecordAndStringsLoadSaveAndCheck)
{
    const DocumentationEnvironment env = Env(0, -1, -1);
    CDocumentationSettings out;
    // The failed read is useful here: it fills the object with defaults, including target folders
    // below the documents folder of the environment.
    EXPECT_FALSE(out.ReadSettingsFromRegistry(m_store, true, env)); // nothing stored yet
    EXPECT_EQ(out.MWTargetDirectory, CString("/home/user/Documents/TORMEDA"));
    EXPECT_EQ(out.IDENTTargetDirectory, CString("/home/user/Documents/TORMEDA"));
    EXPECT_EQ(out.DMPrefix, CString("DGM"));
    EXPECT_EQ(out.IDENTPrefix, CString("ID"));
    out.m_psDocumentation->sAutoStorageMW.iSelected = 2;
    out.Headline = "Line 4";
    out.WriteSettingsToRegistry(m_store);
    Bytes stored;
    ASSERT_TRUE(m_store.GetBinary(SECTION, "DocumentationStruct", stored));
    // The length word covers the whole record of 68 bytes, the one size accepted in the loop at
    // the end.
    EXPECT_EQ(Slice(stored, 56, 4), (Bytes{68, 0, 0, 0}));

    // With an accepted record a missing text reads as "n.a.", whereas the defaults make the texts
    // empty.
    m_store.DeleteValue(SECTION, "Comment");
    CDocumentationSettings in;
    ASSERT_TRUE(in.ReadSettingsFromRegistry(m_store, true, env));
    EXPECT_EQ(ImageOf(*in.m_psDocumentation), stored);
    EXPECT_TRUE(in.CheckRecordAtStartUp(env));
    EXPECT_EQ(in.Headline, CString("Line 4"));
    EXPECT_EQ(in.Comment, CString("n.a."));

    in.m_psDocumentation->ShowComment = 1; // changed after the words were computed
    // The failed check resets the texts along with the record, so the headline just loaded is gone
    // too.
    EXPECT_FALSE(in.CheckRecordAtStartUp(env));
    EXPECT_EQ(in.m_psDocumentation->sAutoStorageMW.iSelected, 0u);
    EXPECT_EQ(in.Headline, CString(""));

    for (size_t size : {67u, 69u})
    {
        Bytes b = stored;
        b.resize(size);
        m_store.WriteBinary(SECTION, "DocumentationStruct", b.data(), b.size());
        CDocumentationSettings bad;
        EXPECT_FALSE(bad.ReadSettingsFromRegistry(m_store, true, env)) << size;
        EXPECT_EQ(bad.Headline, CString("")) << size; // the stored strings are ignored too
        EXPECT_EQ(bad.m_psDocumentation->DiagramSize, 1u) << size;
    }
}

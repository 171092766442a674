// Loading, saving and checking the measurement settings, and the IO/NIO evaluation at a stop.

#include "CMeasureAdjustSettings.h"
#include "LeadingNumber.h"
#include "StoredRecord.h"

namespace
{
// These names are the keys of the stored values; under a changed name, values saved before would
// no longer be found.
const char* const MEASURE_ADJUST_RECORD = "MeasureAdjustStruct";
const char* const VALUE_START_PROG = "PartOfMeasureStartAddProg";
const char* const VALUE_STOP_PROG = "PartOfMeasureStopAddProg";
const char* const VALUE_INDEX_1 = "IndexOfLimitedMeasurand_1";
const char* const VALUE_INDEX_2 = "IndexOfLimitedMeasurand_2";
const char* const VALUE_LOW_1 = "IOLowerLimitOfMeasurand_1";
const char* const VALUE_HIGH_1 = "IOUpperLimitOfMeasurand_1";
const char* const VALUE_LOW_2 = "IOLowerLimitOfMeasurand_2";
const char* const VALUE_HIGH_2 = "IOUpperLimitOfMeasurand_2";
const char* const ADJUST_NOT_AVAILABLE = "n.a.";

// The index is stored as text. A text without leading digits, such as the fallback "n.a.", becomes
// index 0, while "-1" stays negative and leaves the condition unused.
int ReadIndex(const CSettingsStore& store, const char* name)
{
    return static_cast<int>(LeadingLong(ReadStoredText(store, name, ADJUST_NOT_AVAILABLE)));
}

// All negative indexes are stored as the one text "-1": both -1 and -7 read back as -1.
CString IndexText(int index)
{
    return index < 0 ? CString("-1") : CString::Formatted("%d", index);
}
} // namespace

bool CMeasureAdjustSettings::ReadSettingsFromRegistry(const CSettingsStore& store)
{
    // The version is asked first, so a record of another version is not even read. The return
    // value is true on both paths and does not tell whether defaults were applied.
    if (m_host.IsStoredVersionCurrent() && ReadRecord(store, MEASURE_ADJUST_RECORD, *m_psMeasureAdjust))
    {
        // The frame compares incoming values against its own levels, so a loaded record has to be
        // passed on to it.
        m_host.SetStartLevel(m_psMeasureAdjust->dStartLevel);
        m_host.SetStopLevel(m_psMeasureAdjust->dStopLevel);
        m_strMeasureStartAddProg = ReadStoredText(store, VALUE_START_PROG, ADJUST_NOT_AVAILABLE);
        m_strMeasureStopAddProg = ReadStoredText(store, VALUE_STOP_PROG, ADJUST_NOT_AVAILABLE);
        m_iIndexOfLimitedMeasurand1 = ReadIndex(store, VALUE_INDEX_1);
        m_iIndexOfLimitedMeasurand2 = ReadIndex(store, VALUE_INDEX_2);
        // An absent limit falls back to an empty text, which means no limit on that side.
        // m_iIONIOConditions is not recomputed here; UpdateIONIOConditionState derives it from
        // these four texts.
        m_strIOLowerLimitOfMeasurand1 = ReadStoredText(store, VALUE_LOW_1, CString());
        m_strIOUpperLimitOfMeasurand1 = ReadStoredText(store, VALUE_HIGH_1, CString());
        m_strIOLowerLimitOfMeasurand2 = ReadStoredText(store, VALUE_LOW_2, CString());
        m_strIOUpperLimitOfMeasurand2 = ReadStoredText(store, VALUE_HIGH_2, CString());
    }
    else
    {
        SetDefaultMeasureAdjustStruct(); // sets the frame's levels too
    }
    return true;
}

void CMeasureAdjustSettings::WriteSettingsToRegistry(CSettingsStore& store)
{
    // The check words must be renewed before the record is written, or the stored ones would not
    // match changed fields and CheckRecordAtStartUp would discard the settings.
    StoreRecordCheckWords(*m_psMeasureAdjust);
    // Lives to the end of the function and so spans all the writes below.
    CSettingsBatch batch(store);
    WriteRecord(store, MEASURE_ADJUST_RECORD, *m_psMeasureAdjust);
    store.WriteString(SETTINGS_SECTION_DESPITE_RESET, VALUE_START_PROG, m_strMeasureStartAddProg);
    store.WriteString(SETTINGS_SECTION_DESPITE_RESET, VALUE_STOP_PROG, m_strMeasureStopAddProg);
    store.WriteString(SETTINGS_SECTION_DESPITE_RESET, VALUE_INDEX_1, IndexText(m_iIndexOfLimitedMeasurand1));
    store.WriteString(SETTINGS_SECTION_DESPITE_RESET, VALUE_INDEX_2, IndexText(m_iIndexOfLimitedMeasurand2));
    store.WriteString(SETTINGS_SECTION_DESPITE_RESET, VALUE_LOW_1, m_strIOLowerLimitOfMeasurand1);
    store.WriteString(SETTINGS_SECTION_DESPITE_RESET, VALUE_HIGH_1, m_strIOUpperLimitOfMeasurand1);
    store.WriteString(SETTINGS_SECTION_DESPITE_RESET, VALUE_LOW_2, m_strIOLowerLimitOfMeasurand2);
    store.WriteString(SETTINGS_SECTION_DESPITE_RESET, VALUE_HIGH_2, m_strIOUpperLimitOfMeasurand2);
}

bool CMeasureAdjustSettings::CheckRecordAtStartUp()
{
    // Checks the record in memory, not the store, so the settings must have been loaded before.
    if (VerifyRecordCheckWords(*m_psMeasureAdjust))
    {
        m_iRecordRestored = RECORD_CHECK_WORDS_VALID;
        return true;
    }
    SetDefaultMeasureAdjustStruct();
    m_iRecordRestored = RECORD_DEFAULTS_RESTORED;
    return false;
}

// Reads only the mask kept by UpdateIONIOConditionState. With mask 2, which 0 gives false, 1 gives
// true and 2 gives false; other numbers count as unused.
bool CMeasureAdjustSettings::IsIONIOConditionUnused(int which) const
{
    switch (which)
    {
    case 0:
        return m_iIONIOConditions == 0;
    case 1:
        return (m_iIONIOConditions & 1) == 0;
    case 2:
        return (m_iIONIOConditions & 2) == 0;
    default:
        return true;
    }
}

void CMeasureAdjustSettings::UpdateIONIOConditionState()
{
    // Bit 1 stands for the first condition, bit 2 for the second, and one limit is enough to set a
    // bit. Only an upper limit for the second gives 0 + 2 = 2; limits on both give 3. Call this
    // after changing a limit text.
    m_iIONIOConditions =
        (!m_strIOLowerLimitOfMeasurand1.IsEmpty() || !m_strIOUpperLimitOfMeasurand1.IsEmpty() ? 1 : 0) +
        (!m_strIOLowerLimitOfMeasurand2.IsEmpty() || !m_strIOUpperLimitOfMeasurand2.IsEmpty() ? 2 : 0);
}

IONIOResult CMeasureAdjustSettings::PrepareIONIOEvaluation()
{
    // A copy, so the replacement below leaves the frame's values alone. Stop sources 1 to 4 map to
    // array indexes 0 to 3: source 3 replaces adMax[2], the speed.
    MeasuredValueSnapshot values = m_host.GetMeasuredValueSnapshot();
    const MeasureAdjustStruct& r = *m_psMeasureAdjust;
    // An over-run stop trigger ends the measurement just after its measurand rose past the level;
    // that measurand is judged by its maximum as it stood then.
    if (r.iStopDirection == 0 && r.iStopSource >= 1 && r.iStopSource <= 4)
        values.adMax[r.iStopSource - 1] = values.adStopMax[r.iStopSource - 1];
    // Decides whether measurand index 1 means angle or speed.
    const int variant = IsAngleVariant() ? IONIO_VARIANT_ANGLE : IONIO_VARIANT_SPEED;
    CValidation_IO_NIO check(m_host.Prompt());
    const IONIOResult result =
        check.Execute(values, m_iIndexOfLimitedMeasurand1, m_iIndexOfLimitedMeasurand2,
                      m_strIOLowerLimitOfMeasurand1, m_strIOUpperLimitOfMeasurand1,
                      m_strIOLowerLimitOfMeasurand2, m_strIOUpperLimitOfMeasurand2, variant, &m_sIONIOTested);
    // Must follow Execute, which resets the whole structure at its start and would clear the flag.
    m_sIONIOTested.bWithoutValues = !values.bHasValues;
    return result;
}

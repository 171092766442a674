#pragma once
// A frame stand-in for the storage texts: a clock whose local time is UTC, a sensor record, the
// measurement settings with their defaults, and recorded IO/NIO results and unit texts.

#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CClock.h"
#include "protocol/SensorInfoRecord.h"
#include "settings/FakeSettingsHost.h"
#include "storage/IDocumentationStorageHost.h"

#include <ctime>

// Local time is UTC here, whatever the machine's zone.
class CUtcClock : public CVirtualClock
{
public:
    bool LocalTime(int64_t t, std::tm& out) const override
    {
        const std::time_t tt = static_cast<std::time_t>(t);
        return gmtime_r(&tt, &out) != nullptr;
    }
};

// Seconds since 1970 of a UTC date and time.
inline int64_t UtcMoment(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

class CFakeStorageHost : public IDocumentationStorageHost
{
public:
    CFakeStorageHost() : m_settings(m_settingsHost) { m_settings.SetDefaultMeasureAdjustStruct(); }

    int GetLanguageOffset() const override { return m_language; }
    BYTE GetAutoRepeat() const override { return m_autoRepeat; }
    BYTE GetTriggerMode() const override { return m_triggerMode; }
    BYTE GetResultIONIO(int test) const override { return m_results[test == 2 ? 1 : 0]; }
    CString GetIONIOUnitText(int test) const override { return m_unitTexts[test == 2 ? 1 : 0]; }
    const SensorInfoRecord& GetSensorInfo() const override { return m_sensor; }
    double COM_GetInaccuracy(bool* valid, BYTE* calibState, const double*) const override
    {
        if (valid)
            *valid = m_uncertainty > 0.0 && m_uncertainty < 5.0;
        if (calibState)
            *calibState = m_sensor.ucCalibState;
        return m_uncertainty;
    }
    bool COM_IsUserCalibEqualFactory() const override { return m_userEqualsFactory; }
    // The display's choice is not ours to test: the number as it came, in cN·m.
    CString FormatWithUnit(const CString& value) const override
    {
        return value.IsEmpty() ? CString("n.a.") : value + " cN\xC2\xB7m";
    }
    const CMeasureAdjustSettings& GetMeasureAdjustSettings() const override { return m_settings; }
    const IClock& Clock() const override { return m_clock; }

    MeasureAdjustStruct& Record() { return *m_settings.m_psMeasureAdjust; }

    int m_language = 0;
    BYTE m_autoRepeat = 1;
    BYTE m_triggerMode = 0;
    BYTE m_results[2] = {1, 1};
    CString m_unitTexts[2] = {"N\xC2\xB7m", "1/min"};
    SensorInfoRecord m_sensor;
    double m_uncertainty = 0.0;
    bool m_userEqualsFactory = false;
    CUtcClock m_clock;
    CFakeSettingsHost m_settingsHost;
    CMeasureAdjustSettings m_settings;
};

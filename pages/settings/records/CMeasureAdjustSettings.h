#pragma once
// The measurement settings behind the measurement-settings page: the record with its defaults,
// the angle/speed variant switch, the code tables, the unit factors, the number texts and the
// IO/NIO check. The page derives from this class and overrides the refresh hooks to bring its
// controls in line; everyone else reaches these routines through the page.

#include "CValidation_IO_NIO.h"
#include "IMeasureSettingsHost.h"
#include "MeasureAdjustStruct.h"
#include "platform/CString.h"

#include <memory>
#include <utility>

class CSettingsStore;

// Record states that the frame's start-up check leaves.
enum
{
    RECORD_NOT_CHECKED = 0,
    RECORD_CHECK_WORDS_VALID = 1,
    RECORD_DEFAULTS_RESTORED = 2
};

class CMeasureAdjustSettings
{
public:
    explicit CMeasureAdjustSettings(IMeasureSettingsHost& host);
    virtual ~CMeasureAdjustSettings();
    CMeasureAdjustSettings(const CMeasureAdjustSettings&) = delete;
    CMeasureAdjustSettings& operator=(const CMeasureAdjustSettings&) = delete;

    // --- Defaults and the variant switch --------------------------------------------------
    bool SetDefaultMeasureAdjustStruct();
    void SetDefaultMeasurandRows();
    void SetDefaultTriggerFlags();
    void UpdateSamplePeriod();
    void ApplyAxisPresetXTime();
    void ApplyAxisPresetXTorque();
    void ApplyAxisPresetXAngle();
    void ApplyAxisPresetXSpeed();
    void ApplyAxisPresetXPower();
    // The record side of a variant switch, after bytes 1..3 are set: 1 to the speed variant, 0 to
    // the angle variant. False for any other argument.
    bool SwapSecondMeasurandRow(int toSpeed);
    void ApplyAngleVariantAxes();
    void ApplySpeedVariantAxes();
    void ApplyAngleVariantTriggerSources();
    void ApplySpeedVariantTriggerSources();

    // --- Code tables: base string ids (callers add the language offset) -------------------
    static int GetMeasureRateTextId(int rate);
    static double GetMeasureRatePeriod(int rate);        // seconds; 1.0 for an unknown rate
    static int GetMeasureRateTimeUnit(int rate);         // TimeUnitTextId: 5190, 5191 or 5192
    static bool IsMeasureRateOffered(int rate);          // offered by the page's rate list
    static double GetTimeUnitFactor(int timeUnitTextId); // to seconds
    static int GetUnitTextId(int unit, int measurandId);
    static int GetAveragingCount(int index);
    static int GetSignTextId(int sign);
    static int GetAxisSourceTextId(int source);
    static int GetTriggerStartSourceTextId(int source);
    static int GetTriggerStopSourceTextId(int source);
    static int GetTriggerDirectionTextId(int direction);

    // --- Unit factors: internal unit times factor gives the display unit -------------------
    // From cN·m; the pointed-to unit index, or the torque row's when null.
    double GetTorqueUnitFactor(const int* unit = nullptr) const;
    double GetAngleUnitFactor() const; // from counts, by the second row's unit
    double GetSpeedUnitFactor() const; // from 1/min, by the second row's unit
    double GetPowerUnitFactor() const; // from W, by the power row's unit

    // --- Number texts ---------------------------------------------------------------------
    static CString StripTrailingZeros(CString text);
    // Base 0, 2000, 3000: every '.' becomes ','; 1000: every ',' becomes '.'; others unchanged.
    static CString LocalizeDecimalSeparator(int languageBase, CString text);
    static CString LocalizeDecimalSeparator(CString text, int languageBase)
    {
        return LocalizeDecimalSeparator(languageBase, std::move(text));
    }
    // base -1 takes m_iDecimalLanguageBase.
    CString FormatMeasurandValue(double value, int measurandId, int base) const;
    CString GetValueFormat(int measurandId, int* decimals) const;
    void SetDecimalSeparatorLanguageBase(int base) { m_iDecimalLanguageBase = base; }

    // --- IO/NIO ---------------------------------------------------------------------------
    bool IsIONIOConditionUnused(int which) const;
    // m_iIONIOConditions from the kept limit texts.
    void UpdateIONIOConditionState();
    IONIOResult PrepareIONIOEvaluation();

    // --- Persistence ----------------------------------------------------------------------
    // The first load: the stored record and its strings when the stored value has exactly the
    // record's size and the stored version is current, else the defaults (strings untouched).
    bool ReadSettingsFromRegistry(const CSettingsStore& store);
    // Fresh check words, then the record and its eight strings.
    void WriteSettingsToRegistry(CSettingsStore& store);
    // The frame's start-up check: true when the check words verify; otherwise the defaults are
    // restored. Leaves m_iRecordRestored at 1 or 2.
    bool CheckRecordAtStartUp();

    std::unique_ptr<MeasureAdjustStruct> m_psMeasureAdjust;
    int m_iRecordRestored = RECORD_NOT_CHECKED;
    int m_iDecimalLanguageBase = 0;
    int m_iIONIOConditions = 0; // bit 0: condition 1 has a limit text, bit 1: condition 2

    // The strings stored beside the record.
    CString m_strMeasureStartAddProg;
    CString m_strMeasureStopAddProg;
    int m_iIndexOfLimitedMeasurand1 = -2; // list index of the condition's measurand; negative: none
    int m_iIndexOfLimitedMeasurand2 = -2;
    CString m_strIOLowerLimitOfMeasurand1;
    CString m_strIOUpperLimitOfMeasurand1;
    CString m_strIOLowerLimitOfMeasurand2;
    CString m_strIOUpperLimitOfMeasurand2;

    // What the last IO/NIO check tested, for the IO/NIO row of the storage.
    IONIOTestedValues m_sIONIOTested;

protected:
    // Hooks for the page: bring the controls in line with the record.
    virtual void RefreshValueEdits() {}
    virtual void RefreshRowControls() {}
    virtual void RefreshDiagramControls() {}
    virtual void RefreshTriggerControls() {}

    IMeasureSettingsHost& m_host;

private:
    bool IsAngleVariant() const { return m_psMeasureAdjust->bAngleOn != 0; }
    int DecimalsOf(int measurandId) const;
};

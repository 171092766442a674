/*
 * Answers the page's questions from public fields and notes its commands in others, so a test sets
 * the first kind, drives the page and reads the second. Some values go both ways: unit text ids,
 * the endless-angle flag and the start-by-time flag return what was last set. Settings go through
 * a real store on the file named to the constructor, and messages through the prompt service held
 * here.
 */
#pragma once
// A frame stand-in for the measurement-settings page: fixed sensor facts, a settings file in a
// temporary folder, a scripted prompt service and a record of what the page asked of the frame.

#include "pages/settings/IMeasureAdjustHost.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFakeAdjustHost : public IMeasureAdjustHost
{
public:
    explicit CFakeAdjustHost(const CString& settingsFile) : m_store(settingsFile) {}

    DWORD GetPulsesPerRevolution() const override { return m_pulses; }
    void SetStartLevel(double level) override { m_startLevel = level; }
    void SetStopLevel(double level) override { m_stopLevel = level; }
    MeasuredValueSnapshot GetMeasuredValueSnapshot() const override { return {}; }
    bool IsStoredVersionCurrent() const override { return true; }
    IPromptService& Prompt() override { return m_prompt; }

    int GetLanguageOffset() override { return m_language; }
    CSettingsStore& SettingsStore() override { return m_store; }
    int64_t NowSeconds() override { return m_now; }
    bool IsStartUpPending() override { return m_startUpPending; }
    bool HandleShortcutKeys(MSG*) override { return false; }
    // The measurand is used as an index without a check, so it has to be 0 to 3.
    int GetUnitStringId(int measurand) override { return m_unitIds[measurand]; }
    void SetUnitStringId(int measurand, int textId) override { m_unitIds[measurand] = textId; }
    // Each call is appended, so a test sees order and repeats, not just the last event.
    void UpdateMeasuredValues(int event) override { m_valueUpdates.push_back(event); }
    void ShowViewsTorqueAngle() override { m_views.push_back("torque+angle"); }
    void ShowViewsTorqueSpeedPower() override { m_views.push_back("torque+speed+power"); }
    // Counts nesting instead of keeping a flag: 0 after an action means that every begin had its
    // end, and a missing end leaves 1.
    void BeginBusyCursor() override { ++m_busy; }
    void EndBusyCursor() override { --m_busy; }
    void SetIONIOLampState(int state) override { m_lampState = state; }
    BYTE GetSensorRevision() override { return m_revision; }
    double GetUpperRangeValue() override { return m_range; }
    CString GetCurrentPortName() override { return m_port; }
    BYTE GetEndlessAngleFlag() override { return m_endless; }
    void SetEndlessAngleFlag(BYTE on) override { m_endless = on; }
    void SwitchSensorToAngle() override { m_switches.push_back("angle"); }
    void SwitchSensorToSpeed() override { m_switches.push_back("speed"); }
    // A set m_phaseOf takes precedence over m_phase. If it returns 2 while m_phase is 0, asking
    // for 0 gives false and asking for 2 gives true.
    bool IsParameterSetPhase(int phase) override { return phase == (m_phaseOf ? m_phaseOf() : m_phase); }
    IParameterSetsHost* ParameterSetsHost() override { return m_paramHost; }
    void SetHighSampleRate(bool high) override { m_highRate = high; }
    void MarkMeasurePageTextsOutdated() override { m_textsOutdated = true; }
    void SetStartBySystemTime(bool on) override { m_startByTime = on; }
    bool IsStartBySystemTime() override { return m_startByTime; }
    void ResetDisplayTare(int measurand) override { m_tareResets.push_back(measurand); }

    CSettingsStore m_store;
    CRecordingPromptService m_prompt;
    DWORD m_pulses = 1024;
    double m_startLevel = 0.0;
    double m_stopLevel = 0.0;
    int m_language = 1000;
    // The clock stands still until a test changes this, so results that depend on time can be
    // repeated.
    int64_t m_now = 1'700'000'000;
    bool m_startUpPending = false;
    int m_unitIds[4] = {5091, 5099, 5101, 5105};
    std::vector<int> m_valueUpdates;
    std::vector<std::string> m_views;
    std::vector<std::string> m_switches;
    int m_busy = 0;
    int m_lampState = 1;
    BYTE m_revision = 2;
    double m_range = -1.0;
    CString m_port;
    BYTE m_endless = 0;
    int m_phase = 0;
    // When set, the phase comes from here (the open parameter-set dialog).
    std::function<int()> m_phaseOf;
    // Borrowed, and null unless a test supplies a host for parameter sets.
    IParameterSetsHost* m_paramHost = nullptr;
    bool m_highRate = false;
    bool m_textsOutdated = false;
    bool m_startByTime = false;
    std::vector<int> m_tareResets;
};

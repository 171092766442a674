#pragma once
// A frame stand-in for the measurement settings: fixed sensor facts, recorded trigger levels and
// a scripted prompt service.

#include "pages/settings/records/IMeasureSettingsHost.h"
#include "platform/CPrompt.h"

class CFakeSettingsHost : public IMeasureSettingsHost
{
public:
    DWORD GetPulsesPerRevolution() const override { return m_pulses; }
    void SetStartLevel(double level) override { m_startLevel = level; }
    void SetStopLevel(double level) override { m_stopLevel = level; }
    MeasuredValueSnapshot GetMeasuredValueSnapshot() const override { return m_values; }
    bool IsStoredVersionCurrent() const override { return m_versionCurrent; }
    IPromptService& Prompt() override { return m_prompt; }

    DWORD m_pulses = 1024;
    double m_startLevel = -99.0;
    double m_stopLevel = -99.0;
    MeasuredValueSnapshot m_values;
    bool m_versionCurrent = true;
    CRecordingPromptService m_prompt;
};

/*
 * Plays the host interface for the adjustment page with plain public fields: a test sets the
 * answers beforehand and reads the recorded calls afterwards. Calls that would write to the sensor
 * are only logged and return the preset writeSucceeds. ReadRawCalib and AbortCalibReading move
 * flow, but nothing here moves it on from the initial reading state or fills in channel readings,
 * so a test has to do both by hand between the page's steps.
 */
#pragma once
// A recording stand-in for the frame, as the adjustment page and its dialogs see it.

#include "pages/sensor/ISensorCalibrationHost.h"
#include "pages/settings/records/LeadingNumber.h"
#include "platform/CDialog.h"
#include "platform/CEdit.h"
#include "protocol/ZMFlow.h"

#include <map>
#include <vector>

class CFakeCalibrationHost : public ISensorCalibrationHost
{
public:
    // With this range a load of 6000 cN·m stands for 20000 * 6000 / 10000 = 12000 counts, the
    // figure behind the gains expected in the adjustment tests.
    CFakeCalibrationHost()
    {
        sensor.uRangeCode = 0x4100; // 10000 cN·m
        sensor.dRangeValue = 10000.0;
        sensor.dRangeValue2 = 10000.0;
        sensor.sFactoryCalib.uWord17 = 20000;
        sensor.sFactoryCalib.uWord19 = 20000;
    }

    int GetLanguageOffset() override { return language; }
    bool IsStartUpPending() override { return false; }
    void BeginBusyCursor() override { busy = true; }
    void EndBusyCursor() override { busy = false; }
    int ShowMessageBox(const CString& text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    void RegisterCalibDialog(UINT message, CWnd* dialog) override
    {
        dialogSlots[message] = dialog;
        ++registrations[message];
    }
    CWnd* GetCalibDialog(UINT message) override
    {
        CWnd* w = dialogSlots[message];
        // A slot whose window was destroyed counts as empty, but the object behind it is still
        // asked, so a registered dialog must outlive its slot or ClearCalibDialogs must come
        // first.
        return w && w->IsCreated() ? w : nullptr;
    }
    void ClearCalibDialogs() override { dialogSlots.clear(); }
    int GetControlState() override { return controlState; }
    CString FormatTorqueWithUnit(const CString&, CString* number, CString* unit, int* unitId) override
    {
        *number = upperText;
        *unit = "N·m";
        *unitId = 5092;
        return upperText + " N·m";
    }
    double ReadNumberFromEdit(CEdit& edit, BYTE&, const CString&) override
    {
        CString t = edit.GetWindowText();
        // Either decimal sign is taken whatever the language, so "12,5" reads as 12.5.
        t.Replace(",", ".");
        return LeadingDouble(t);
    }
    CalibChannelRecord* GetCalibChannels() override { return channels; }
    const SensorInfoRecord& GetSensorInfo() override { return sensor; }
    void ResetCalibChannels() override
    {
        for (auto& c : channels)
            c.Reset();
    }
    void SetCalibChannelsRunning() override { channels[0].bIdle = channels[1].bIdle = 0; }
    void SetCalibChannelsIdle() override { channels[0].bIdle = channels[1].bIdle = 1; }
    int ReadRawCalib(int mode) override
    {
        readings.push_back(mode);
        flow = ZM_READ_RAW_CALIB_INIT;
        return 1;
    }
    bool DeactivateUserCalib() override
    {
        ++deactivations;
        return writeSucceeds;
    }
    bool IsUncertaintyValid(double percent) override { return percent > 0.0 && percent < 5.0; }
    bool SetUncertainty(double percent) override
    {
        uncertainties.push_back(percent);
        return writeSucceeds;
    }
    int GetFlow() override { return flow; }
    bool LastConfigWriteFailed() override { return writeFailed; }
    void AbortCalibReading() override
    {
        ++aborts;
        flow = ZM_STOP_MEASURE;
    }

    bool Idle() const { return channels[0].bIdle && channels[1].bIdle; }

    int language = 0;
    bool busy = false;
    int controlState = 0;
    int flow = ZM_STOP_MEASURE;
    // Result of the write calls themselves; writeFailed is reported apart from it, and a test must
    // set each one separately.
    bool writeSucceeds = true;
    bool writeFailed = false;
    CString upperText = "100,0";
    SensorInfoRecord sensor;
    CalibChannelRecord channels[2];
    std::vector<CString> messages;
    std::map<UINT, CWnd*> dialogSlots;
    std::map<UINT, int> registrations;
    std::vector<int> readings;
    std::vector<double> uncertainties;
    int deactivations = 0;
    int aborts = 0;
};

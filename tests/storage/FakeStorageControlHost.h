/*
 * Lets a test run the storage with no real frame behind it. Plain notifications go through Log
 * into one list, so a test can check their order as well as their number, while messages, progress
 * and the timer period go to fields of their own. A test steers the answers by setting the public
 * members before the storage asks. The documentation and the measurement settings both draw on
 * m_docHost, so a change to its settings reaches both.
 */
#pragma once
// A frame stand-in for the storage control: it records every call the storage makes of the frame,
// the pages and the diagram, holds three curves of points, and answers the save chooser from a
// script.

#include "FakeStorageHost.h"
#include "platform/CPerfCounter.h"
#include "platform/CPrompt.h"
#include "storage/CDocumentationStorage.h"
#include "storage/ICurveSource.h"
#include "storage/IStorageControlHost.h"

#include <string>
#include <vector>

class CPointCurves : public ICurveSource
{
public:
    int GetPointCount(int curve) const override { return static_cast<int>(m_y[curve].size()); }
    // The x value depends on the index alone: point 250 lies at 0.25 on each curve that is long
    // enough. An index outside the curve gives 0.0, but the curve number is not checked and must
    // be 0 to 2.
    double GetX(int curve, int i) const override { return Within(curve, i) ? 0.001 * i : 0.0; }
    double GetY(int curve, int i) const override { return Within(curve, i) ? m_y[curve][i] : 0.0; }

    // points on every curve: torque, speed and power that change from point to point.
    void Fill(int points)
    {
        for (int c = 0; c < 3; ++c)
            m_y[c].resize(points);
        for (int i = 0; i < points; ++i)
        {
            // Torque climbs from -1.5 to 3.49 and starts over at point 500, speed runs from 1000
            // to 3999 and starts over at point 3000, and power repeats after 7 points.
            m_y[0][i] = -1.5 + 0.01 * (i % 500);
            m_y[1][i] = 1000.0 + i % 3000;
            m_y[2][i] = 0.0004 * (i % 7);
        }
    }

    std::vector<double> m_y[3];

private:
    bool Within(int curve, int i) const { return i >= 0 && i < GetPointCount(curve); }
};

class CRecordingStorageControlHost : public IStorageControlHost
{
public:
    bool IsStorageAvailable() override { return m_available; }
    CDocumentationStorage& StorageDocumentation() override { return m_docu; }
    CMeasureAdjustSettings& StorageMeasureSettings() override { return m_docHost.m_settings; }
    void WithStorageCurves(const std::function<void(const ICurveSource&)>& fn) override
    {
        // Counted here but not in WithStoredPoints, which hands out the same curves, so a test can
        // tell the two ways of reading apart.
        ++m_curveLocks;
        fn(m_curves);
    }
    void WithStoredPoints(const std::function<void(const ICurveSource&)>& fn) override { fn(m_curves); }
    int StorageLanguageOffset() override { return m_docHost.m_language; }
    void QueueStorageMessage(const CString& text) override { m_messages.push_back(text.str()); }
    IPromptService& StoragePrompt() override { return m_prompt; }
    const IPerfCounter& StoragePerfCounter() override { return m_perf; }
    ISleeper& StorageSleeper() override { return m_clock; }
    void ShowStorageProgress(double percent, double kbPerSecond) override
    {
        m_progress.push_back({percent, kbPerSecond});
    }
    void RestoreIdleStatus() override { Log("idle"); }
    void BeginBusyCursor() override { ++m_busy; }
    void EndBusyCursor() override { --m_busy; }
    void SaveDiagramTo(const CString& path) override { Log("diagram " + path.str()); }
    void SetReadyAfterMeasurement() override { Log("ready"); }
    void OnMeasureStopped() override { Log("stopped"); }
    bool IsPortRemovedDuringMeasurement() override { return m_portRemoved; }
    void HandlePortRemovedAfterMeasurement() override { Log("disconnected"); }
    bool IsClosePending() override { return m_closePending; }
    void PostCloseAfterStorage() override
    {
        // Logged before the callback runs, so m_onClose already finds the close among the calls.
        Log("close");
        if (m_onClose)
            m_onClose();
    }
    void ResetSampleCounters() override { Log("counters"); }
    void SetRecoveryTimer(UINT periodMs) override { m_recoveryTimer = periodMs; }
    // Posted slices wait for the test to run them, as for the frame's queue; without, the write
    // goes on at once.
    bool PostStorageSlice() override
    {
        // A refused slice returns false and leaves the count alone.
        m_slicePosted += m_postSlices ? 1 : 0;
        return m_postSlices;
    }
    void OnMeasurementEndStored() override { Log("end stored"); }
    void OnSaveCommandsChanged() override { Log("saves changed"); }

    void Log(const std::string& what) { m_calls.push_back(what); }
    // Compares whole entries, so a saved diagram is found under "diagram " plus its full path.
    int Count(const std::string& what) const
    {
        int n = 0;
        for (const std::string& c : m_calls)
            n += c == what ? 1 : 0;
        return n;
    }

    CFakeStorageHost m_docHost;
    // Must stay behind m_docHost: members are built in the order of declaration, and this one
    // takes the host in its constructor.
    CDocumentationStorage m_docu{m_docHost};
    CPointCurves m_curves;
    CRecordingPromptService m_prompt;
    CSystemPerfCounter m_perf;
    CVirtualClock m_clock;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_calls;
    std::vector<std::pair<double, double>> m_progress;
    std::function<void()> m_onClose;
    int m_curveLocks = 0;
    // Back at 0 once each BeginBusyCursor has had its EndBusyCursor.
    int m_busy = 0;
    int m_slicePosted = 0;
    bool m_postSlices = false;
    bool m_portRemoved = false;
    bool m_closePending = false;
    UINT m_recoveryTimer = 0; // its period; 0 while stopped
    bool m_available = true;
};

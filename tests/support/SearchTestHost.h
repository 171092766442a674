#pragma once
// A host that runs the search's timers as the frame and the measurement page will: each timer
// is one-shot and its handler runs the search step the timer stands for. It also keeps the
// diagnostic page's port combobox and the connection page's list, so the driver's table build
// and list marking work on them.

#include "ComPortTestSupport.h"

#include "ports/IPortComboBox.h"

#include <array>

class CSearchHost : public CRecordingHost
{
public:
    explicit CSearchHost(CMessageQueue& queue) : m_timers(queue, *this) {}
    void Attach(CComPort* port) { m_port = port; }

    // Frame timers by their id; the measurement page's at 1000 + id.
    void SetFrameTimer(UINT id, UINT ms) override
    {
        CRecordingHost::SetFrameTimer(id, ms);
        m_timers.SetTimer(id, ms);
    }
    void KillFrameTimer(UINT id) override
    {
        CRecordingHost::KillFrameTimer(id);
        m_timers.KillTimer(id);
    }
    void SetMeasurePageTimer(UINT id, UINT ms) override
    {
        CRecordingHost::SetMeasurePageTimer(id, ms);
        if (id == 1 || id == 5)
            m_timers.SetTimer(1000 + id, ms);
    }
    void KillMeasurePageTimer(UINT id) override
    {
        CRecordingHost::KillMeasurePageTimer(id);
        m_timers.KillTimer(1000 + id);
    }

    IPortComboBox* GetDiagnosticPortCombo() override { return &combo; }
    int GetConnectionFilterMode() override { return filterMode; }
    bool IsOnlyUsbSearch() override { return onlyUsb; }
    void FillConnectionPortList(int) override;
    void DeleteAllConnectionRows() override { rows.clear(); }
    void AddConnectionPortRow(int row, int, DWORD, const CString& text) override
    {
        if (static_cast<int>(rows.size()) <= row)
            rows.resize(static_cast<size_t>(row) + 1);
        rows[static_cast<size_t>(row)][0] = text;
    }
    int GetConnectionListRowCount() override { return static_cast<int>(rows.size()); }
    CString GetConnectionListText(int row, int column) override
    {
        return row < static_cast<int>(rows.size())
                   ? rows[static_cast<size_t>(row)][static_cast<size_t>(column)]
                   : CString();
    }
    void SetConnectionListText(int row, int column, const CString& text) override
    {
        if (row < static_cast<int>(rows.size()))
            rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
    }
    void ShowStartupSummary(const CString& text) override { summaries.push_back(text.str()); }
    void StartupProgressBegin(int ports) override { Count("StartupProgressBegin", ports); }
    void HideStartupDialog() override { Count("HideStartupDialog"); }

    CPortComboModel combo;
    std::vector<std::array<CString, 6>> rows;
    std::vector<std::string> summaries;
    int filterMode = 0;
    bool onlyUsb = false;
    int streamWatchFired = 0;

private:
    class CTimers : public CMsgTarget
    {
    public:
        CTimers(CMessageQueue& queue, CSearchHost& host) : CMsgTarget(queue), m_host(host) {}
        void OnTimer(UINT_PTR id) override
        {
            KillTimer(id);
            m_host.OnTimer(static_cast<UINT>(id));
        }

    private:
        CSearchHost& m_host;
    };

    void OnTimer(UINT id);

    CTimers m_timers;
    CComPort* m_port = nullptr;
};

#pragma once
// The page "Sensor Information": what the protocol knows of the connected sensor, formatted into
// sixteen value statics under their captions; "n.a." everywhere while no sensor is connected.

#include "ISensorInformationHost.h"
#include "ISensorPages.h"
#include "ISensorReportHost.h"

#include "platform/CDialog.h"

#include <array>
#include <functional>

constexpr int SENSOR_VALUE_COUNT = 16;

// The value statics in the order they are formatted.
extern const std::array<UINT, SENSOR_VALUE_COUNT> kSensorValueIds;

// What the value texts are made of; the torque formatter turns a number text in cN·m into the
// display's text with its unit.
struct SensorValueInput
{
    const SensorInfoRecord* record = nullptr;
    double uncertainty = 0.0;
    bool uncertaintyValid = false;
    bool userEqualsFactory = false;
    int languageOffset = 0;
    std::function<CString(const CString& valueCNm)> formatTorque;
};

class CDlgSensorInformation : public CDialog, public ISensorInformationPage
{
public:
    // The sensor report's timer and its poll while the user data is read.
    static constexpr UINT TIMER_SENSOR_REPORT = 1;
    static constexpr UINT SENSOR_REPORT_POLL_MS = 345;
    // How long the report waits for the protocol to finish what it does before it reads.
    static constexpr int SENSOR_REPORT_MAX_WAIT_POLLS = 175;

    // Without a host the page takes the application's main window at its first initialisation;
    // without a report host it looks for one in the host.
    explicit CDlgSensorInformation(ISensorInformationHost* host = nullptr,
                                   ISensorReportHost* report = nullptr);

    // The sixteen texts in the order of kSensorValueIds.
    static std::array<CString, SENSOR_VALUE_COUNT> FormatSensorValues(const SensorValueInput& in);

    BOOL FillInformation() override;
    void FormatSensorValues(int languageOffset);
    void ClearValueTexts() override;
    void LayoutControls();

    // The sensor report: 1 reads the user data for it, 0 writes it once the read is done.
    void WriteSensorReport(bool startRead) override;
    // The whole report text.
    void BuildSensorReport(CString& text);

    BOOL OnInitDialog() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;

    ISensorInformationHost* m_pMainFrame = nullptr;
    ISensorReportHost* m_pReportHost = nullptr;
    BYTE m_bFirstInit = 1;
    BYTE m_bLanguageChanged = 0;

private:
    ISensorReportHost* ReportHost();
    void WriteSensorReportFile();
    // Creates the report's folder (one level); 0 when it exists afterwards, 3 when its parent is
    // missing, 5 when access is denied, -1 for any other failure.
    static int CreateReportDirectory(const CString& directory);

    // The report waits for a quiet protocol before its read starts.
    bool m_bReportStartPending = false;
    int m_iReportWaitPolls = 0;
    int64_t m_tReportTime = 0;
};

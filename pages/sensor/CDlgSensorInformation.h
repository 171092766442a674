#pragma once
// The page "Sensor Information": what the protocol knows of the connected sensor, formatted into
// sixteen value statics under their captions; "n.a." everywhere while no sensor is connected.

#include "ISensorInformationHost.h"
#include "ISensorPages.h"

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
    // Without a host the page takes the application's main window at its first initialisation.
    explicit CDlgSensorInformation(ISensorInformationHost* host = nullptr);

    // The sixteen texts in the order of kSensorValueIds.
    static std::array<CString, SENSOR_VALUE_COUNT> FormatSensorValues(const SensorValueInput& in);

    BOOL FillInformation() override;
    void FormatSensorValues(int languageOffset);
    void ClearValueTexts() override;
    void LayoutControls();

    BOOL OnInitDialog() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnPaint() override;

    ISensorInformationHost* m_pMainFrame = nullptr;
    BYTE m_bFirstInit = 1;
    BYTE m_bLanguageChanged = 0;
};

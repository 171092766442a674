#pragma once
// The diagram view in the diagram bar: it owns the live-diagram window and decides everything the
// diagram shows. Which measured variable runs along x and which go on curves 0 to 2 come from the
// measurement settings' axes; the frame hands in every sample, the view decimates, rounds and
// plots it, refreshes the chart on its own timer, and writes the diagram as a bitmap for the
// automatic storage, the save-as command and the printout.
//
// Channel codes (x axis and curves): -1 off, 0 none, 1 time, 2 torque, 3 angle, 4 speed, 5 power.

#include "IDiagramViewHost.h"

#include "display/CGraphicDisplayWnd.h"
#include "platform/CView.h"

class CAFormDiagram : public CFormView
{
public:
    static constexpr UINT IDD = 184;
    static constexpr UINT IDC_DIAGRAM = 500;
    // Timers: the refresh, save as, print.
    static constexpr UINT_PTR TIMER_REFRESH = 6;
    static constexpr UINT_PTR TIMER_SAVE_AS = 11;
    static constexpr UINT_PTR TIMER_PRINT = 12;
    // Posted by the thread that wrote the picture of the automatic storage or of save as.
    static constexpr UINT WM_DIAGRAM_PICTURE_WRITTEN = WM_USER + 150;
    // The refresh while a trigger waits, the shortest refresh and the one of fast rates.
    static constexpr UINT TRIGGER_WAIT_REFRESH_MS = 50;
    static constexpr UINT MIN_REFRESH_MS = 450;
    static constexpr UINT FAST_RATE_REFRESH_MS = 5000;

    CAFormDiagram();
    ~CAFormDiagram() override;

    // ---- measurement ----
    void PrepareForMeasurement(BOOL clearCurves);
    // Adds one sample (kind 5031 torque and angle, 5032 torque, speed and power, 0 the final
    // values) and writes its time in seconds to *timeOut.
    void AddMeasuredSample(double value1, double value2, double value3, double* timeOut, int kind);
    void RefreshDiagram(BOOL finalCall);
    void AutoStoreDiagram();
    // A picture is being painted and written apart from the window.
    bool IsPictureBeingWritten() const { return m_bPicturePending; }
    // Waits for the picture being written and runs what follows it (the end of the storage, the
    // end of save as); nothing without one.
    void FinishPicture();
    void SetPointLimit(BOOL on, int limit);
    int GetPointCount() const { return m_iPointCount; }
    void ResetPointCount() { m_iPointCount = 0; }
    bool IsPointLimitReached() const { return m_bPointLimitOn && m_iPointCount >= m_iPointLimit; }

    // ---- texts ----
    void SetChartTexts();
    // After a change of units: the empty diagram takes them at once; one that holds a measurement
    // keeps the units it was measured in.
    void RelabelIfEmpty()
    {
        if (!m_bChannelsFromMeasurement)
            SetChartTexts();
    }
    void ConfigureAxesAndCurves(int languageOffset);
    CString BuildAxisLabel(int channel, int languageOffset, BOOL unitOnNewLine);
    CString GetNumberFormat(int channel, int* decimalsOut);
    void BuildChartPageTexts();
    void BuildAxisPageTexts();
    void BuildCurvePageTexts();

    void RoundSampleToDecimals(double* value1, double* value2, double* value3, int kind);
    static bool CreateStorageDirectory(const CString& path);
    // The refresh period of a sampling period in seconds.
    static UINT RefreshPeriodOf(double samplePeriod);
    void ResizeToBar(HWND bar, int left, int top, int right, int bottom);
    void ResizeToBar(HWND bar, const CRect& client)
    {
        ResizeToBar(bar, client.left, client.top, client.right, client.bottom);
    }

    // ---- framework ----
    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnSize(UINT type, int cx, int cy) override;

    // ---- fields ----
    IDiagramViewHost* m_pMainFrame = nullptr;
    BOOL m_bFirstUpdate = TRUE;
    CGraphicDisplayWnd m_wndGraphicDisplay;
    // The frame and the storage read the points back through it.
    CGraphicDisplayWnd* m_pGraphicDisplay = nullptr;
    int m_iChannel[4] = {1, 2, -1, -1};
    bool m_bChannelOn[4] = {};
    int m_iDecimals[4] = {};
    double m_dXMin = 0.0;
    double m_dXMax = 0.0;
    double m_dCurrentX = 0.0;
    double m_dCurrentY[3] = {};
    double m_dInterval = 1.0;
    double m_dEffectiveInterval = 1.0;
    UINT m_uRefreshPeriod = MIN_REFRESH_MS;
    int m_iPointCount = 0;
    bool m_bPointLimitOn = false;
    int m_iPointLimit = 0;
    // The last sample's three values after rounding; the frame shows them at the end.
    double m_dLastValue[3] = {};
    // Per measured variable (0 torque, 1 angle, 2 speed, 3 power) the value of the last stored
    // point that carries it, as its file row holds it: with a rate reduction the average of its
    // values, not the last of them.
    double m_dLastRow[4] = {};
    bool m_bLastRowKnown[4] = {};
    // A measurement feeds the diagram; the measurement page reads it.
    bool m_bGraphMeasureStart = false;
    bool m_bWarmUpDone = false;
    int m_iWarmUpCount = 2;

private:
    IDiagramViewHost* FrameHost() const;
    // A stored point's value of a channel becomes its variable's last row.
    void NoteLastRow(int channel, double value);
    int LanguageOffset() const;
    // The channels and their shown flags from the measurement settings' axes.
    void TakeChannelsFromSettings();
    // The value of a sample that a channel takes; 0.0 for channels without one.
    static double ValueOfChannel(int channel, double value1, double value2, double value3);
    // Writes the diagram to file; false after telling the user.
    bool WriteBitmap(const CString& file);
    // What failed and, when known (an errno value), why.
    CString PictureFailure(const CString& file, int error) const;
    enum class PictureUse
    {
        AutoStore,
        SaveAs,
    };
    // Lays the bar out at its output size just long enough to copy the chart, and has the copy
    // painted and written on a thread of its own; FinishPicture follows on the GUI thread.
    void BeginPicture(const CString& file, PictureUse use);
    // Status, values and focus of a page that is ready again, unless the sensor went away; the
    // wait cursor ends in any case.
    void ReturnToReady();
    // What follows a finished diagram storage: the pending close, else the page's end handling.
    void ContinueAfterStorage();
    // The point store's memory budget for the measurement that starts.
    void TakeMemoryBudget();

    // No measurement has set the channels yet.
    bool m_bChannelsFromMeasurement = false;
    // The running time of a measurement whose x axis is not the time.
    double m_dOwnTime = 0.0;
    // The point store ran full during this measurement; Stop has been pressed.
    bool m_bStoreFull = false;
    // Timer 10 is armed and has not yet written.
    bool m_bAutoStorePending = false;
    // The automatic storage's diagram file name, without extension.
    CString m_strStoreName;
    bool m_bPicturePending = false;
    // Tells a picture's note from that of one finished before it (a second save ends the first).
    WPARAM m_uPictureSerial = 0;
    PictureUse m_ePictureUse = PictureUse::AutoStore;
    CString m_strPictureFile;
};

#pragma once
// What the view and the main frame ask of the sensor pages. Each page implements its own.

#include "platform/CString.h"
#include "platform/WinTypes.h"

// The background page with the logo.
class IBackgroundPage
{
public:
    virtual ~IBackgroundPage() = default;
    // Where the logo goes and at what scale.
    virtual void PlaceImage(int x, int y, double scale) = 0;
};

class ISensorConnectionPage
{
public:
    virtual ~ISensorConnectionPage() = default;
    // The controls placed again for the page's size.
    virtual void LayoutControls() = 0;
    // The texts and layout in the current language; FALSE when a text was missing.
    virtual BOOL SetTexts() = 0;

    // The baud-rate change of the connected sensor: the sensor's code for a rate text of the
    // port list, the rate of a code, the row the change was asked for, and the page's wait.
    virtual int BaudrateLutCode(const CString& /*text*/) { return -1; }
    virtual int BaudrateLutValue(int /*code*/) { return -1; }
    virtual int GetBaudrateWaitRow() { return -1; }
    virtual CString GetPortListText(int /*row*/, int /*column*/) { return CString(); }
    virtual void ClearWaitBaudrate() {}
    virtual void ConnectPort(int /*mode*/, int /*reconnect*/) {}
    // A device came or went: the filter "only ports that had a sensor" is switched off.
    virtual void ResetPreviousPortsFilter() {}
};

// The start-up search dialog.
class IStartUpDialog
{
public:
    virtual ~IStartUpDialog() = default;
    // The progress shown per row of the port list (1) or not (0).
    virtual void SetRowProgress(int on) = 0;
};

class ISensorInformationPage
{
public:
    virtual ~ISensorInformationPage() = default;
    // The texts, and the information of the connected sensor.
    virtual BOOL FillInformation() = 0;
    // "n.a." for every value: the sensor is gone.
    virtual void ClearValueTexts() = 0;
    // The sensor report: start reading the user data for it (true), or write it once the read
    // is done (false).
    virtual void WriteSensorReport(bool /*startRead*/) {}
};

// The adjustment page, as the frame reaches it for the protocol's call-backs.
class ISensorCalibrationPage
{
public:
    virtual ~ISensorCalibrationPage() = default;
    virtual BOOL SetTexts() = 0;
    // kind 0: one raw sample taken; kind 1: the new calibration acknowledged.
    virtual BOOL ProgressTick(int kind) = 0;
    // The new calibration into the protocol's channel records; errorBits gets the failed checks.
    virtual BOOL ComputeAdjustment(int* errorBits) = 0;
    virtual void EnableAdjustButtons(BYTE enable) = 0;
    virtual void SetUserCalibActive(BYTE active) = 0;
    virtual bool IsUserAdjustmentMode() const = 0;
    virtual bool IsUncertaintyMode() const = 0;
    // Both readings with the sensor unloaded are in.
    virtual void CloseZeroReadingDialog() = 0;
    // The end reading's wait is over (written and re-initialised, or nothing to write).
    virtual void EndWaitAndCloseEndReading() = 0;
    // The sensor was reported lost.
    virtual void OnSensorLost() = 0;
};

class IDiagnosticPage
{
public:
    virtual ~IDiagnosticPage() = default;
    virtual BOOL SetTexts() = 0;
};

class IUserDataPage
{
public:
    virtual ~IUserDataPage() = default;
    virtual BOOL SetTexts() = 0;
    // Edits that Save has not written to the sensor yet.
    virtual bool HasUnsavedChanges() const { return false; }

    // The protocol's hand-overs: the receive chain while a block is read, the sensor's reply to
    // a write.
    virtual void OnBlockReceived(const CString& /*chain*/) {}
    virtual void OnWriteReply(const CString& /*reply*/) {}

    // For the sensor report: the editor's controls, a read of all eight blocks (false when the
    // protocol is busy and none started), whether a read runs, whether the last read completed,
    // and a block of that read as numbers, each followed by the separator.
    virtual void CreateEditor() {}
    virtual bool StartReportRead() { return false; }
    virtual bool IsReading() const { return false; }
    virtual bool HasCompleteRead() const { return false; }
    virtual void FormatBlockLine(CString* /*out*/, int /*row*/, const CString& /*separator*/) const {}
};

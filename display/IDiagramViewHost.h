#pragma once
// What the diagram view needs of the main frame, and through it of the storage settings page and
// the measurement page. The frame implements it; the view finds it as the application's main
// window.

#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <cstdint>

class CMeasureAdjustSettings;
class CDocumentationSettings;

// Posted by the diagram view at its first initial update, with the view in wParam and
// REGISTER_VIEW_MARK in lParam.
constexpr UINT WM_REGISTER_DIAGRAM = 1210;

class IDiagramViewHost
{
public:
    virtual ~IDiagramViewHost() = default;

    // ---- the frame's state ----
    virtual int GetLanguageOffset() = 0;
    // A trigger is armed and its start event has not come.
    virtual bool IsTriggerWaiting() = 0;
    // The navigation tree shows the diagram bar as shown.
    virtual bool IsDiagramShown() = 0;
    // The measurement's first sample has been taken into the measured-value list.
    virtual bool IsSampleListMarked() = 0;
    // The sensor went away during the measurement.
    virtual bool IsSensorLost() = 0;
    // The user closed the program during the measurement or its storage.
    virtual bool IsClosePending() = 0;
    // The frame's start-up has not yet completed.
    virtual bool IsStartPending() = 0;
    // The bytes the diagram's points may take at most by the user's setting; 0 for no limit
    // beyond the machine's memory.
    virtual std::uint64_t DiagramMemoryLimit() = 0;
    virtual CString GetSaveAsBitmapPath() = 0;
    virtual CString GetPrintBitmapPath() = 0;
    // The window of the bar that hosts the diagram view.
    virtual HWND GetDiagramBarHandle() = 0;

    // ---- the frame's services ----
    // Diagram decimation: slot 0 the x channel, 1 to 3 curves 0 to 2; true when out holds a value
    // to draw.
    virtual bool AverageDiagramValue(int slot, double value, double* out) = 0;
    virtual void UpdateMeasuredValues(int event) = 0;
    virtual void SetStatusText(UINT id) = 0;
    virtual void EndBusyCursor() = 0;
    // sizeChoice null: the storage settings' diagram size.
    virtual CRect* PrepareDiagramBarForOutput(CRect* out, int* sizeChoice) = 0;
    virtual void RestoreDiagramBarAfterOutput() = 0;
    virtual void PrintDiagramPage() = 0;
    // Marks the close as ready and posts WM_CLOSE to the frame.
    virtual void PostCloseAfterStorage() = 0;
    // A message box (OK only), shown after the current message has been handled.
    virtual void ShowDiagramMessage(const CString& text) = 0;

    // ---- the pages ----
    // Null while the page has not registered.
    virtual CMeasureAdjustSettings* DiagramMeasureSettings() = 0;
    virtual CDocumentationSettings* DiagramDocumentation() = 0;
    // Has the storage settings page build the diagram file name of this storage; the name without
    // extension.
    virtual CString BuildDiagramFileName() = 0;
    // The measurement page: the keyboard focus to Start, Stop pressed, its end handling.
    virtual void FocusMeasureStart() = 0;
    virtual void PressMeasureStop() = 0;
    virtual void OnMeasureStopped() = 0;
};

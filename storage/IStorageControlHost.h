#pragma once
// What the storage of a measurement needs of the frame, the pages and the diagram. The main frame
// implements it; tests use a recording host.

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <functional>

class CDocumentationStorage;
class CMeasureAdjustSettings;
class ICurveSource;
class IPerfCounter;
class IPromptService;
class ISleeper;

class IStorageControlHost
{
public:
    virtual ~IStorageControlHost() = default;

    // The documentation and measurement-settings pages exist; until then the storage is off and
    // the two below are not called.
    virtual bool IsStorageAvailable() = 0;
    // The documentation page's storage side and the measurement settings.
    virtual CDocumentationStorage& StorageDocumentation() = 0;
    virtual CMeasureAdjustSettings& StorageMeasureSettings() = 0;
    // Runs fn with the diagram's curves under its point-buffer lock.
    virtual void WithStorageCurves(const std::function<void(const ICurveSource&)>& fn) = 0;
    // Runs fn with every point the diagram's store holds, also those its chart takes only at the
    // next refresh, seconds apart at a fast rate: the recovery file follows the measurement.
    virtual void WithStoredPoints(const std::function<void(const ICurveSource&)>& fn) = 0;
    virtual int StorageLanguageOffset() = 0;

    // Queues a message box; it is shown after the current message.
    virtual void QueueStorageMessage(const CString& text) = 0;
    virtual IPromptService& StoragePrompt() = 0;
    virtual const IPerfCounter& StoragePerfCounter() = 0;
    virtual ISleeper& StorageSleeper() = 0;

    // Status text 5291 with the end write's percentage and rate (KB/s), repainted at once; 0: the
    // idle text again.
    virtual void ShowStorageProgress(double percent, double kbPerSecond) = 0;
    virtual void RestoreIdleStatus() = 0;
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;

    // Lays the diagram bar out for output and has the diagram view write the BMP to path.
    virtual void SaveDiagramTo(const CString& path) = 0;
    // The measurement page: ready after the storage (it starts the automatic diagram storage),
    // and its end handling of a measurement.
    virtual void SetReadyAfterMeasurement() = 0;
    virtual void OnMeasureStopped() = 0;
    // The port went while the measurement ran: the page shows the disconnected state and the
    // port tables are built again.
    virtual bool IsPortRemovedDuringMeasurement() = 0;
    virtual void HandlePortRemovedAfterMeasurement() = 0;
    // A close of the window waits for the storage.
    virtual bool IsClosePending() = 0;
    // Marks the frame's close as ready and posts WM_CLOSE.
    virtual void PostCloseAfterStorage() = 0;
    // The sample counter and the diagram's counters start again at each open.
    virtual void ResetSampleCounters() = 0;
    // The recovery file's own timer, at periodMs; 0 stops it.
    virtual void SetRecoveryTimer(UINT periodMs) = 0;
    // Has OnStorageSlice called from the message loop's next turn; false when there is no loop
    // to post into, and the write goes on at once.
    virtual bool PostStorageSlice() = 0;
    // The measurement's end is over: its rows are written and the files closed.
    virtual void OnMeasurementEndStored() = 0;
    // Whether a finished measurement can be saved by hand (Save Measvalue, Save Diagram) may
    // have changed: everything that offers the two shows it.
    virtual void OnSaveCommandsChanged() = 0;
};

// What the storage asks of the measurement page at the end of a measurement; the page implements
// it.
class IMeasurementStoragePage
{
public:
    virtual ~IMeasurementStoragePage() = default;
    // Returns at once while the pacing thread runs; otherwise readies the page and starts the
    // automatic diagram storage.
    virtual void SetReadyAfterMeasurement() = 0;
    // The page's end handling of a measurement.
    virtual void OnMeasureStopped() = 0;
    // Judges a stopped measurement against its IO/NIO limits, once: its rows are all in and
    // its IO/NIO row is yet to be written.
    virtual void JudgeMeasurement() = 0;
    // The disconnected state, after the port went during the measurement.
    virtual void ResetToDisconnected() = 0;
};

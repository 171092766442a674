#pragma once
// The storage of a measurement: at each start the measured-value and IO/NIO files the
// documentation settings ask for are opened and given their header blocks; at the end all value
// rows are read back from the diagram and written, the IO/NIO row and the end lines follow, both
// files are closed and the diagram may be stored. The end write goes a slice per turn of the
// message loop, so the window stays live however long the run was; the end is over only after the
// last slice. The two save commands store the last measurement by hand. The main frame derives from this
// class; everything else comes through IStorageControlHost. GUI thread only, but for the pacing thread's two
// flags.
//
// A recovery file beside the automatic measured-value file keeps the rows of a run that a crash or
// a kill ends before the end write: from the first sample a timer appends the points not yet in it.
// It goes once the target file is closed complete.

#include "CStorageFile.h"
#include "CThreadedConvertFile.h"
#include "IStorageControlHost.h"
#include "StorageFormatRecord.h"

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>

// 0 none, 1 measured values, 2 IO/NIO, 3 both.
int StorageKindsInUse(const CDocumentationStorage& docu);

class CStorageControl
{
public:
    static constexpr UINT ID_FILE_SAVE_MEASURED_VALUES = 10002;
    static constexpr UINT ID_FILE_SAVE_DIAGRAM = 10003;
    // The recovery file's timer, apart from the frame's own ids.
    static constexpr UINT RECOVERY_TIMER_ID = 60;
    static constexpr UINT RECOVERY_TIMER_MS = 1000;
    // A turn of the recovery timer writes at most this many rows, so as not to hold the window,
    // and comes back soon while rows are waiting.
    static constexpr int RECOVERY_ROWS_PER_TURN = 4000;
    static constexpr UINT RECOVERY_CATCH_UP_MS = 20;
    // The end write composes and writes this much at a time.
    static constexpr size_t SLICE_BYTES = 1u << 20;

    explicit CStorageControl(IStorageControlHost& host);
    virtual ~CStorageControl();
    CStorageControl(const CStorageControl&) = delete;
    CStorageControl& operator=(const CStorageControl&) = delete;

    // The pacing thread, posting its events through poster (the frame's OnCreate).
    void
    CreateConvertFile(CThreadedConvertFile::Poster poster, CThreadedConvertFile::ErrorReporter reportError,
                      unsigned busyPeriodMs = CThreadedConvertFile::THREAD_CONVERT_FILE_HOW_MUCH_CALL_IN_MS,
                      unsigned idlePeriodMs = CThreadedConvertFile::IDLE_PERIOD_MS);
    // Stops and deletes it (the frame's close).
    void DeleteConvertFile();

    // ---- commands ----
    void OnFileSaveMeasuredValues();
    void OnFileSaveDiagram();
    void SaveMeasuredValuesAs();
    void SaveDiagramAs();

    // ---- opening and closing ----
    // mode 0: automatic storage at a start or an arming; mode 1: the manual save into
    // m_strMeasuredValuesPath. With names wanted (a trigger's arming, which only tries the files
    // out), ownIndexKinds gets bit 0 for an own-index measured-value storage and bit 1 for IO/NIO,
    // and the two names those files have; the files keep no header then. An open that fails
    // leaves the last measurement as it was, to be saved by hand.
    bool OpenMeasuredValueFiles(int mode, bool wantNames = false, int* ownIndexKinds = nullptr,
                                CString* mwName = nullptr, CString* ioName = nullptr);
    // A try-out opens the file (creating it when missing) and learns that it takes the header, but
    // leaves nothing in it.
    bool OpenStorageFile(CStorageFile& file, bool& open, const CString& name, const CString& extension,
                         int kind, bool tryOut = false);
    CString FormatFileInUseMessage(const CString& fileName) const;
    // A storage file could not be created or written: its name and the system's reason.
    CString CannotWriteMessage(const CString& path, int error) const;
    // False when a write or the close failed (a save by hand has then reported it).
    bool CloseStorageFile(CStorageFile& file, bool& open, bool shortEnd);

    // ---- samples and rows ----
    // The first sample of a measurement: starts the pacing thread, captures the format.
    void CONVERTTOCSV_FirstCall(double value1, double value2, double value3, int kind);
    bool AllocSampleNode(double value1, double value2, double value3);
    void FreeSampleList(bool& flag);
    // The storage's part of a measurement's end: keeps the data for a save or frees it, then
    // writes the rows. With no automatic storage in use the page's end handling follows here.
    void OnMeasurementEnd(bool triggerWaiting);
    void ConvertSamplesToCsv();
    // The end write's next slice, posted by the host between turns of the message loop.
    void OnStorageSlice();
    // The end write still has rows to write: the measurement has not ended yet.
    bool IsWritingRows() const { return m_pRowWrite != nullptr; }
    // The end could not store every row in a file: some are only in the diagram, for Save
    // Measvalue.
    bool HasRowsOnlyInMemory() const { return m_bRowsOnlyInMemory && m_bDataAvailable; }
    void WriteCsvRowsMeasurandX() { WriteCsvRows(); }
    void WriteCsvRowsTimeX() { WriteCsvRows(); }
    bool WriteIoNioResults(CStorageFile& file);
    // The largest value of an axis source (2 torque, 3 angle, 4 speed, 5 power) in the rows the
    // end writes of the measurement, as written; false when none of them holds the source.
    bool StoredRowsMaximum(int axisSource, double& max) const;

    // ---- pacing thread events ----
    LRESULT OnConvertFileEvent(WPARAM event, LPARAM data);
    void OnConvertFileCount();

    // ---- recovery file ----
    void OnRecoveryTimer();
    // Appends up to most waiting rows to the recovery file; true when rows are still waiting.
    bool WriteRecoveryRows(int most);
    // After a write the disk took only part of (the file has cut a half-written row): counts the
    // whole rows it kept.
    void KeepWholeRecoveryRows(const CString& text, int rowsBefore, int64_t sizeBefore);
    CString RecoveryPathOf(const CString& indexedName) const { return indexedName + ".csv.partial"; }

    // ---- state ----
    CStorageFile m_fileMeasuredValues;
    CStorageFile m_fileIoNio;
    bool m_bMeasuredValuesOpen = false;
    bool m_bIoNioOpen = false;
    CString m_strMeasuredValuesPath;
    CString m_strDiagramPath;
    int m_iRowCounter = 0;
    bool m_bStorageDone = true;
    bool m_bStoredByUser = false;
    bool m_bDropLastRow = false;
    std::atomic<bool> m_bConverting{true};
    bool m_bDataAvailable = false;
    std::unique_ptr<CThreadedConvertFile> m_pConvertFile;

    StorageFormatRecord m_format;
    struct SampleNode
    {
        double dValue[3] = {};
        SampleNode* pNext = nullptr;
    };
    SampleNode* m_pSampleHead = nullptr;
    SampleNode* m_pSampleTail = nullptr;

    // The end write's progress, as status text 5291 shows it.
    double m_dStoragePercent = 0.0;
    double m_dStorageSpeed = 0.0;

protected:
    IStorageControlHost& StorageHost() { return m_storageHost; }

private:
    struct CRowWrite;

    void WriteCsvRows();
    // One slice of the rows; false once every row is written or a write failed.
    bool WriteRowSlice();
    // After the files' close: the rest of the storage's end.
    void EndRowWrite();
    // Completes and closes both files; false after a save by hand, which ends there.
    bool CloseStorageFiles();
    // The rest of the measurement's end, once its rows are written.
    void FinishMeasurementEnd();
    void FinishMeasurementEndSteps();
    // Steps 3 to 5 of the finish: stop the thread, the page is ready, a pending close goes on.
    void FinishStorageTail();
    // A write or close of a storage file failed: one message naming the file and the reason, the
    // recovery file when it holds every row, and Save Measvalue, which still has them all.
    void ReportWriteFailure(const CString& fileName, int error, const CString& keptRecovery);
    // Closes the measured-value file of a refused open; deleted when this open created it.
    void CloseRefusedMeasuredValueFile();
    // Tells once of the recovery files that runs which did not end left in folder.
    void OfferRecoveryFiles(const CString& folder);
    void StartRecovery();
    // Stops the recovery file: deleted when the target is complete, else kept with the rows it
    // holds; returns its path when kept.
    CString EndRecovery(bool targetComplete);

    IStorageControlHost& m_storageHost;
    // The header block this open wrote into the measured-value file, for the recovery file.
    CString m_strOpenHeader;
    // The measured-value file was created by this open (it was empty before its header).
    bool m_bMeasuredValuesCreated = false;
    // The recovery files already told of.
    std::set<std::string> m_toldRecoveryFiles;
    // The pacing thread ran in this measurement: its end event brings the page's end handling.
    bool m_bThreadRan = false;
    // A write of the current storage failed; its message was shown.
    bool m_bWriteFailed = false;
    // The manual save's temporary file, renamed over the chosen one when complete.
    CString m_strManualTempPath;
    CStorageFile m_fileRecovery;
    CString m_strRecoveryPath;
    int m_iRecoveryRows = 0;
    bool m_bRecoveryCatchingUp = false;
    bool m_bRecoveryFailed = false;
    bool m_bRowsOnlyInMemory = false;
    // The end write under way, and whether the measurement's end waits for it.
    std::unique_ptr<CRowWrite> m_pRowWrite;
    bool m_bEndWaitsForRows = false;
    bool m_bReadyStepWaited = false; // the page's ready step at this end found samples converting
};

#include "CStorageControl.h"

#include "CCsvRowComposer.h"
#include "CDocumentationStorage.h"
#include "ICurveSource.h"

#include "app/CStopWatch.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/FileNamePrefix.h"
#include "platform/CPrompt.h"
#include "platform/CStringTable.h"
#include "platform/CodePage1252.h"
#include "platform/SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace
{
constexpr int DM_AUTO_INDEXED = 1;
constexpr int DM_CONST_FILE_NAME = 2;

bool DiagramStorageFollows(const CDocumentationStorage& docu)
{
    const DWORD mode = docu.m_psDocumentation->sAutoStorageDM.iSelected;
    return mode == DM_AUTO_INDEXED || mode == DM_CONST_FILE_NAME;
}

bool FileExists(const CString& path)
{
    return access(path.GetString(), F_OK) == 0;
}
} // namespace

int StorageKindsInUse(const CDocumentationStorage& docu)
{
    const DocumentationStruct& d = *docu.m_psDocumentation;
    int kinds = 0;
    if (d.sAutoStorageMW.iSelected != 0 && !docu.MWTargetDirectory.IsEmpty())
        kinds |= 1;
    if (d.sAutoStorageIONIO.iSelected != 0 && !docu.IONIOTargetDirectory.IsEmpty())
        kinds |= 2;
    return kinds;
}

CStorageControl::CStorageControl(IStorageControlHost& host) : m_storageHost(host) {}

CStorageControl::~CStorageControl()
{
    DeleteConvertFile();
    SampleNode* node = m_pSampleHead;
    while (node)
    {
        SampleNode* next = node->pNext;
        delete node;
        node = next;
    }
    m_pSampleHead = m_pSampleTail = nullptr;
    // A recovery file still open belongs to a run that did not end: it stays.
    m_fileRecovery.Close();
}

void CStorageControl::CreateConvertFile(CThreadedConvertFile::Poster poster,
                                        CThreadedConvertFile::ErrorReporter reportError,
                                        unsigned busyPeriodMs, unsigned idlePeriodMs)
{
    m_pConvertFile = std::make_unique<CThreadedConvertFile>(
        std::move(poster), m_bConverting, m_storageHost.StorageSleeper(), std::move(reportError),
        busyPeriodMs, idlePeriodMs);
}

void CStorageControl::DeleteConvertFile()
{
    if (!m_pConvertFile)
        return;
    m_pConvertFile->Stop();
    m_pConvertFile.reset();
}

// ---- commands ----------------------------------------------------------------------------------

namespace
{
// The chooser opens in the folder of path, with its name and extension proposed; a path not yet
// known leaves the name pattern only.
void ProposeFile(CFileChoice& choice, const CString& path, const char* extension)
{
    const std::string p = path.GetString();
    const size_t slash = p.rfind('/');
    if (p.empty() || slash == std::string::npos || slash + 1 == p.size())
    {
        choice.fileName = CString("*") + extension;
        return;
    }
    choice.initialDir = CString(p.substr(0, slash).c_str());
    choice.fileName = CString(p.substr(slash + 1).c_str()) + extension;
}
} // namespace

void CStorageControl::OnFileSaveMeasuredValues()
{
    if (m_bDataAvailable && !m_pRowWrite && !(m_pConvertFile && m_pConvertFile->m_bRunning))
        SaveMeasuredValuesAs();
}

void CStorageControl::OnFileSaveDiagram()
{
    if (m_bDataAvailable && !m_pRowWrite && !(m_pConvertFile && m_pConvertFile->m_bRunning))
        SaveDiagramAs();
}

void CStorageControl::SaveMeasuredValuesAs()
{
    CFileChoice choice;
    choice.defaultExt = "csv";
    const CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    ProposeFile(choice,
                docu.m_strMWFileNameIndexed.IsEmpty() ? docu.m_strMWFileNameBase
                                                      : docu.m_strMWFileNameIndexed,
                ".csv");
    choice.filter = "(*.csv)|*.csv|";
    choice.overwritePrompt = true;
    if (!m_storageHost.StoragePrompt().ChooseSaveFile(choice))
        return;
    m_strMeasuredValuesPath = choice.fileName;
    if (!m_storageHost.IsStorageAvailable() || !OpenMeasuredValueFiles(1))
        return;
    m_storageHost.BeginBusyCursor();
    m_fileMeasuredValues.Write(m_storageHost.StorageDocumentation().m_strKeptHeader);
    m_bStoredByUser = true;
    ConvertSamplesToCsv();
}

void CStorageControl::SaveDiagramAs()
{
    CFileChoice choice;
    choice.defaultExt = "bmp";
    const CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    // Without automatic diagrams no name was made at the start: the stamp of the measurement.
    ProposeFile(choice,
                docu.m_strDMFileName.IsEmpty()
                    ? docu.m_strDMFileNameBase + docu.FormatStorageStamp(docu.m_tStorageNameTime, 0)
                    : docu.m_strDMFileName,
                ".bmp");
    choice.filter = "(*.bmp)|*.bmp|";
    choice.overwritePrompt = true;
    if (!m_storageHost.StoragePrompt().ChooseSaveFile(choice))
        return;
    m_storageHost.BeginBusyCursor();
    m_strDiagramPath = choice.fileName;
    m_storageHost.SaveDiagramTo(m_strDiagramPath);
}

// ---- opening and closing -----------------------------------------------------------------------

bool CStorageControl::OpenMeasuredValueFiles(int mode, bool wantNames, int* ownIndexKinds, CString* mwName,
                                             CString* ioName)
{
    int kindsOut = 0;
    CString mwOut, ioOut;
    auto giveNames = [&]()
    {
        if (ownIndexKinds)
            *ownIndexKinds = kindsOut;
        if (mwName)
            *mwName = mwOut;
        if (ioName)
            *ioName = ioOut;
    };
    giveNames();

    if (mode == 1)
    {
        const CString& path = m_strMeasuredValuesPath;
        if (FileExists(path) && CStorageFile::IsLockedElsewhere(path))
        {
            m_storageHost.QueueStorageMessage(FormatFileInUseMessage(path));
            return false;
        }
        // Written beside the chosen file and renamed over it once complete: a failed save leaves
        // the old file as it was.
        m_strManualTempPath = path + CString::Formatted(".%d.tmp", static_cast<int>(getpid()));
        unlink(m_strManualTempPath.GetString());
        const CStorageFile::OpenResult opened = m_fileMeasuredValues.Open(m_strManualTempPath, true, true);
        if (opened != CStorageFile::OPEN_OK)
        {
            // A folder that cannot take the file is no file in use: the system says why.
            m_storageHost.QueueStorageMessage(
                opened == CStorageFile::OPEN_IN_USE
                    ? FormatFileInUseMessage(path)
                    : CannotWriteMessage(path, m_fileMeasuredValues.LastError()));
            return false;
        }
        m_iRowCounter = 0;
        m_bMeasuredValuesOpen = true;
        return true;
    }
    // The next measurement waits for the end write of the last: its points and files are in use.
    if (mode != 0 || m_pRowWrite)
        return false;

    m_iRowCounter = 0;
    m_storageHost.ResetSampleCounters();
    m_bStorageDone = false;
    m_bThreadRan = false;
    EndRecovery(false);
    // The last measurement is given up only for a new one: a start refused here leaves it to be
    // saved by hand, with the header of its own start.
    auto giveUpLast = [this]()
    {
        FreeSampleList(m_bDataAvailable);
        m_bWriteFailed = false;
        m_bRowsOnlyInMemory = false;
    };
    if (!m_storageHost.IsStorageAvailable())
    {
        giveUpLast();
        return true; // nothing to store into yet
    }

    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    const DocumentationStruct& d = *docu.m_psDocumentation;
    // A prefix the page never judged (a settings file, a parameter set) could lead out of the
    // folder: nothing is stored under it.
    const struct
    {
        DWORD mode;
        const CString& prefix;
    } prefixes[] = {{d.sAutoStorageMW.iSelected, docu.MWPrefix},
                    {d.sAutoStorageIONIO.iSelected, docu.IONIOPrefix},
                    {d.sAutoStorageDM.iSelected, docu.DMPrefix}};
    for (const auto& p : prefixes)
        if (p.mode != 0 && !IsFileNamePrefix(p.prefix))
        {
            m_storageHost.QueueStorageMessage(LangText(5388, m_storageHost.StorageLanguageOffset()) + " '" +
                                              p.prefix + "'");
            return false;
        }
    // While the last measurement can still be saved, a failed open leaves it the header of its
    // own start. Without one (a trigger's start event, after the arming gave it up) the
    // measurement goes on, and its header is the one built now.
    const bool lastKept = m_bDataAvailable;
    const CString lastHeader = docu.m_strKeptHeader;
    const int64_t lastStart = docu.m_tStart;
    auto keepLast = [&]()
    {
        if (!lastKept)
            return;
        docu.m_strKeptHeader = lastHeader;
        docu.m_tStart = lastStart;
    };
    docu.BuildStorageFileNames(0);
    if (d.sAutoStorageMW.iSelected != 0)
        OfferRecoveryFiles(docu.MWTargetDirectory);
    // Names are asked for only by a trigger's arming, which tries the files out and closes them
    // at once: a header left now would stand without rows.
    const bool tryOut = wantNames;

    bool ok = true;
    const DWORD mwMode = d.sAutoStorageMW.iSelected;
    if (mwMode == 0)
        docu.BuildCsvHeader(STORAGE_FILE_MEASURED_VALUES); // only to keep the block for a save by hand
    else
        ok = OpenStorageFile(m_fileMeasuredValues, m_bMeasuredValuesOpen,
                             mwMode == 2 ? docu.m_strMWFileNameIndexed : docu.m_strMWFileNameBase, ".csv",
                             STORAGE_FILE_MEASURED_VALUES, tryOut);
    if (wantNames && mwMode == 2)
    {
        kindsOut = 1;
        mwOut = docu.m_strMWFileNameIndexed;
    }
    if (!ok)
    {
        giveNames();
        keepLast();
        return false;
    }

    const DWORD ioMode = d.sAutoStorageIONIO.iSelected;
    if (ioMode != 0)
    {
        const CString name = ioMode == 2 ? docu.m_strIONIOFileNameIndexed : docu.m_strIONIOFileNameBase;
        if (m_bMeasuredValuesOpen && docu.m_strMWFileNameBase == name)
        {
            m_storageHost.QueueStorageMessage(LangText(5340, m_storageHost.StorageLanguageOffset()));
            CloseRefusedMeasuredValueFile();
            ok = false;
        }
        else
        {
            ok = OpenStorageFile(m_fileIoNio, m_bIoNioOpen, name, ".csv", STORAGE_FILE_IONIO, tryOut);
        }
    }
    if (wantNames && ioMode == 2)
    {
        kindsOut = kindsOut > 0 ? 3 : 2;
        ioOut = docu.m_strIONIOFileNameIndexed;
    }
    giveNames();
    if (!ok)
    {
        CloseRefusedMeasuredValueFile();
        keepLast();
        return false;
    }
    giveUpLast();
    return true;
}

bool CStorageControl::OpenStorageFile(CStorageFile& file, bool& open, const CString& name,
                                      const CString& extension, int kind, bool tryOut)
{
    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    const int L = m_storageHost.StorageLanguageOffset();
    const CString& directory =
        kind == STORAGE_FILE_MEASURED_VALUES ? docu.MWTargetDirectory : docu.IONIOTargetDirectory;
    const int created = CreateStorageDirectory(directory);
    const int reason = errno;
    if (created != 0 && created != 183)
    {
        CString text = LangText(5257, L) + " '" + directory + "' " + LangText(5258, L);
        // A missing parent or a denied access the text says itself; anything else gets its reason.
        if (created != 3 && created != 5)
            text += "\n" + SystemErrorText(reason, L);
        m_storageHost.QueueStorageMessage(text);
        open = false;
        return false;
    }
    const CString path = name + extension;
    file.SetLineEnd(docu.GetEndOfLine());
    const CStorageFile::OpenResult result = file.Open(path, true);
    if (result != CStorageFile::OPEN_OK)
    {
        open = false;
        m_storageHost.QueueStorageMessage(result == CStorageFile::OPEN_IN_USE
                                              ? FormatFileInUseMessage(path)
                                              : CannotWriteMessage(path, file.LastError()));
        return false;
    }
    // A one-file IO/NIO file that is still empty needs its header, whatever the repeat mode says.
    const int64_t sizeBefore = file.Size();
    const bool empty = sizeBefore == 0;
    const CString header = docu.BuildCsvHeader(kind, empty);
    if (kind == STORAGE_FILE_MEASURED_VALUES)
        m_strOpenHeader = header;
    if (!file.Write(header))
    {
        // A full disk is told now, not after the measurement, and leaves no empty file, nor part
        // of a header in a file that was there.
        if (!empty)
            file.Truncate(sizeBefore);
        file.Close();
        if (empty)
            unlink(path.GetString());
        open = false;
        m_storageHost.QueueStorageMessage(CannotWriteMessage(path, file.LastError()));
        return false;
    }
    // A try-out has learnt that the file takes its header, and takes it back: the start event's
    // open writes it above the rows that follow it.
    if (tryOut && !header.IsEmpty())
        file.Truncate(sizeBefore);
    open = true;
    if (kind == STORAGE_FILE_MEASURED_VALUES)
        m_bMeasuredValuesCreated = empty;
    return true;
}

CString CStorageControl::CannotWriteMessage(const CString& path, int error) const
{
    const int L = m_storageHost.StorageLanguageOffset();
    return LangText(5390, L) + " '" + path + "': " + SystemErrorText(error ? error : EIO, L);
}

void CStorageControl::CloseRefusedMeasuredValueFile()
{
    if (!m_bMeasuredValuesOpen)
        return;
    m_fileMeasuredValues.Close();
    m_bMeasuredValuesOpen = false;
    // Only its header was written: a refused start leaves no file behind.
    if (m_bMeasuredValuesCreated)
        unlink(m_fileMeasuredValues.Path().GetString());
}

CString CStorageControl::FormatFileInUseMessage(const CString& fileName) const
{
    const int L = m_storageHost.StorageLanguageOffset();
    return LangText(5259, L) + " '" + fileName + "' " + LangText(5260, L);
}

bool CStorageControl::CloseStorageFile(CStorageFile& file, bool& open, bool shortEnd)
{
    CMeasureAdjustSettings& settings = m_storageHost.StorageMeasureSettings();
    bool userStore = false;
    bool withIoNio = false;
    if (m_bStoredByUser)
    {
        m_bStoredByUser = false;
        userStore = true;
        // The conditions that measurement's check tested, not the settings of now.
        withIoNio =
            settings.m_sIONIOTested.aiMeasurandId[0] != 0 || settings.m_sIONIOTested.aiMeasurandId[1] != 0;
    }
    if (!open)
        return true;
    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    file.Write(shortEnd ? CString("\n") : docu.BuildCsvEndLines());
    if (withIoNio)
    {
        CString section;
        docu.BuildIoNioSection(section, m_storageHost.StorageLanguageOffset());
        file.Write(section);
        file.Write(BuildIoNioResultRow(docu, m_format, true));
    }
    bool ok = file.Close();
    int error = file.LastError();
    open = false;
    if (userStore)
    {
        if (ok && rename(m_strManualTempPath.GetString(), m_strMeasuredValuesPath.GetString()) != 0)
        {
            ok = false;
            error = errno;
        }
        if (!ok)
        {
            unlink(m_strManualTempPath.GetString());
            ReportWriteFailure(m_strMeasuredValuesPath, error, CString());
        }
        else
            m_bRowsOnlyInMemory = false;
    }
    return ok;
}

bool CStorageControl::CloseStorageFiles()
{
    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    auto stopThread = [this]()
    {
        if (m_pConvertFile)
            m_pConvertFile->Stop();
        m_bStorageDone = true;
    };
    if (m_bMeasuredValuesOpen)
    {
        const bool userStore = m_bStoredByUser;
        if (!userStore)
            m_storageHost.SetRecoveryTimer(0);
        const bool ok = CloseStorageFile(m_fileMeasuredValues, m_bMeasuredValuesOpen, false);
        stopThread();
        if (userStore)
        {
            m_storageHost.EndBusyCursor();
            return false;
        }
        const int error = m_fileMeasuredValues.LastError();
        if (!ok)
        {
            // Rows that did not all reach the target stay in the recovery file, if it can take
            // the rest of them; the diagram keeps them all for a save by hand.
            WriteRecoveryRows(INT_MAX);
            m_bWriteFailed = true;
        }
        const CString kept = EndRecovery(ok);
        // The rows that could not be stored are only in the diagram now, unless the recovery file
        // took them all.
        m_bRowsOnlyInMemory = !ok && (kept.IsEmpty() || m_bRecoveryFailed);
        if (!ok)
            ReportWriteFailure(m_fileMeasuredValues.Path(), error, kept);
    }
    if (m_bIoNioOpen)
    {
        const bool userStore = m_bStoredByUser;
        WriteIoNioResults(m_fileIoNio);
        const bool ok = CloseStorageFile(m_fileIoNio, m_bIoNioOpen,
                                         docu.m_psDocumentation->sAutoStorageIONIO.iSelected == 1);
        if (!ok)
            ReportWriteFailure(m_fileIoNio.Path(), m_fileIoNio.LastError(), CString());
        // Stopped with the measured-value file already.
        if (!m_bStorageDone)
            stopThread();
        if (userStore)
        {
            m_storageHost.EndBusyCursor();
            return false;
        }
    }
    if (!m_bStorageDone)
        stopThread();
    return true;
}

void CStorageControl::FinishStorageTail()
{
    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    m_storageHost.SetReadyAfterMeasurement();
    if (m_storageHost.IsPortRemovedDuringMeasurement())
        m_storageHost.HandlePortRemovedAfterMeasurement();
    const bool diagramFollows = DiagramStorageFollows(docu);
    // Without a thread no end event comes: the end handling follows here.
    if (!m_bThreadRan && !diagramFollows && StorageKindsInUse(docu) != 0)
        m_storageHost.OnMeasureStopped();
    if (!diagramFollows && m_storageHost.IsClosePending())
        m_storageHost.PostCloseAfterStorage();
}

void CStorageControl::ReportWriteFailure(const CString& fileName, int error, const CString& keptRecovery)
{
    const int L = m_storageHost.StorageLanguageOffset();
    CString text = LangText(5348, L) + " '" + fileName + "': " + SystemErrorText(error ? error : EIO, L);
    if (!keptRecovery.IsEmpty())
        text += "\n" + LangText(5349, L) + " '" + keptRecovery + "' (" +
                CString::Formatted("%d ", m_iRecoveryRows) + LangText(5387, L) + ")";
    text += "\n" + LangText(5386, L);
    m_storageHost.QueueStorageMessage(text);
}

// ---- samples and rows --------------------------------------------------------------------------

void CStorageControl::CONVERTTOCSV_FirstCall(double value1, double value2, double value3, int kind)
{
    if (!m_storageHost.IsStorageAvailable())
    {
        m_bConverting = true;
        m_format.m_bFirstSampleTaken = true;
        AllocSampleNode(value1, value2, value3);
        return;
    }
    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    if (StorageKindsInUse(docu) != 0 && m_pConvertFile && m_pConvertFile->Start() == 0)
        m_bThreadRan = true;
    CMeasureAdjustSettings& settings = m_storageHost.StorageMeasureSettings();
    CaptureStorageFormat(m_format, kind, docu, *settings.m_psMeasureAdjust,
                         m_storageHost.StorageLanguageOffset());
    m_bConverting = true;
    if (!AllocSampleNode(value1, value2, value3))
        m_storageHost.QueueStorageMessage(
            "Hallo der Speicher ist voll!!!\n\nAus Funktion CONVERTTOCSV_FirstCall( ... )");
    StartRecovery();
}

bool CStorageControl::AllocSampleNode(double value1, double value2, double value3)
{
    SampleNode* node = new (std::nothrow) SampleNode;
    if (!node)
        return false;
    node->dValue[0] = value1;
    node->dValue[1] = value2;
    node->dValue[2] = value3;
    m_pSampleHead = m_pSampleTail = node;
    return true;
}

void CStorageControl::FreeSampleList(bool& flag)
{
    m_storageHost.BeginBusyCursor();
    if (flag)
    {
        SampleNode* node = m_pSampleHead;
        while (node)
        {
            SampleNode* next = node->pNext;
            delete node;
            node = next;
        }
        flag = false;
        m_format.m_bFirstSampleTaken = false;
        m_pSampleHead = m_pSampleTail = nullptr;
        m_storageHost.OnSaveCommandsChanged();
    }
    m_storageHost.EndBusyCursor();
}

void CStorageControl::OnMeasurementEnd(bool triggerWaiting)
{
    if (!m_bDataAvailable && !triggerWaiting)
        m_bDataAvailable = true;
    else
        FreeSampleList(m_bDataAvailable);
    // The page's ready step came just before and waited while samples were being converted.
    m_bReadyStepWaited = m_bConverting;
    m_bConverting = false;
    m_bEndWaitsForRows = true;
    ConvertSamplesToCsv();
    // With rows still to write, the last slice carries the end on.
    if (m_bEndWaitsForRows && !m_pRowWrite)
        FinishMeasurementEnd();
}

void CStorageControl::FinishMeasurementEnd()
{
    m_bEndWaitsForRows = false;
    FinishMeasurementEndSteps();
    m_storageHost.OnMeasurementEndStored();
}

void CStorageControl::FinishMeasurementEndSteps()
{
    // Rows that could not be stored can still be saved elsewhere by hand, until the next start.
    if (m_bWriteFailed)
        m_bDataAvailable = true;
    if (!m_storageHost.IsStorageAvailable())
    {
        m_storageHost.OnMeasureStopped();
        return;
    }
    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    const int kinds = StorageKindsInUse(docu);
    // No file could be opened (at a trigger's start event): the storage still has to end, or the
    // thread runs on and the page never becomes ready.
    if (kinds != 0 && !m_bStorageDone)
    {
        if (m_pConvertFile)
            m_pConvertFile->Stop();
        m_bStorageDone = true;
        FinishStorageTail();
    }
    // With the diagram stored, the ready step has its view store it (it waited for this end of
    // the conversion); the view runs the end handling once the bitmap is written. With nothing
    // stored, a ready step that waited comes now, or the page keeps the buttons of the stop.
    if (kinds == 0)
    {
        if (DiagramStorageFollows(docu) || m_bReadyStepWaited)
            m_storageHost.SetReadyAfterMeasurement();
        // No file's end tells the page of a line lost meanwhile: the page would stay on the
        // measurement's status and offer Start without a sensor.
        if (m_storageHost.IsPortRemovedDuringMeasurement())
            m_storageHost.HandlePortRemovedAfterMeasurement();
        if (!DiagramStorageFollows(docu))
            m_storageHost.OnMeasureStopped();
    }
}

void CStorageControl::ConvertSamplesToCsv()
{
    if (!m_storageHost.IsStorageAvailable())
        return;
    // Both row layouts come from the captured format.
    if (m_format.m_iAxisSource[AXIS_X] == 1)
        WriteCsvRowsTimeX();
    else
        WriteCsvRowsMeasurandX();
}

struct CStorageControl::CRowWrite
{
    CRowWrite(const StorageFormatRecord& format, const MeasureAdjustStruct& settings, bool showUnit,
              int rowCount, const IPerfCounter& counter)
        : composer(format, settings, showUnit, rowCount), rows(rowCount), watch(counter)
    {
    }
    enum class Stage
    {
        Rows,
        Close,
        Tail
    };
    const CCsvRowComposer composer;
    const int rows;
    int sliceRows = 1;
    int step = 0;
    int next = 0;
    Stage stage = Stage::Rows;
    // A long write goes a turn of the message loop per slice, the close and the rest of the end a
    // turn each; a save by hand writes at once, as nothing else may use the file meanwhile.
    bool sliced = false;
    // Not after a save by hand: its close ends it.
    bool tailFollows = false;
    CStopWatch watch;
    int64_t lastSize = 0;
    CString text;
};

void CStorageControl::WriteCsvRows()
{
    // The end write under way already takes every row.
    if (m_pRowWrite || (!m_bMeasuredValuesOpen && !m_bIoNioOpen))
        return;
    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    CMeasureAdjustSettings& settings = m_storageHost.StorageMeasureSettings();
    const bool showUnit = docu.m_psDocumentation->ShowPhysUnit == 1;
    int rows = 0;
    if (m_bMeasuredValuesOpen)
        m_storageHost.WithStorageCurves([&](const ICurveSource& curves)
                                        { rows = CountStorageRows(m_format, curves, m_bDropLastRow); });
    m_pRowWrite = std::make_unique<CRowWrite>(m_format, *settings.m_psMeasureAdjust, showUnit, rows,
                                              m_storageHost.StoragePerfCounter());
    settings.SetDecimalSeparatorLanguageBase(m_format.m_iDecimalMode);

    // Composed and written a slice at a time, so that memory stays flat however long the run
    // was; each progress point falls on a slice's end, so the file's growth shows in the rate.
    CRowWrite& w = *m_pRowWrite;
    const size_t rowLength = std::max<size_t>(w.composer.EstimatedRowLength(), 1);
    w.sliceRows = static_cast<int>(std::max<size_t>(SLICE_BYTES / rowLength, 1));
    w.step = rows > 5000 ? static_cast<int>(std::lround(rows / 100.0)) : 0;
    w.sliced = !m_bStoredByUser && w.step > 0;
    w.watch.GetElapsedSeconds();
    w.lastSize = m_fileMeasuredValues.Size();
    w.text.str().reserve(SLICE_BYTES + 2 * rowLength);
    OnStorageSlice();
}

void CStorageControl::OnStorageSlice()
{
    while (m_pRowWrite)
    {
        CRowWrite& w = *m_pRowWrite;
        switch (w.stage)
        {
        case CRowWrite::Stage::Rows:
            if (!m_bMeasuredValuesOpen || !WriteRowSlice())
                w.stage = CRowWrite::Stage::Close;
            break;
        case CRowWrite::Stage::Close:
            w.tailFollows = CloseStorageFiles();
            w.stage = CRowWrite::Stage::Tail;
            break;
        case CRowWrite::Stage::Tail:
            EndRowWrite();
            return;
        }
        if (w.sliced && m_storageHost.PostStorageSlice())
            return;
    }
}

bool CStorageControl::WriteRowSlice()
{
    CRowWrite& w = *m_pRowWrite;
    if (w.next >= w.rows)
        return false;
    const int i = w.next;
    int end = std::min(w.rows, i + w.sliceRows);
    if (w.step > 0)
        end = std::min(end, (i / w.step + 1) * w.step);
    w.text.str().clear();
    m_storageHost.WithStorageCurves([&](const ICurveSource& curves)
                                    { w.composer.AppendRows(w.text, curves, i, end - i, m_iRowCounter); });
    if (!m_fileMeasuredValues.Write(w.text))
    {
        m_bWriteFailed = true;
        return false;
    }
    w.next = end;
    if (w.step > 0 && end < w.rows && end % w.step == 0)
    {
        const double seconds = w.watch.GetElapsedSeconds();
        const int64_t size = m_fileMeasuredValues.Size();
        m_dStoragePercent = static_cast<double>(end / w.step);
        m_dStorageSpeed = seconds > 0.0 ? static_cast<double>(size - w.lastSize) / 1024.0 / seconds : 0.0;
        w.lastSize = size;
        m_storageHost.ShowStorageProgress(m_dStoragePercent, m_dStorageSpeed);
    }
    return w.next < w.rows;
}

void CStorageControl::EndRowWrite()
{
    const bool tailFollows = m_pRowWrite->tailFollows;
    m_pRowWrite.reset();
    if (tailFollows)
        FinishStorageTail();
    m_storageHost.RestoreIdleStatus();
    if (m_bEndWaitsForRows)
        FinishMeasurementEnd();
}

bool CStorageControl::StoredRowsMaximum(int axisSource, double& max) const
{
    if (!m_format.m_bFirstSampleTaken || !m_storageHost.IsStorageAvailable())
        return false;
    const MeasureAdjustStruct& settings = *m_storageHost.StorageMeasureSettings().m_psMeasureAdjust;
    bool found = false;
    m_storageHost.WithStorageCurves(
        [&](const ICurveSource& curves)
        {
            const int rows = CountStorageRows(m_format, curves, m_bDropLastRow);
            const CCsvRowComposer composer(m_format, settings, false, rows);
            found = composer.ColumnMaximum(curves, 0, rows, axisSource, max);
        });
    return found;
}

bool CStorageControl::WriteIoNioResults(CStorageFile& file)
{
    return file.Write(BuildIoNioResultRow(m_storageHost.StorageDocumentation(), m_format));
}

// ---- pacing thread events ----------------------------------------------------------------------

LRESULT CStorageControl::OnConvertFileEvent(WPARAM event, LPARAM)
{
    if (!m_storageHost.IsStorageAvailable())
        return 1;
    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    switch (event)
    {
    case EV_Count:
        if (StorageKindsInUse(docu) != 0 || m_bStoredByUser)
            OnConvertFileCount();
        break;
    case EV_ConvertFileFinished:
        if (!DiagramStorageFollows(docu) && StorageKindsInUse(docu) != 0)
            m_storageHost.OnMeasureStopped();
        break;
    default:
        break;
    }
    return 1;
}

void CStorageControl::OnConvertFileCount()
{
    if (m_pConvertFile)
        m_pConvertFile->m_bBusy = true;
    // The end writes the rows itself; a count still queued from the last run, handled after the
    // next start opened its files and before its first sample, would store the old points into
    // them and close them.
    if (m_bStoredByUser || (!m_bConverting && m_bEndWaitsForRows))
        ConvertSamplesToCsv();
}

// ---- recovery file -----------------------------------------------------------------------------

void CStorageControl::OfferRecoveryFiles(const CString& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder.GetString(), ec))
    {
        const std::string path = e.path().string();
        if (path.ends_with(".csv.partial") && e.is_regular_file(ec) &&
            m_toldRecoveryFiles.insert(path).second)
            found.push_back(path);
    }
    if (found.empty())
        return;
    std::sort(found.begin(), found.end());
    CString text = LangText(5392, m_storageHost.StorageLanguageOffset());
    for (const std::string& path : found)
        text += "\n'" + CString(path.c_str()) + "'";
    m_storageHost.QueueStorageMessage(text);
}

void CStorageControl::StartRecovery()
{
    CDocumentationStorage& docu = m_storageHost.StorageDocumentation();
    if (!m_bMeasuredValuesOpen || m_bStoredByUser || m_fileRecovery.IsOpen())
        return;
    m_strRecoveryPath = RecoveryPathOf(docu.m_strMWFileNameIndexed);
    m_iRecoveryRows = 0;
    m_bRecoveryCatchingUp = false;
    m_fileRecovery.SetLineEnd(m_format.m_strEndOfLine);
    m_bRecoveryFailed = m_fileRecovery.Open(m_strRecoveryPath, false, true) != CStorageFile::OPEN_OK ||
                        !m_fileRecovery.Write(m_strOpenHeader);
    if (m_bRecoveryFailed)
    {
        // Its own failure never stops a measurement; a file we did not make stays untouched.
        if (m_fileRecovery.IsOpen())
        {
            m_fileRecovery.Close();
            unlink(m_strRecoveryPath.GetString());
        }
        m_strRecoveryPath.Empty();
        return;
    }
    m_storageHost.SetRecoveryTimer(RECOVERY_TIMER_MS);
}

void CStorageControl::OnRecoveryTimer()
{
    const bool waiting = WriteRecoveryRows(RECOVERY_ROWS_PER_TURN);
    if (m_bRecoveryFailed || waiting == m_bRecoveryCatchingUp)
        return;
    m_bRecoveryCatchingUp = waiting;
    m_storageHost.SetRecoveryTimer(waiting ? RECOVERY_CATCH_UP_MS : RECOVERY_TIMER_MS);
}

bool CStorageControl::WriteRecoveryRows(int most)
{
    if (!m_fileRecovery.IsOpen() || m_bRecoveryFailed || !m_storageHost.IsStorageAvailable())
        return false;
    CMeasureAdjustSettings& settings = m_storageHost.StorageMeasureSettings();
    const bool showUnit = m_storageHost.StorageDocumentation().m_psDocumentation->ShowPhysUnit == 1;
    // Rows as the end writes them, but without padding of the row numbers: the final count is
    // not known yet.
    const CCsvRowComposer composer(m_format, *settings.m_psMeasureAdjust, showUnit, 1);
    CString text;
    bool waiting = false;
    const int rowsBefore = m_iRecoveryRows;
    const int64_t sizeBefore = m_fileRecovery.Size();
    // From the point store, not the chart: the chart takes a fast rate's points only at its
    // refresh, which would hold them back from the file for seconds.
    m_storageHost.WithStoredPoints(
        [&](const ICurveSource& curves)
        {
            const int rowCurve = GetRowCurve(m_format);
            const int points = rowCurve < 0 ? 0 : curves.GetPointCount(rowCurve);
            if (points <= m_iRecoveryRows)
                return;
            const int rows = std::min(points - m_iRecoveryRows, most);
            int counter = m_iRecoveryRows;
            composer.AppendRows(text, curves, m_iRecoveryRows, rows, counter);
            m_iRecoveryRows += rows;
            waiting = points > m_iRecoveryRows;
        });
    if (!text.IsEmpty() && !m_fileRecovery.Write(text))
    {
        m_bRecoveryFailed = true;
        m_storageHost.SetRecoveryTimer(0);
        KeepWholeRecoveryRows(text, rowsBefore, sizeBefore);
        return false;
    }
    return waiting;
}

void CStorageControl::KeepWholeRecoveryRows(const CString& text, int rowsBefore, int64_t sizeBefore)
{
    // The disk took part of the rows: the file kept the whole ones, and its count says so.
    const int64_t taken = std::max<int64_t>(0, m_fileRecovery.Size() - sizeBefore);
    const std::string bytes = FileBytesOf(text.str());
    const std::string& lineEnd = m_format.m_strEndOfLine.str();
    int rows = 0;
    if (!lineEnd.empty())
        for (size_t at = bytes.find(lineEnd); at != std::string::npos && at + lineEnd.size() <= size_t(taken);
             at = bytes.find(lineEnd, at + lineEnd.size()))
            ++rows;
    m_iRecoveryRows = rowsBefore + rows;
}

CString CStorageControl::EndRecovery(bool targetComplete)
{
    if (m_strRecoveryPath.IsEmpty())
        return CString();
    m_storageHost.SetRecoveryTimer(0);
    const CString path = m_strRecoveryPath;
    m_strRecoveryPath.Empty();
    if (targetComplete)
    {
        // A long run's recovery file is large: freeing it must not hold the window.
        m_fileRecovery.Discard();
        return CString();
    }
    // The target is not complete: the rows the recovery file holds may be all that is on disk,
    // so it stays, whole or not; the message says how many rows it has. One that lost its name
    // with its folder cannot be named, one without a row is of no use.
    m_fileRecovery.Close();
    if (m_fileRecovery.Lost())
        return CString();
    if (m_iRecoveryRows == 0)
    {
        unlink(path.GetString());
        return CString();
    }
    // Its message names it; the next measurement need not offer it again.
    m_toldRecoveryFiles.insert(path.str());
    return path;
}

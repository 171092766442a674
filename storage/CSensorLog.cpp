/*
 * Appends entries to a text file per stator serial number, creating the folders and the file on
 * demand. An entry passes through fixed stages: choose the serial number, open the file, measure
 * it and start it afresh if too large, then assemble the text and write it in one go. The size
 * measured before writing also decides what separates the entry from earlier content. Banner flags
 * belong to the object, while the last serial number, the pending system information and the
 * cached byte ruler are shared by all logs of the process.
 */
#include "CSensorLog.h"

#include "app/CDateTimeText.h"
#include "app/CEnvironment.h"
#include "platform/CClock.h"
#include "platform/FileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int CSensorLog::s_iLastStatorSerial = 1;
BYTE CSensorLog::s_bSystemInfoPending = 1;
BYTE CSensorLog::s_bByteIndexPending = 1;
CString CSensorLog::s_strByteIndex;

namespace
{
const char kStartBanner[] =
    "#############################################################################\n\n"
    "\t*****************************\n"
    "\t* Anwendung wurde gestartet *\n"
    "\t*****************************\n\n";
const char kEndBanner[] = "\n"
                          "\t*****************************\n"
                          "\t* Anwendung wurde beendet   *\n"
                          "\t*****************************\n\n";

bool IsDirectory(const CString& path)
{
    struct stat st
    {
    };
    return ::stat(path.GetString(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A fresh account may lack the data folder and its parents; they are private to the user, as
// the XDG rules ask.
void CreateFolderWithParents(const CString& path)
{
    // Returning early spares the walk over the parents on every entry after the first.
    if (IsDirectory(path))
        return;
    // The search starts at index 1 to skip the root slash, so "/home/u/data" creates "/home", then
    // "/home/u", and the full path after the loop. Results are ignored: existing folders simply
    // fail with EEXIST, and a real failure shows up when the log file is opened.
    for (int slash = path.Find('/', 1); slash > 0; slash = path.Find('/', slash + 1))
        ::mkdir(path.Left(slash).GetString(), 0700);
    ::mkdir(path.GetString(), 0700);
}

int OpenForAppend(const CString& path)
{
    int fd;
    // A signal can interrupt the open before it completes; only that error is retried.
    do
        fd = ::open(path.GetString(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Returns -1 if the size can't be read, which callers must keep apart from 0, an empty file.
long long FileSize(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

const char* Mark(bool set)
{
    return set ? "X" : " ";
}
} // namespace

CSensorLog::CSensorLog(ISensorLogHost& host) : CSensorLog(host, CSystemClock::Instance()) {}

CSensorLog::CSensorLog(ISensorLogHost& host, const IClock& clock) : m_logHost(host), m_logClock(clock) {}

CString CSensorLog::SensorLogPath(const CString& dataFolder, DWORD statorSerial)
{
    const int serial = statorSerial != 0 ? static_cast<int>(statorSerial) : s_iLastStatorSerial;
    return dataFolder + "/Varnholt/Sensors/" + CString::Formatted("%d", serial) + ".txt";
}

void CSensorLog::WriteSensorLog(const SensorInfoRecord& record, const CString& eventText,
                                const CString& extraText)
{
    if (m_bWriteLogFile != 0)
        return;
    CString dataFolder;
    if (!m_logHost.GetSensorLogDataFolder(dataFolder) || dataFolder.IsEmpty())
        return;

    const int serial = static_cast<int>(record.uStatorSerialNr);
    // Remembered before the path is built, so title and file name agree. After an entry for 4711,
    // a record with serial 0 still goes to "4711.txt".
    if (serial != 0 && serial != s_iLastStatorSerial)
        s_iLastStatorSerial = serial;
    const CString serialText = CString::Formatted("%d", serial != 0 ? serial : s_iLastStatorSerial);

    CreateFolderWithParents(dataFolder);
    ::mkdir((dataFolder + "/Varnholt").GetString(), 0777);
    ::mkdir((dataFolder + "/Varnholt/Sensors").GetString(), 0777);
    const CString path = SensorLogPath(dataFolder, record.uStatorSerialNr);

    int fd = OpenForAppend(path);
    if (fd < 0)
        return;
    long long length = FileSize(fd);
    // Checked before writing, so a file of exactly 1048576 bytes still grows by one more entry,
    // whatever its length.
    if (length > kMaxLogBytes)
    {
        ::close(fd);
        // ENOENT is accepted because another instance may have removed the file already.
        if (::unlink(path.GetString()) != 0 && errno != ENOENT)
            return;
        // The old descriptor would still refer to the deleted file, so a new one is needed. The
        // size is read again because another instance may have written to the new file meanwhile.
        fd = OpenForAppend(path);
        if (fd < 0)
            return;
        length = FileSize(fd);
    }
    if (length < 0)
    {
        ::close(fd);
        return;
    }

    CString text = BuildTitle(serialText, eventText);
    // Banner flags are cleared only once the file is open and measured, so an entry dropped
    // earlier leaves its banner to the next one. Each step prepends, giving the final order:
    // prefix, start banner, end banner, title.
    if (m_bLogEndBanner == 1)
    {
        m_bLogEndBanner = 0;
        text = kEndBanner + text;
    }
    if (m_bLogAppStarted == 1)
    {
        m_bLogAppStarted = 0;
        text = kStartBanner + text;
    }

    CString prefix;
    // A new or restarted file opens with the system information. This case leaves the pending flag
    // alone, so a version change can still add the information once to an existing file.
    if (length == 0)
        prefix = m_logHost.GetSensorLogSystemInfo();
    else if (m_logHost.IsStoredVersionCurrent())
        prefix = "\n\n";
    else if (s_bSystemInfoPending == 1)
    {
        s_bSystemInfoPending = 0;
        prefix = "\n\n" + m_logHost.GetSensorLogSystemInfo();
    }
    text = prefix + text;
    text += extraText.IsEmpty() ? BuildStateDump() : extraText;

    // One write per entry: with O_APPEND the kernel puts it at the end as a whole, so entries of
    // two instances do not mix. A failed write loses this entry only.
    WriteFileText(fd, text);
    ::close(fd);
}

CString CSensorLog::BuildTitle(const CString& serialText, const CString& eventText)
{
    const CDateTimeText now(m_logClock, 0, 1000, 2000, 1000, m_logHost.GetLanguageOffset(), 0, true);
    CString title = CString("TORMEDA") + " Version: " + "2.19" + "  " + now.m_strDate + " " + now.m_strTime +
                    "   Stator Serien Nr.: " + serialText + "   \"" +
                    (eventText.IsEmpty() ? CString("Sensor Verbunden") : eventText) + "\"\n";
    title += CString('-', 69) + "\n";
    return title;
}

CString CSensorLog::BuildStateDump()
{
    // Builds the ruler " 0| 1| ... 9| 0|" once per process: 40 columns of three characters, with
    // the index shown modulo 10.
    if (s_bByteIndexPending == 1)
    {
        s_bByteIndexPending = 0;
        s_strByteIndex.Empty();
        for (int i = 0; i < 40; ++i)
            s_strByteIndex.AppendFormat("%2d|", i % 10);
    }
    // The width of 50 equals the 20 and 30 of the two label columns below, so the ruler starts
    // where the frames start.
    CString dump = CEnvironment::PadRight("Byte-Index", 50) + s_strByteIndex + "\n";

    // A frame still holding its placeholder text, "leer READ" or "leer WRITE", is shown as "leer"
    // instead of being formatted as bytes.
    auto frameText = [](const CString& frame, const char* never)
    { return frame == never ? CString("leer") : CEnvironment::FormatByteDump(frame, false, true, false); };
    for (const ConfigBlockDescriptor& block : m_logHost.GetSensorLogBlocks())
    {
        dump += CEnvironment::PadRight(CString::Formatted("READ  CHECK %d", block.iReadCheck), 20) +
                CEnvironment::PadRight(block.strName, 30) + frameText(block.strReadFrame, "leer READ") + "\n";
        dump += CEnvironment::PadRight(CString::Formatted("WRITE CHECK %d", block.iWriteCheck), 20) +
                CEnvironment::PadRight(block.strName, 30) + frameText(block.strWriteFrame, "leer WRITE") +
                "\n";
    }

    // Indices 0 to 3 must follow the order of the labels, here and in the display block below.
    dump.AppendFormat("   Checkbox:\n---------\n\t\tDrehmoment: %s\n\t\tDrehwinkel: %s\n\t\tDrehzahl:   %s\n"
                      "\t\tLeistung:   %s\n",
                      Mark(m_logHost.IsMeasurandBoxTicked(0)), Mark(m_logHost.IsMeasurandBoxTicked(1)),
                      Mark(m_logHost.IsMeasurandBoxTicked(2)), Mark(m_logHost.IsMeasurandBoxTicked(3)));
    dump.AppendFormat("Messanzeige:\n---------\n\t\tDrehmoment: %s\n\t\tDrehwinkel: %s\n\t\tDrehzahl:   %s\n"
                      "\t\tLeistung:   %s\n",
                      Mark(m_logHost.IsDisplayVisible(0)), Mark(m_logHost.IsDisplayVisible(1)),
                      Mark(m_logHost.IsDisplayVisible(2)), Mark(m_logHost.IsDisplayVisible(3)));
    return dump;
}

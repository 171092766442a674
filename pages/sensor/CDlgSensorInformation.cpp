/*
 * Shows the connected sensor's data as texts on a page and writes the same data to a CSV report.
 * The static FormatSensorValues turns one record into an array of texts, which the page puts into
 * its statics and BuildSensorReport reuses, so both word a value alike. The report advances in
 * steps on one timer: WriteSensorReport(true) asks the user-data page to read, later ticks call it
 * with false until the read is over, and WriteSensorReportFile runs only after a complete read.
 * The hosts are plain pointers this class does not own.
 */
#include "CDlgSensorInformation.h"

#include "CDlgInfo.h"

#include "app/CDateTimeText.h"
#include "app/FrameTexts.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CClock.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "platform/FileReplace.h"
#include "platform/SystemErrorText.h"
#include "protocol/CVarnholt_Send.h"
#include "storage/CDocumentationStorage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Entry i is the control for text i of FormatSensorValues, so both orders change together: 1045
// shows out[0], 1074 shows out[15].
const std::array<UINT, SENSOR_VALUE_COUNT> kSensorValueIds = {1045, 1047, 1081, 1084, 1049, 1051, 1054, 1055,
                                                              1062, 1064, 1248, 1071, 1067, 1070, 1069, 1074};

namespace
{
// Also a marker: an accuracy class containing this spelling gets no percent sign below.
constexpr const char* NOT_AVAILABLE = "n.a.";

// The text id is the one for language offset 0; with offset 2000, 5022 looks up 7022. The colon
// flag asks for a ":" appended after the lookup.
struct Caption
{
    UINT control;
    UINT text;
    bool colon;
};
constexpr Caption kCaptions[] = {
    {1058, 5022, false}, {1075, 5110, false}, {1056, 5114, false}, {1057, 5115, false}, {1059, 5030, false},
    {1061, 5118, false}, {1063, 5119, false}, {1247, 5217, false}, {1065, 5120, false}, {1072, 5121, false},
    {1060, 5123, false}, {1077, 5112, true},  {1079, 5113, true},  {1048, 5134, true},  {1050, 5117, true},
    {1044, 5112, true},  {1046, 5113, true},  {1052, 5134, true},  {1053, 5117, true},  {1066, 5122, true},
    {1068, 5122, true},  {1073, 5124, true},
};

CString Decimal(unsigned long value)
{
    CString s;
    s.Format("%lu", value);
    return s;
}

CString TypeNumber(DWORD number)
{
    return number == 0 ? CString(NOT_AVAILABLE) : "KV-" + Decimal(number);
}

CString NonZero(DWORD number)
{
    return number == 0 ? CString(NOT_AVAILABLE) : Decimal(number);
}

CString DateOf(const CalibFields& calib, int languageOffset)
{
    return FormatDateText(calib.tmDate.tm_mday, calib.tmDate.tm_mon, calib.tmDate.tm_year, languageOffset);
}
} // namespace

CDlgSensorInformation::CDlgSensorInformation(ISensorInformationHost* host, ISensorReportHost* report)
    : CDialog(134), m_pMainFrame(host), m_pReportHost(report)
{
}

// Needs neither window nor host. Every text starts as "n.a." and is overwritten only where the
// record supports it, so a skipped slot, or a missing record, keeps that fallback.
std::array<CString, SENSOR_VALUE_COUNT> CDlgSensorInformation::FormatSensorValues(const SensorValueInput& in)
{
    std::array<CString, SENSOR_VALUE_COUNT> out;
    out.fill(NOT_AVAILABLE);
    if (!in.record)
        return out;
    const SensorInfoRecord& r = *in.record;
    const int L = in.languageOffset;
    out[0] = TypeNumber(r.uStatorModelNr);
    out[1] = NonZero(r.uStatorSerialNr);
    out[2] = TypeNumber(r.uRotorModelNr);
    out[3] = NonZero(r.uRotorSerialNr);
    out[4] = Decimal(r.ucRotorType);
    out[5] = Decimal(r.ucRotorRev);
    out[6] = Decimal(r.ucStatorType);
    out[7] = Decimal(r.ucStatorRev);

    CString number;
    CVarnholt_Send::VarnSend_DecodeCodedDecimal(number, r.uRangeCode);
    out[8] = in.formatTorque ? in.formatTorque(number) : number;

    CString accuracy = CVarnholt_Send::VarnSend_DecodeAccuracyClass(r.ucAccuracyCode);
    if (accuracy.Find(NOT_AVAILABLE) < 0)
        accuracy = ConvertDecimalSeparator(accuracy, L) + " %";
    out[9] = accuracy;

    if (in.uncertaintyValid)
    {
        // %f prints 0.05 as "0.050000", hence the stripping of zeros; it happens while the text
        // still has its decimal point, before the separator is localized.
        const CString digits = CMeasureAdjustSettings::LocalizeDecimalSeparator(
            L, CMeasureAdjustSettings::StripTrailingZeros(CString::Formatted("%f", in.uncertainty)));
        out[10] = " " + digits + " %";
    }

    // State 2 puts text 5125 in slot 11, state 3 puts it in slot 13; the other slot gets 5187, and
    // in any other state both do. Slot 14 has a date only in state 3 and otherwise stays "n.a.",
    // while the factory date in slot 12 is written in every state.
    const BYTE state = r.ucCalibState;
    out[11] = state == 2 ? LangText(5125, L) : LangText(5187, L);
    out[12] = DateOf(r.sFactoryCalib, L);
    if (state == 3)
    {
        out[13] = LangText(5125, L);
        if (in.userEqualsFactory)
            out[13] += "*";
        out[14] = DateOf(r.sUserCalib, L);
    }
    else
        out[13] = LangText(5187, L);
    if (r.uPulsesPerRev >= 6 && r.uPulsesPerRev <= 1000000)
        out[15] = Decimal(r.uPulsesPerRev);
    return out;
}

void CDlgSensorInformation::FormatSensorValues(int languageOffset)
{
    if (!IsCreated() || !m_pMainFrame)
        return;
    SensorValueInput in;
    in.record = &m_pMainFrame->GetSensorInfo();
    in.uncertainty = m_pMainFrame->GetActiveUncertainty(&in.uncertaintyValid);
    in.userEqualsFactory = m_pMainFrame->IsUserCalibEqualFactory();
    in.languageOffset = languageOffset;
    in.formatTorque = [host = m_pMainFrame](const CString& value)
    { return host->FormatTorqueWithUnit(value, nullptr, nullptr, nullptr); };
    const auto texts = FormatSensorValues(in);
    for (int i = 0; i < SENSOR_VALUE_COUNT; ++i)
        if (CWnd* w = GetDlgItem(kSensorValueIds[i]))
            w->SetWindowText(texts[i]);
}

void CDlgSensorInformation::ClearValueTexts()
{
    if (!IsCreated())
        return;
    for (UINT id : kSensorValueIds)
        if (CWnd* w = GetDlgItem(id))
            w->SetWindowText(NOT_AVAILABLE);
}

// FALSE means that a caption is missing from the string table; the other captions and the values
// are still set, so it says nothing about the sensor.
BOOL CDlgSensorInformation::FillInformation()
{
    if (!IsCreated())
        return FALSE;
    const int L = m_pMainFrame ? m_pMainFrame->GetLanguageOffset() : 0;
    BOOL found = TRUE;
    for (const Caption& c : kCaptions)
    {
        CString text;
        if (!CStringTable::Builtin().Lookup(c.text + static_cast<UINT>(L), text))
            found = FALSE;
        if (c.colon)
            text += ":";
        if (CWnd* w = GetDlgItem(c.control))
            w->SetWindowText(text);
    }
    const CString port = m_pMainFrame ? m_pMainFrame->GetChosenPortText() : CString();
    // Without a chosen port, or when its text equals the port status text, the values go back to
    // "n.a." so that none stay from an earlier sensor.
    if (!port.IsEmpty() && port != m_pMainFrame->GetPortStatusText())
        FormatSensorValues(L);
    else
        ClearValueTexts();
    return found;
}

void CDlgSensorInformation::LayoutControls()
{
    CWnd* view = GetParent();
    if (!view || !IsCreated())
        return;
    CRect client;
    view->GetClientRect(&client);
    const int cx = client.Width();
    const int cy = client.Height();
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // The group box keeps its margins until it reaches 475 by 437 and then stops shrinking. The
    // branches meet at the limit: 494 - 19 and 452 - 15 give the same sizes, and a width of 600
    // gives 581.
    const int w = cx < 494 ? 475 : cx - 19;
    const int h = cy < 452 ? 437 : cy - 15;
    if (CWnd* group = GetDlgItem(1058))
        group->SetWindowPos(nullptr, client.left + 10, client.top + 5, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDlgSensorInformation::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_bFirstInit)
    {
        if (!m_pMainFrame)
            m_pMainFrame = dynamic_cast<ISensorInformationHost*>(AfxGetMainWnd());
        if (m_pMainFrame && !m_pMainFrame->IsStartUpPending())
            LayoutControls();
        m_bFirstInit = 0;
    }
    return TRUE;
}

void CDlgSensorInformation::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // Refilled on every show, not only after a language switch: a connection lost while the page
    // was hidden must not leave the lost sensor's values on it.
    if (show && m_pMainFrame && !m_pMainFrame->IsStartUpPending())
    {
        FillInformation();
        m_bLanguageChanged = 0;
    }
}

void CDlgSensorInformation::OnPaint()
{
    CDialog::OnPaint();
    if (m_pMainFrame && !m_pMainFrame->IsStartUpPending() && IsWindowVisible())
        LayoutControls();
}

// ---- sensor report ----

namespace
{
constexpr UINT TEXT_REPORT_NOT_WRITTEN = 5977;
constexpr UINT TEXT_REPORT_WRITE_FAILED = 5978;
} // namespace

ISensorReportHost* CDlgSensorInformation::ReportHost()
{
    if (!m_pReportHost)
        m_pReportHost = dynamic_cast<ISensorReportHost*>(m_pMainFrame);
    return m_pReportHost;
}

void CDlgSensorInformation::OnTimer(UINT_PTR id)
{
    // Makes each tick a single shot; WriteSensorReport sets the timer again only while there is
    // something to wait for.
    KillTimer(id);
    if (id == TIMER_SENSOR_REPORT)
        WriteSensorReport(false);
}

// Each call does one step and returns without blocking: wait until the read can start, wait until
// it ends, then check and write. startRead begins the sequence afresh, even over one still
// waiting. With no user-data page or no window it returns before setting a timer, which ends a
// running sequence.
void CDlgSensorInformation::WriteSensorReport(bool startRead)
{
    ISensorReportHost* host = ReportHost();
    IUserDataPage* userData = host ? host->UserDataPage() : nullptr;
    if (!userData || !IsCreated())
        return;
    userData->CreateEditor();
    if (startRead)
    {
        // Right after an initialisation the protocol may still be switching the sensor's mode and
        // restarting it: the read starts once that is over, polled on the report's timer.
        m_bReportStartPending = true;
        m_iReportWaitPolls = 0;
        if (userData->StartReportRead())
            m_bReportStartPending = false;
        SetTimer(TIMER_SENSOR_REPORT, SENSOR_REPORT_POLL_MS);
        return;
    }
    if (m_bReportStartPending)
    {
        // Gives up at the 175th failed try, about 60 seconds at 345 ms each. After a successful
        // try IsReading is first asked on the next tick.
        if (userData->StartReportRead())
            m_bReportStartPending = false;
        else if (++m_iReportWaitPolls >= SENSOR_REPORT_MAX_WAIT_POLLS)
        {
            m_bReportStartPending = false;
            KillTimer(TIMER_SENSOR_REPORT);
            if (host->IsSensorReportOn())
                host->ShowMessage(LangText(TEXT_REPORT_NOT_WRITTEN, m_pMainFrame->GetLanguageOffset()),
                                  MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        SetTimer(TIMER_SENSOR_REPORT, SENSOR_REPORT_POLL_MS);
        return;
    }
    if (userData->IsReading())
    {
        SetTimer(TIMER_SENSOR_REPORT, SENSOR_REPORT_POLL_MS);
        return;
    }
    KillTimer(TIMER_SENSOR_REPORT);
    // Asked here, after the wait, because the report may have been switched off during the read;
    // then neither a file nor a message appears.
    if (!host->IsSensorReportOn())
        return;
    if (!userData->HasCompleteRead())
    {
        // A block never came: a report without the sensor's user data would state wrong bytes.
        host->ShowMessage(LangText(TEXT_REPORT_NOT_WRITTEN, m_pMainFrame->GetLanguageOffset()),
                          MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    WriteSensorReportFile();
}

// mkdir makes a single level, so a missing parent fails with ENOENT. errno must survive until the
// caller copies it, as it supplies the reason for the -1 case.
int CDlgSensorInformation::CreateReportDirectory(const CString& directory)
{
    if (mkdir(directory.GetString(), 0777) == 0)
        return 0;
    switch (errno)
    {
    case EEXIST:
        return 0;
    case ENOENT:
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    default:
        return -1;
    }
}

void CDlgSensorInformation::WriteSensorReportFile()
{
    ISensorReportHost* host = ReportHost();
    const int L = m_pMainFrame->GetLanguageOffset();
    const CString directory = host->GetSensorReportDirectory();
    const int made = CreateReportDirectory(directory);
    const int reason = errno;
    if (made != 0)
    {
        CString text = LangText(5257, L) + " '" + directory + "' " + LangText(5258, L);
        // A missing parent or a denied access the text says itself; anything else gets its reason.
        if (made != 3 && made != 5)
            text += "\n" + SystemErrorText(reason, L);
        host->ShowMessage(text, MB_OK | MB_ICONERROR);
        return;
    }

    // One moment names the file and dates its content; a name in use takes the next index, and
    // the file is only ever created, never opened over another report.
    const IClock& clock = host->ReportClock();
    m_tReportTime = clock.Now();
    const CString base = directory + "/" + host->GetSensorReportPrefix();
    CString name;
    int fd = -1;
    for (int index = 0; index <= 9999; ++index)
    {
        name = base + CDocumentationStorage::FormatStorageStamp(clock, m_tReportTime, index) + ".csv";
        // O_EXCL tests and creates in one step, so two writers cannot get the same name. EEXIST
        // moves on to the next index; another error ends the loop, since a new name would not cure
        // it.
        fd = open(name.GetString(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        // Only names all taken are a matter of other files; anything else the file system refused.
        const int error = errno;
        host->ShowMessage(error == EEXIST
                              ? host->ReportFileInUseMessage(name)
                              : LangText(5390, L) + " '" + name + "': " + SystemErrorText(error, L),
                          MB_OK | MB_ICONERROR);
        return;
    }
    CString text;
    BuildSensorReport(text);
    // Back to zero, so that a later BuildSensorReport call by itself takes the current time.
    m_tReportTime = 0;
    // A write that fails without setting errno would otherwise be explained by an old error; with
    // zero the message falls back to EIO.
    errno = 0;
    const bool written = WriteFileText(fd, text);
    int error = written ? 0 : errno;
    // Closing can be the first to report a failed write, so it counts as well; an error from the
    // write itself takes precedence.
    const bool closed = close(fd) == 0;
    if (!closed && error == 0)
        error = errno;
    if (!written || !closed)
    {
        unlink(name.GetString());
        CString message;
        // The language text is itself the format string, so each translation needs exactly one %s,
        // for the file name.
        message.Format(LangText(TEXT_REPORT_WRITE_FAILED, L).GetString(), name.GetString());
        message += "\n" + SystemErrorText(error ? error : EIO, L);
        host->ShowMessage(message, MB_OK | MB_ICONERROR);
    }
}

// Replaces the text and, as a side effect, refreshes the values on the page. Without hosts the
// text ends up empty. The order of lines and columns is the report's layout, so an insertion
// shifts whatever reads it by position.
void CDlgSensorInformation::BuildSensorReport(CString& text)
{
    text.Empty();
    ISensorReportHost* host = ReportHost();
    if (!host || !m_pMainFrame)
        return;
    const int L = m_pMainFrame->GetLanguageOffset();
    const CString S = host->GetReportColumnSeparator();
    const CString E = host->GetReportEndOfLine();
    auto T = [L](UINT id) { return LangText(id, L); };

    // The values as the page shows them, refreshed now.
    SensorValueInput in;
    in.record = &m_pMainFrame->GetSensorInfo();
    in.uncertainty = m_pMainFrame->GetActiveUncertainty(&in.uncertaintyValid);
    in.userEqualsFactory = m_pMainFrame->IsUserCalibEqualFactory();
    in.languageOffset = L;
    in.formatTorque = [h = m_pMainFrame](const CString& value)
    { return h->FormatTorqueWithUnit(value, nullptr, nullptr, nullptr); };
    const auto values = FormatSensorValues(in);
    FormatSensorValues(L);
    const SensorInfoRecord& sensor = m_pMainFrame->GetSensorInfo();

    const IClock& clock = host->ReportClock();
    const int64_t now = m_tReportTime != 0 ? m_tReportTime : clock.Now();
    std::tm t{};
    clock.LocalTime(now, t);
    // std::tm counts months from 0 and years from 1900: 4 and 125 become 5 and 2025.
    CString date = ::FormatDateText(t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, L);
    date.Trim();
    CString time = CDateTimeText::TimeTextOf(clock, L, now, true, true);
    time.Trim();
    if (L == 0)
        time = time.Left(8);
    CString port = host->GetPortManagerStatusText();
    if (const int blank = port.Find(' '); blank >= 0)
        port = port.Left(blank);

    text += T(5580) + "/" + T(5275) + ":" + S + "TORMEDA" + S + TORMEDA_VERSION_NUMBER + S + E;
    text += T(5370) + ":" + S + date + S + time + S + E;
    text += T(5565) + ":" + S + host->ReportComputerName() + S + port + S + E;
    CString type;
    // Stator types 4 and 7 are named by their type number, all others by the model text in
    // values[0], which can be "n.a.".
    if (sensor.ucStatorType == 4 || sensor.ucStatorType == 7)
        type = T(5570) + " " + T(5116) + " " + Decimal(sensor.ucStatorType);
    else
        type = values[0];
    text += T(5112) + ":" + S + type + S + E;
    text += T(5113) + ":" + S + values[1] + S + E;
    text += T(5566) + " (" + T(5114) + "/" + T(5115) + "):" + S + values[5] + S + values[7] + S + E;
    text += T(5118) + ":" + S + values[8] + S + E;
    text += T(5119) + ":" + S + values[9] + S + E;
    text += T(5217) + ":" + S + values[10] + S + E;
    // Caption and date switch together: state 3 reports the user calibration, every other state
    // the factory one.
    const bool user = sensor.ucCalibState == 3;
    CString adjustmentDate = user ? values[14] : values[12];
    adjustmentDate.Trim();
    text += T(5567) + "/" + T(5370) + ":" + S + T(user ? 5121 : 5120) + S + adjustmentDate + S + E;
    text += T(5501) + ":" + S + E;
    IUserDataPage* userData = host->UserDataPage();
    // Printed as 1 to 8 but requested as 0 to 7. Without a user-data page the eight lines stay,
    // with their caption only.
    for (int block = 1; block <= 8; ++block)
    {
        text += CString::Formatted("%s %d:%s", T(5530).GetString(), block, S.GetString());
        if (userData)
            userData->FormatBlockLine(&text, block - 1, S);
        text += E;
    }
}

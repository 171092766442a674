#include "CDlgSensorInformation.h"

#include "app/FrameTexts.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "protocol/CVarnholt_Send.h"

#include <cstdio>

const std::array<UINT, SENSOR_VALUE_COUNT> kSensorValueIds = {1045, 1047, 1081, 1084, 1049, 1051, 1054, 1055,
                                                              1062, 1064, 1248, 1071, 1067, 1070, 1069, 1074};

namespace
{
constexpr const char* NOT_AVAILABLE = "n.a.";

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

CDlgSensorInformation::CDlgSensorInformation(ISensorInformationHost* host) : CDialog(134), m_pMainFrame(host)
{
}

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
        char buf[64];
        std::snprintf(buf, sizeof buf, "%f", in.uncertainty);
        const CString digits = CMeasureAdjustSettings::LocalizeDecimalSeparator(
            L, CMeasureAdjustSettings::StripTrailingZeros(CString(buf)));
        out[10] = " " + digits + " %";
    }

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

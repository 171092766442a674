/*
 * Lets the user edit one axis of a chart on a page of the chart's property sheet. Fill copies the
 * axis into the members and controls; Apply reads the controls back, limits the values and writes
 * them to the axis. The range is edited as numbers or as dates with a step in whole units, while
 * the axis keeps dates and their step in days. m_bFilling marks the page's own writes, so that
 * they do not count as the user's edits. Chosen fonts go to the axis at once, without waiting for
 * Apply.
 */
#include "display/chart/CAxisDlg.h"

#include "display/chart/CXGraph.h"
#include "platform/COleDateTime.h"
#include "platform/CPrompt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace
{
// The position in both tables is the unit's index in the combo box, in SplitStep and in Apply, so
// entries may only be moved together.
constexpr int kUnitSeconds[4] = {1, 60, 3600, 86400};
constexpr const char* kUnitNames[4] = {"Seconds", "Minutes", "Hours", "Days"};
constexpr int kDlgSecondsPerDay = 86400;

// std::tm counts years from 1900 and months from 0, hence the two additions. When the conversion
// fails, the SYSTEMTIME is returned as it was constructed.
SYSTEMTIME ToSystemTime(double days)
{
    SYSTEMTIME st;
    std::tm tm{};
    if (COleDateTime(days).GetAsTm(&tm))
    {
        st.wYear = static_cast<WORD>(tm.tm_year + 1900);
        st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
        st.wDay = static_cast<WORD>(tm.tm_mday);
        st.wHour = static_cast<WORD>(tm.tm_hour);
        st.wMinute = static_cast<WORD>(tm.tm_min);
        st.wSecond = static_cast<WORD>(tm.tm_sec);
    }
    return st;
}

// The day of the date control and the time of day of the time control, in days.
double FromControls(const CDateTimeCtrl& date, const CDateTimeCtrl& time)
{
    SYSTEMTIME d, t;
    date.GetTime(d);
    time.GetTime(t);
    // The date control's time of day and the time control's day are ignored.
    return COleDateTime(d.wYear, d.wMonth, d.wDay, t.wHour, t.wMinute, t.wSecond);
}

// Line breaks of a format shown as the two characters "\n", and back.
CString EscapeBreaks(const CString& text)
{
    std::string out;
    for (char c : std::string(text.GetString()))
    {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return CString(out.c_str());
}

CString UnescapeBreaks(const CString& text)
{
    std::string in = text.GetString();
    std::string out;
    for (size_t i = 0; i < in.size(); ++i)
    {
        // A backslash at the very end or before another character is kept as typed.
        if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] == 'n')
        {
            out += '\n';
            ++i;
        }
        else
            out += in[i];
    }
    return CString(out.c_str());
}

// The number after the first '.' of a printf format; 0 without one.
int DecimalsOf(const CString& format)
{
    const std::string f = format.GetString();
    const size_t dot = f.find('.');
    // atoi stops at the conversion letter: for "%5.2f" it sees "2f" and returns 2.
    return dot == std::string::npos ? 0 : std::atoi(f.c_str() + dot + 1);
}
} // namespace

CAxisDlg::CAxisDlg(CChartPage* sheet, CXGraph* chart, bool isX, int index)
    : CChartSheetPage(kTemplateId, sheet), m_pGraph(chart), m_bX(isX), m_nIndex(index)
{
}

// Looked up afresh at each use, because the page holds only the axis's kind and index. Without a
// chart, or with an index outside the chart's present count, the result is null and the callers do
// nothing.
CXGraphAxis* CAxisDlg::Axis() const
{
    if (!m_pGraph || m_nIndex < 0)
        return nullptr;
    if (m_bX)
        return m_nIndex < m_pGraph->GetXAxisCount() ? m_pGraph->GetXAxis(m_nIndex) : nullptr;
    return m_nIndex < m_pGraph->GetYAxisCount() ? m_pGraph->GetYAxis(m_nIndex) : nullptr;
}

// Before the window exists only the choice is stored, and OnInitDialog fills the page from it
// later. On an open page the new axis's values replace edits not yet applied.
void CAxisDlg::SetAxis(bool isX, int index)
{
    m_bX = isX;
    m_nIndex = index;
    if (IsCreated())
        Fill();
}

// Picks a larger unit only when it divides the step evenly: 7200 gives 2 hours, 5400 gives 90
// minutes, 90 stays 90 seconds. The comparisons are strict, so exactly one unit is shown in the
// next smaller one: 86400 gives 24 hours.
void CAxisDlg::SplitStep(long long seconds, long long* count, int* unitIndex)
{
    int unit = 0;
    if (seconds > kDlgSecondsPerDay && seconds % kDlgSecondsPerDay == 0)
        unit = 3;
    else if (seconds > 3600 && seconds % 3600 == 0)
        unit = 2;
    else if (seconds > 60 && seconds % 60 == 0)
        unit = 1;
    *unitIndex = unit;
    *count = seconds / kUnitSeconds[unit];
}

// Runs in both directions: UpdateData(FALSE) writes the members to the controls, UpdateData(TRUE)
// reads them back. The grid style and the date and time controls are left out; Fill and Apply
// handle those directly.
void CAxisDlg::DoDataExchange(CDataExchange* pDX)
{
    CChartSheetPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TITLE, m_strTitle);
    DDX_Check(pDX, IDC_VISIBLE, m_bVisible);
    DDX_Check(pDX, IDC_AUTOSCALE, m_bAutoScale);
    DDX_Check(pDX, IDC_MARKERS, m_bMarkers);
    DDX_Check(pDX, IDC_GRID, m_bGrid);
    DDX_Check(pDX, IDC_DATETIME, m_bDateTime);
    DDX_Text(pDX, IDC_DECIMALS, m_nDecimals);
    DDX_Text(pDX, IDC_ARROWSIZE, m_nArrowSize);
    DDX_Text(pDX, IDC_TICKLENGTH, m_nTickLength);
    DDX_Text(pDX, IDC_MARKERSIZE, m_nMarkerSize);
    DDX_CBIndex(pDX, IDC_PLACEMENT, m_nPlacement);
    DDX_ColorButton(pDX, IDC_COLOR, m_crColor);
    DDX_ColorButton(pDX, IDC_GRIDCOLOR, m_crGridColor);
    DDX_Text(pDX, IDC_MIN, m_dMin);
    DDX_Text(pDX, IDC_MAX, m_dMax);
    DDX_Text(pDX, IDC_STEP, m_dStep);
    DDX_Text(pDX, IDC_STEPCOUNT, m_nStepCount);
    DDX_CBIndex(pDX, IDC_STEPUNIT, m_nStepUnit);
    DDX_Text(pDX, IDC_FORMAT, m_strFormat);
}

BOOL CAxisDlg::OnInitDialog()
{
    // Bound before the base class runs, because its first exchange selects combo box entries by
    // index and the entries must be there by then.
    CDataExchange bind(this, FALSE);
    DDX_Control(&bind, IDC_COLOR, m_Color);
    DDX_Control(&bind, IDC_GRIDCOLOR, m_GridColor);
    DDX_Control(&bind, IDC_GRIDSTYLE, m_GridStyle);
    DDX_Control(&bind, IDC_PLACEMENT, m_cbPlacement);
    DDX_Control(&bind, IDC_STEPUNIT, m_cbStepUnit);
    DDX_Control(&bind, IDC_MINDATE, m_MinDate);
    DDX_Control(&bind, IDC_MINTIME, m_MinTime);
    DDX_Control(&bind, IDC_MAXDATE, m_MaxDate);
    DDX_Control(&bind, IDC_MAXTIME, m_MaxTime);
    DDX_Control(&bind, IDC_DECIMALSPIN, m_SpinDecimals);
    DDX_Control(&bind, IDC_ARROWSPIN, m_SpinArrow);
    DDX_Control(&bind, IDC_TICKSPIN, m_SpinTick);
    DDX_Control(&bind, IDC_MARKERSPIN, m_SpinMarker);
    IPromptService* prompt = m_pSheet ? m_pSheet->GetPromptService() : nullptr;
    m_Color.SetPromptService(prompt);
    m_GridColor.SetPromptService(prompt);
    m_GridStyle.FillStyles();
    // The entry's position is the axis's placement value, 0 for Left and 1 for Right.
    m_cbPlacement.ResetContent();
    m_cbPlacement.AddString("Left");
    m_cbPlacement.AddString("Right");
    m_cbStepUnit.ResetContent();
    for (const char* unit : kUnitNames)
        m_cbStepUnit.AddString(unit);
    m_MinDate.SetFormat("dd'.'MM'.'yyyy");
    m_MaxDate.SetFormat("dd'.'MM'.'yyyy");
    m_MinTime.SetFormat("HH':'mm':'ss");
    m_MaxTime.SetFormat("HH':'mm':'ss");
    // These ranges are the ones Apply clamps to; change both together.
    m_SpinDecimals.SetRange32(0, 6);
    m_SpinArrow.SetRange32(1, 10);
    m_SpinTick.SetRange32(1, 10);
    m_SpinMarker.SetRange32(1, 20);
    // The first exchange writes the edits: no change of the user's.
    m_bFilling = true;
    CChartSheetPage::OnInitDialog();
    m_bFilling = false;
    Fill();
    EnableApply(false);
    return TRUE;
}

// Without an axis the page keeps what it shows. UpdateEnabling comes last because it reads the
// check boxes, which UpdateData(FALSE) has to set first.
void CAxisDlg::Fill()
{
    CXGraphAxis* axis = Axis();
    if (!axis)
        return;
    m_bFilling = true;
    m_strTitle = axis->m_strTitle;
    axis->GetRange(&m_dMin, &m_dMax, &m_dStep);
    m_bVisible = axis->GetVisible();
    m_bAutoScale = axis->m_bAutoScale;
    m_bMarkers = axis->m_bShowCurveMarkers;
    m_bGrid = axis->m_bShowGrid;
    m_bDateTime = axis->m_bDateTime;
    m_nArrowSize = axis->m_nArrowSize;
    m_nTickLength = axis->m_nTickLength;
    m_nMarkerSize = axis->m_nCurveMarkerSize;
    // Another placement value shows as no selection, and Apply then leaves the axis's value alone.
    m_nPlacement = axis->m_nPlacement == 0 || axis->m_nPlacement == 1 ? axis->m_nPlacement : -1;
    m_crColor = axis->GetColor();
    m_crGridColor = axis->m_crGridColor;
    if (m_bDateTime)
    {
        m_strFormat = EscapeBreaks(axis->m_strFormat);
        m_nDecimals = 1;
        long long count = 1;
        int unit = 0;
        // Rounding to whole seconds removes floating-point error: 5 minutes is held as 300 /
        // 86400, about 0.00347 days, and comes back as 300 seconds, shown as 5 minutes.
        SplitStep(std::llround(m_dStep * kDlgSecondsPerDay), &count, &unit);
        m_nStepCount = static_cast<int>(count);
        m_nStepUnit = unit;
        // Both controls of a pair get the full value; FromControls later takes the day from one
        // and the time from the other.
        m_MinDate.SetTime(ToSystemTime(m_dMin));
        m_MinTime.SetTime(ToSystemTime(m_dMin));
        m_MaxDate.SetTime(ToSystemTime(m_dMax));
        m_MaxTime.SetTime(ToSystemTime(m_dMax));
    }
    else
    {
        m_nDecimals = DecimalsOf(axis->m_strFormat);
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        // A numeric range gives no useful date, so the date controls start from the present time.
        for (CDateTimeCtrl* c : {&m_MinDate, &m_MinTime, &m_MaxDate, &m_MaxTime})
            c->SetTime(now);
    }
    UpdateData(FALSE);
    m_GridStyle.SetCurSel(
        axis->m_nGridStyle >= 0 && axis->m_nGridStyle < CLineStyleListBox::kStyles ? axis->m_nGridStyle : -1);
    m_SpinDecimals.SetPos(m_nDecimals);
    m_SpinArrow.SetPos(m_nArrowSize);
    m_SpinTick.SetPos(m_nTickLength);
    m_SpinMarker.SetPos(m_nMarkerSize);
    m_bFilling = false;
    UpdateEnabling();
}

const CMessageMap* CAxisDlg::GetMessageMap() const
{
    using M = MapOf<CAxisDlg>;
    // Setting a check box, combo box or list box from code sends no click or selection message, so
    // those go straight to OnChanged. Setting an edit's text does send EN_CHANGE, so edits pass
    // through OnEdit and its m_bFilling test.
    static const CMessageMap map{CChartSheetPage::GetMessageMap(),
                                 {M::Command(IDC_TITLEFONT, BN_CLICKED, &CAxisDlg::OnTitleFont),
                                  M::Command(IDC_LABELFONT, BN_CLICKED, &CAxisDlg::OnLabelFont),
                                  M::Command(IDC_VISIBLE, BN_CLICKED, &CAxisDlg::OnChanged),
                                  M::Command(IDC_AUTOSCALE, BN_CLICKED, &CAxisDlg::OnChanged),
                                  M::Command(IDC_MARKERS, BN_CLICKED, &CAxisDlg::OnChanged),
                                  M::Command(IDC_GRID, BN_CLICKED, &CAxisDlg::OnChanged),
                                  M::Command(IDC_DATETIME, BN_CLICKED, &CAxisDlg::OnChanged),
                                  M::Command(IDC_GRIDSTYLE, LBN_SELCHANGE, &CAxisDlg::OnChanged),
                                  M::Command(IDC_PLACEMENT, CBN_SELCHANGE, &CAxisDlg::OnChanged),
                                  M::Command(IDC_STEPUNIT, CBN_SELCHANGE, &CAxisDlg::OnChanged),
                                  M::Command(IDC_TITLE, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Command(IDC_DECIMALS, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Command(IDC_ARROWSIZE, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Command(IDC_TICKLENGTH, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Command(IDC_MARKERSIZE, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Command(IDC_MIN, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Command(IDC_MAX, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Command(IDC_STEP, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Command(IDC_STEPCOUNT, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Command(IDC_FORMAT, EN_CHANGE, &CAxisDlg::OnEdit),
                                  M::Notify(IDC_MINDATE, DTN_DATETIMECHANGE, &CAxisDlg::OnDateTimeChange),
                                  M::Notify(IDC_MINTIME, DTN_DATETIMECHANGE, &CAxisDlg::OnDateTimeChange),
                                  M::Notify(IDC_MAXDATE, DTN_DATETIMECHANGE, &CAxisDlg::OnDateTimeChange),
                                  M::Notify(IDC_MAXTIME, DTN_DATETIMECHANGE, &CAxisDlg::OnDateTimeChange)}};
    return &map;
}

void CAxisDlg::OnEdit()
{
    if (!m_bFilling)
        OnChanged();
}

void CAxisDlg::OnDateTimeChange(NMHDR*, LRESULT* result)
{
    OnEdit();
    *result = 0;
}

void CAxisDlg::OnChanged()
{
    CChartSheetPage::OnChanged();
    UpdateEnabling();
}

// Reads the check boxes and not the members, which keep their old values until UpdateData(TRUE).
// Auto scale disables both sets of range fields; without it the date check box decides which set
// is open.
void CAxisDlg::UpdateEnabling()
{
    auto checked = [this](UINT id)
    {
        auto* b = dynamic_cast<CButton*>(GetDlgItem(id));
        return b && b->GetCheck() != 0;
    };
    const bool autoScale = checked(IDC_AUTOSCALE);
    const bool dateTime = checked(IDC_DATETIME);
    auto enable = [this](std::initializer_list<UINT> ids, bool on)
    {
        for (UINT id : ids)
        {
            if (CWnd* w = GetDlgItem(id))
                w->EnableWindow(on ? TRUE : FALSE);
        }
    };
    enable({IDC_MIN, IDC_MAX, IDC_STEP}, !autoScale && !dateTime);
    enable({IDC_MINDATE, IDC_MINTIME, IDC_MAXDATE, IDC_MAXTIME, IDC_STEPCOUNT, IDC_STEPUNIT},
           dateTime && !autoScale);
    enable({IDC_DECIMALS, IDC_DECIMALSPIN, IDC_PLACEMENT}, !dateTime);
    enable({IDC_FORMAT}, dateTime);
}

// The font is set on the axis as soon as the dialog is confirmed, and Apply has no part in it.
// CF_INITTOLOGFONTSTRUCT makes the dialog open with the axis's present font.
void CAxisDlg::OnTitleFont()
{
    CXGraphAxis* axis = Axis();
    if (!axis)
        return;
    CFontChoice choice;
    axis->m_TitleFont.GetLogFont(&choice.font);
    choice.flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    if (Prompt().ChooseFont(choice))
        axis->SetTitleFont(&choice.font);
}

void CAxisDlg::OnLabelFont()
{
    CXGraphAxis* axis = Axis();
    if (!axis)
        return;
    CFontChoice choice;
    axis->m_LabelFont.GetLogFont(&choice.font);
    choice.flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    if (Prompt().ChooseFont(choice))
        axis->SetLabelFont(&choice.font);
}

// Nothing is written when there is no axis or the exchange fails. Otherwise the range is set
// before the number format is chosen, because the format depends on it.
void CAxisDlg::Apply()
{
    CXGraphAxis* axis = Axis();
    if (!axis || !UpdateData(TRUE))
        return;
    // The page's ranges hold for typed values too.
    m_nDecimals = std::clamp(m_nDecimals, 0, 6);
    m_nArrowSize = std::clamp(m_nArrowSize, 1, 10);
    m_nTickLength = std::clamp(m_nTickLength, 1, 10);
    m_nMarkerSize = std::clamp(m_nMarkerSize, 1, 20);
    m_nStepCount = std::clamp(m_nStepCount, 1, 22118400);
    // Without a selection the index is negative and the axis keeps its style.
    const int gridStyle = m_GridStyle.GetCurSel();
    if (gridStyle >= 0)
        axis->m_nGridStyle = gridStyle;
    axis->m_strTitle = m_strTitle;
    axis->m_bAutoScale = m_bAutoScale;
    axis->SetVisible(m_bVisible);
    if (!m_bAutoScale)
    {
        if (m_bDateTime)
        {
            const double min = FromControls(m_MinDate, m_MinTime);
            const double max = FromControls(m_MaxDate, m_MaxTime);
            const int unit = m_nStepUnit >= 0 && m_nStepUnit < 4 ? kUnitSeconds[m_nStepUnit] : 1;
            // The cast comes first so that the product is formed in double: the largest count in
            // days is about 1.9e12 seconds, too large for an int. 15 minutes give 15 * 60 / 86400,
            // about 0.0104 days.
            const double step = static_cast<double>(m_nStepCount) * unit / kDlgSecondsPerDay;
            axis->SetCurrentRange(min, max, step);
        }
        else
            axis->SetCurrentRange(m_dMin, m_dMax, m_dStep);
    }
    axis->m_bShowGrid = m_bGrid;
    if (m_nPlacement >= 0)
        axis->m_nPlacement = m_nPlacement;
    if (m_bDateTime)
        axis->m_strFormat = UnescapeBreaks(m_strFormat);
    else
    {
        double min = 0, max = 0, step = 0;
        // Read back from the axis, so that under auto scale its own range decides the notation. A
        // range of 0 to 2000000 gives exponent form, 0 to 1000000 does not, and zero does not
        // count as tiny.
        axis->GetRange(&min, &max, &step);
        auto tiny = [](double v) { return v != 0.0 && std::fabs(v) < 0.000001; };
        const bool exponential =
            std::fabs(min) > 1000000 || std::fabs(max) > 1000000 || tiny(min) || tiny(max);
        CString format;
        // The doubled percent sign comes out as one: 2 decimals give "%5.2f" or "%5.2e", and
        // DecimalsOf finds the 2 again at the next Fill.
        format.Format(exponential ? "%%5.%de" : "%%5.%df", m_nDecimals);
        axis->m_strFormat = format;
    }
    axis->SetColor(m_crColor);
    axis->m_crGridColor = m_crGridColor;
    axis->m_nArrowSize = m_nArrowSize;
    axis->m_nTickLength = m_nTickLength;
    axis->m_nCurveMarkerSize = m_nMarkerSize;
    axis->m_bDateTime = m_bDateTime;
    axis->m_bShowCurveMarkers = m_bMarkers;
    // Many values above are plain assignments to the axis's fields, so the chart is invalidated
    // once, after the last of them.
    if (m_pGraph)
        m_pGraph->InvalidateChart(true);
}

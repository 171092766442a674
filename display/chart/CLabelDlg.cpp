/*
 * Edits a chart label's colours, font, alignment, curve and border. OnInitDialog copies the
 * label's settings into members, DoDataExchange moves them between members and controls, and Apply
 * writes them back and repaints the chart. The font and text colour bypass this path: OnFont
 * writes them to the label at once. The Apply button is enabled while there are changes that Apply
 * has not yet handled.
 */
#include "display/chart/CLabelDlg.h"

#include "display/chart/CXGraphDataSerie.h"
#include "display/chart/CXGraphLabel.h"
#include "platform/CPrompt.h"

CLabelDlg::CLabelDlg(CXGraphLabel& label, IPromptService* prompt, CWnd* parent)
    : CDialog(kTemplateId, parent), m_Label(label), m_pPrompt(prompt)
{
}

void CLabelDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Controls are bound before the value exchanges. This runs again at each UpdateData, and
    // DDX_Control leaves a control that is already attached alone.
    DDX_Control(pDX, IDC_BKCOLOR, m_BkColor);
    DDX_Control(pDX, IDC_ALIGNMENT, m_cbAlignment);
    DDX_Control(pDX, IDC_CURVE, m_cbCurve);
    DDX_ColorButton(pDX, IDC_BKCOLOR, m_crBackColor);
    DDX_CBIndex(pDX, IDC_ALIGNMENT, m_nAlignment);
    DDX_CBIndex(pDX, IDC_CURVE, m_nCurve);
    DDX_Check(pDX, IDC_BORDER, m_bBorder);
    DDX_Check(pDX, IDC_TRANSPARENT, m_bTransparent);
}

BOOL CLabelDlg::OnInitDialog()
{
    m_crBackColor = m_Label.m_crBackColor;
    // The alignment list holds DT_LEFT, DT_CENTER and DT_RIGHT in that order.
    m_nAlignment = static_cast<int>(m_Label.m_nFormat);
    m_nCurve = m_Label.m_nCurve;
    m_bBorder = m_Label.m_bBorder;
    m_bTransparent = m_Label.m_bTransparent;

    // The controls are bound (and the lists filled) before the values go in.
    CDataExchange bind(this, FALSE);
    // The base version is called by name, because this class's own override would also push the
    // values into lists that are still empty.
    CDialog::DoDataExchange(&bind);
    DDX_Control(&bind, IDC_BKCOLOR, m_BkColor);
    DDX_Control(&bind, IDC_ALIGNMENT, m_cbAlignment);
    DDX_Control(&bind, IDC_CURVE, m_cbCurve);
    m_BkColor.SetPromptService(m_pPrompt);
    m_cbAlignment.ResetContent();
    for (const char* text : {"Left", "Centered", "Right"})
        m_cbAlignment.AddString(text);
    m_cbCurve.ResetContent();
    if (IXGraph* graph = m_Label.GetGraph())
    {
        for (int i = 0; i < graph->GetCurveCount(); ++i)
        {
            CString entry;
            // Entries follow the chart's curve order, so the list index is the curve index; only
            // the text counts from 1, curve 0 showing as "01".
            entry.Format("%02d %s", i + 1, graph->GetCurve(i)->GetLabel().GetString());
            m_cbCurve.AddString(entry);
        }
    }
    // The base's UpdateData(FALSE) puts the members into the controls, and the combo selections
    // need their entries by then.
    CDialog::OnInitDialog();
    if (CWnd* apply = GetDlgItem(IDC_APPLY))
        apply->EnableWindow(FALSE);
    return TRUE;
}

const CMessageMap* CLabelDlg::GetMessageMap() const
{
    using M = MapOf<CLabelDlg>;
    // A new control needs an entry here leading to OnChanged, besides its exchange, loading and
    // Apply lines, or editing it leaves the Apply button disabled.
    static const CMessageMap map{CDialog::GetMessageMap(),
                                 {M::Command(IDC_APPLY, BN_CLICKED, &CLabelDlg::OnApply),
                                  M::Command(IDC_FONT, BN_CLICKED, &CLabelDlg::OnFont),
                                  M::Command(IDC_BORDER, BN_CLICKED, &CLabelDlg::OnChanged),
                                  M::Command(IDC_TRANSPARENT, BN_CLICKED, &CLabelDlg::OnChanged),
                                  M::Command(IDC_ALIGNMENT, CBN_SELCHANGE, &CLabelDlg::OnChanged),
                                  M::Command(IDC_CURVE, CBN_SELCHANGE, &CLabelDlg::OnChanged),
                                  M::Message(WM_COLOURPOPUP_SELCHANGE, &CLabelDlg::OnSelChange)}};
    return &map;
}

void CLabelDlg::OnChanged()
{
    if (CWnd* apply = GetDlgItem(IDC_APPLY))
        apply->EnableWindow(TRUE);
}

LRESULT CLabelDlg::OnSelChange(WPARAM, LPARAM)
{
    // The chosen colour is not taken from the message; Apply reads it from the button through
    // UpdateData.
    OnChanged();
    return 0;
}

void CLabelDlg::OnFont()
{
    CFontChoice choice;
    m_Label.m_Font.GetLogFont(&choice.font);
    choice.color = m_Label.m_crTextColor;
    choice.flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    // Cancelling the font prompt leaves the label and the Apply button as they were.
    if (!ColourPickerPrompt(m_pPrompt).ChooseFont(choice))
        return;
    m_Label.SetFont(&choice.font);
    m_Label.m_crTextColor = choice.color;
    OnChanged();
}

void CLabelDlg::Apply()
{
    // When the exchange fails, the label keeps its old settings and the button stays enabled.
    if (!UpdateData(TRUE))
        return;
    m_Label.m_crBackColor = m_crBackColor;
    // No selection reads as -1, which the cast would turn into a huge format value. "Right" is
    // index 2, the value of DT_RIGHT.
    if (m_nAlignment >= 0)
        m_Label.m_nFormat = static_cast<UINT>(m_nAlignment);
    m_Label.m_nCurve = m_nCurve;
    m_Label.m_bBorder = m_bBorder;
    m_Label.m_bTransparent = m_bTransparent;
    if (IXGraph* graph = m_Label.GetGraph())
        graph->InvalidateChart(true);
    if (CWnd* apply = GetDlgItem(IDC_APPLY))
        apply->EnableWindow(FALSE);
}

void CLabelDlg::OnApply()
{
    Apply();
}

void CLabelDlg::OnOK()
{
    // Apply reads the controls, so it must run before the base ends the dialog.
    Apply();
    CDialog::OnOK();
}

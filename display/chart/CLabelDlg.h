#pragma once
// The label dialog: background colour, font and text colour, alignment, the curve the label
// points to, border and transparency of one chart label. Modal; OK and Apply write back.

#include "display/chart/CColorButton.h"
#include "platform/CComboBox.h"
#include "platform/CDialog.h"

class CXGraphLabel;
class IPromptService;

class CLabelDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 5012;
    static constexpr UINT IDC_BKCOLOR = 6007;
    static constexpr UINT IDC_FONT = 6068;
    static constexpr UINT IDC_ALIGNMENT = 6056;
    static constexpr UINT IDC_CURVE = 6071;
    static constexpr UINT IDC_BORDER = 6054;
    static constexpr UINT IDC_TRANSPARENT = 6078;
    static constexpr UINT IDC_APPLY = 5002;

    // prompt: where the font and colour choosers go (null: the program's own).
    CLabelDlg(CXGraphLabel& label, IPromptService* prompt = nullptr, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    const CMessageMap* GetMessageMap() const override;

    CColorButton m_BkColor;
    CComboBox m_cbAlignment;
    CComboBox m_cbCurve;

private:
    void OnApply();
    void OnChanged();
    void OnFont();
    LRESULT OnSelChange(WPARAM, LPARAM);
    void Apply();

    CXGraphLabel& m_Label;
    IPromptService* m_pPrompt;
    COLORREF m_crBackColor = 0;
    int m_nAlignment = 0;
    int m_nCurve = -1;
    bool m_bBorder = false;
    bool m_bTransparent = false;
};

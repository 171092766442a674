#include "CView.h"

#include "CPageHost.h"

QWidget* CFormView::CreateHost(QWidget* parent, DWORD)
{
    auto* host = new CPageHost(parent);
    ApplyDialogFont(host);
    return host;
}

BOOL CFormView::Create(const char* className, const char* text, DWORD style, const CRect& rect, CWnd* parent,
                       UINT id)
{
    DlgTemplate t;
    if (!LoadDialogTemplate(m_templateId, t))
        return FALSE;
    CRect r = rect;
    if (r.IsRectEmpty())
        r = CRect(0, 0, DluToPixelX(t.cx), DluToPixelY(t.cy));
    if (!CWnd::Create(className, text, style | WS_CHILD, r, parent, id))
        return FALSE;
    UINT defId = 0;
    if (!CreateTemplateControls(*this, t, defId))
    {
        DestroyWindow();
        return FALSE;
    }
    m_defId = defId;
    return TRUE;
}

void CFormView::OnInitialUpdate()
{
    UpdateData(FALSE);
    CView::OnInitialUpdate();
}

BOOL CFormView::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

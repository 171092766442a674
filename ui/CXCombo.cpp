#include "CXCombo.h"

#include "CXListCtrl.h"

#include <QTableWidget>

CXCombo::CXCombo(CXListCtrl* list) : CAdvComboBox(list), m_pListCtrl(list) {}

void CXCombo::OnHostAttached()
{
    CAdvComboBox::OnHostAttached();
    // A frameless child of the list's rows rather than a top-level window: the desktop need not
    // allow placing windows, and the WS_POPUP style still keeps the page's dialog keys away.
    auto* table = qobject_cast<QTableWidget*>(m_pListCtrl->Host());
    if (!m_host || !table)
        return;
    const QPoint offset = table->viewport()->geometry().topLeft();
    m_host->setParent(table->viewport(), Qt::Widget);
    m_host->setGeometry(m_rcCell.left - offset.x(), m_rcCell.top - offset.y(), m_rcCell.Width(),
                        m_rcCell.Height());
}

void CXCombo::OnCancelChoice()
{
    if (m_pListCtrl && m_pListCtrl->GetSafeHwnd())
        m_pListCtrl->SendMessage(WM_XCOMBOLIST_VK_ESCAPE);
}

void CXCombo::OnCompleteChoice()
{
    if (m_pListCtrl && m_pListCtrl->GetSafeHwnd())
        m_pListCtrl->SendMessage(WM_XCOMBOLIST_COMPLETE);
}

void CXCombo::OnKillFocus(CWnd* newWnd)
{
    // The combo's own handling cancels (timer 2, armed first, wins); the completion follows.
    CAdvComboBox::OnKillFocus(newWnd);
    if (GetSafeHwnd())
        OnCompleteChoice();
}

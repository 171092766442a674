/*
 * Runs a tab control on a Qt tab bar and turns the user's tab changes into notifications for the
 * parent window. A left press on another tab first asks the parent, and a refusal keeps the press
 * from Qt; if it goes through, Qt's currentChanged signal leads to the report. Insertions,
 * deletions and selections by the program run inside Quietly, which raises the host's m_quiet flag
 * so that the same signal is swallowed. The item methods look up the host afresh and return a
 * failure value when it is gone.
 */
#include "CTabCtrl.h"

#include <QMouseEvent>
#include <QTabBar>

namespace
{
class CTabHost : public CHost<QTabBar>
{
public:
    explicit CTabHost(QWidget* parent) : CHost<QTabBar>(parent)
    {
        setExpanding(false);
        setDrawBase(true);
        QObject::connect(this, &QTabBar::currentChanged, this,
                         [this](int)
                         {
                             if (m_quiet)
                                 return;
                             NMHDR hdr;
                             if (CWnd* w = CWnd::FromWidget(this))
                                 w->NotifyParent(hdr, TCN_SELCHANGE);
                         });
    }
    // True while the program itself changes the tabs; currentChanged is then not passed on.
    bool m_quiet = false;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        const int at = tabAt(e->position().toPoint());
        // tabAt gives -1 beside the tabs, and a press on the current tab changes nothing, so
        // neither asks the parent.
        if (e->button() == Qt::LeftButton && at >= 0 && at != currentIndex())
        {
            NMHDR hdr;
            // The parent's handler may destroy this control, so the widget is checked again before
            // the base class uses it.
            const QPointer<QWidget> alive(this);
            CWnd* w = CWnd::FromWidget(this);
            if (w && w->NotifyParent(hdr, TCN_SELCHANGING) != 0)
                return;
            if (!alive)
                return;
        }
        QTabBar::mousePressEvent(e);
    }
};

CTabHost* TabsOf(const QPointer<QWidget>& host)
{
    return dynamic_cast<CTabHost*>(host.data());
}

// Changes made by the program report nothing.
template <class F> auto Quietly(CTabHost* tabs, F f)
{
    // The former value is put back rather than false, so a nested call does not end the quiet of
    // the outer one.
    const bool old = tabs->m_quiet;
    tabs->m_quiet = true;
    auto r = f();
    tabs->m_quiet = old;
    return r;
}
} // namespace

QWidget* CTabCtrl::CreateHost(QWidget* parent, DWORD)
{
    return new CTabHost(parent);
}

int CTabCtrl::InsertItem(int index, const char* text)
{
    CTabHost* tabs = TabsOf(m_host);
    if (!tabs || index < 0)
        return -1;
    // Qt makes the first tab inserted current and signals it, hence Quietly. An index past the end
    // appends: 9 with three tabs becomes 3.
    return Quietly(
        tabs, [&]
        { return tabs->insertTab(std::min(index, tabs->count()), CString(text ? text : "").ToQString()); });
}

BOOL CTabCtrl::DeleteItem(int index)
{
    CTabHost* tabs = TabsOf(m_host);
    if (!tabs || index < 0 || index >= tabs->count())
        return FALSE;
    return Quietly(tabs,
                   [&]
                   {
                       // Removing the current tab makes Qt choose another, which would otherwise
                       // be reported as the user's change.
                       tabs->removeTab(index);
                       return TRUE;
                   });
}

BOOL CTabCtrl::DeleteAllItems()
{
    CTabHost* tabs = TabsOf(m_host);
    if (!tabs)
        return FALSE;
    return Quietly(tabs,
                   [&]
                   {
                       while (tabs->count() > 0)
                           tabs->removeTab(tabs->count() - 1);
                       return TRUE;
                   });
}

int CTabCtrl::GetItemCount() const
{
    CTabHost* tabs = TabsOf(m_host);
    return tabs ? tabs->count() : 0;
}

CString CTabCtrl::GetItemText(int index) const
{
    CTabHost* tabs = TabsOf(m_host);
    return tabs && index >= 0 && index < tabs->count() ? CString::FromQString(tabs->tabText(index))
                                                       : CString();
}

BOOL CTabCtrl::SetItemText(int index, const char* text)
{
    CTabHost* tabs = TabsOf(m_host);
    if (!tabs || index < 0 || index >= tabs->count())
        return FALSE;
    tabs->setTabText(index, CString(text ? text : "").ToQString());
    return TRUE;
}

int CTabCtrl::GetCurSel() const
{
    CTabHost* tabs = TabsOf(m_host);
    return tabs ? tabs->currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int index)
{
    CTabHost* tabs = TabsOf(m_host);
    if (!tabs || index < 0 || index >= tabs->count())
        return -1;
    const int old = tabs->currentIndex();
    // Quietly stores what the function returns, so the lambda must return something; the 0 is
    // discarded.
    Quietly(tabs,
            [&]
            {
                tabs->setCurrentIndex(index);
                return 0;
            });
    return old;
}

BOOL CTabCtrl::GetItemRect(int index, CRect* r) const
{
    CTabHost* tabs = TabsOf(m_host);
    if (!tabs || !r || index < 0 || index >= tabs->count())
        return FALSE;
    // QRect's right() is the last pixel inside, while CRect's right edge is exclusive: a tab at 10
    // that is 50 wide ends at 60, not 59.
    const QRect t = tabs->tabRect(index);
    *r = CRect(t.left(), t.top(), t.left() + t.width(), t.top() + t.height());
    return TRUE;
}

void CTabCtrl::AdjustRect(BOOL larger, CRect* r) const
{
    CTabHost* tabs = TabsOf(m_host);
    if (!tabs || !r)
        return;
    // The display area lies under the row of tabs, inside a two-pixel border.
    const int row = tabs->count() > 0 ? tabs->tabRect(0).height() : tabs->sizeHint().height();
    // With a row 24 high, the window (0, 0, 200, 100) has the display area (2, 26, 198, 98), and
    // larger turns that back into the window.
    if (larger)
        *r = CRect(r->left - 2, r->top - row - 2, r->right + 2, r->bottom + 2);
    else
        *r = CRect(r->left + 2, r->top + row + 2, r->right - 2, r->bottom - 2);
}

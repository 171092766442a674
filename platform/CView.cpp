#include "CView.h"

#include "CPageHost.h"

#include <QEvent>
#include <QPointer>

#include <utility>
#include <vector>

namespace
{
// Sets the view's minimum size from the child's controls at their template places, and from the
// child's own least size, whenever the child is shown or sized.
class CChildExtentWatcher : public QObject
{
public:
    CChildExtentWatcher(QWidget* view, QWidget* child) : QObject(child), m_view(view), m_child(child)
    {
        for (QWidget* w : child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            m_placed.emplace_back(w, w->geometry());
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show || e->type() == QEvent::Resize)
            Fit();
        return false;
    }

private:
    // Room beyond the last control, so it does not end on the view's edge.
    static constexpr int kMargin = 10;
    void Fit()
    {
        if (!m_view || !m_child || !m_child->isVisibleTo(m_view))
            return;
        QRect reach;
        for (const auto& [w, placed] : m_placed)
            if (w && !w->isHidden() && w->geometry() == placed)
                reach |= placed;
        QSize least = reach.isEmpty() ? QSize(0, 0)
                                      : QSize(m_child->x() + reach.right() + 1 + kMargin,
                                              m_child->y() + reach.bottom() + 1 + kMargin);
        // A child that places its controls itself says how small it may get.
        if (!m_child->minimumSize().isNull())
            least = least.expandedTo(
                QSize(m_child->x() + m_child->minimumWidth(), m_child->y() + m_child->minimumHeight()));
        if (m_view->minimumSize() != least)
            m_view->setMinimumSize(least);
    }
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_child;
    std::vector<std::pair<QPointer<QWidget>, QRect>> m_placed;
};
} // namespace

void CView::FollowChildExtent(CWnd* child)
{
    if (!Host() || !child || !child->Host())
        return;
    child->Host()->installEventFilter(new CChildExtentWatcher(Host(), child->Host()));
}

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

/*
 * Shows a CMenu model as a real or a scripted popup and delivers the pick. TrackPopupMenu asks
 * GetMenuRunner for the current runner, whose Run returns an id, and then either returns that id
 * or posts it to the owner. Owner-drawn items take a side path: an action's text holds only a tag
 * with the item's index, and a style set on the QMenu turns the tag back into the model's item and
 * calls the model's MeasureItem and DrawItem. The tag and the model pointer kept as a widget
 * property must therefore both describe the same menu.
 */
#include "CMenuRunner.h"

#include "CDC.h"
#include "CModalLoop.h"
#include "CSysInfo.h"
#include "CWnd.h"

#include <QAction>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace
{
IMenuRunner* s_runner = nullptr;
constexpr QChar kTagMark(0x1F);
const char* const kModelProperty = "tormedaMenuModel";

// The item of an owner-drawn action, from its tag and the menu's model; null for others.
const CMenu::Item* TaggedItem(const QStyleOption* opt, const QWidget* widget, CMenu** model)
{
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (!mi || !widget || !mi->text.startsWith(kTagMark))
        return nullptr;
    // The property holds a bare address, so the model must outlive the realised menu, and a menu
    // without the property yields null here.
    auto* m = reinterpret_cast<CMenu*>(widget->property(kModelProperty).value<quintptr>());
    bool ok = false;
    // The digits after the mark are the item's position: mark plus "3" gives index 3. The bounds
    // check below refuses an index the model no longer has, as when items were removed after the
    // menu was realised.
    const int index = mi->text.mid(1).toInt(&ok);
    if (!m || !ok || index < 0 || index >= m->GetMenuItemCount())
        return nullptr;
    *model = m;
    return &m->Items()[static_cast<size_t>(index)];
}

// Measures and draws owner-drawn items through their menu; the panel is flat, so an item's
// rectangle is exactly what it measured.
class COwnerDrawStyle : public QProxyStyle
{
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                           const QWidget* widget) const override
    {
        CMenu* model = nullptr;
        if (type == CT_MenuItem)
            if (const CMenu::Item* item = TaggedItem(opt, widget, &model))
            {
                // Measuring happens outside any paint event, so there is no painter to use; a
                // one-pixel image gives the DC something to measure text against.
                QImage scratch(1, 1, QImage::Format_RGB32);
                CDC dc;
                dc.AttachImage(&scratch, true);
                CFont font;
                font.FromQFont(widget->font());
                dc.SelectObject(&font);
                MEASUREITEMSTRUCT mis;
                mis.CtlType = ODT_MENU;
                mis.itemID = item->id;
                mis.itemData = item->data;
                mis.hDC = &dc;
                model->MeasureItem(&mis);
                // The system widens every owner-drawn item by the check-mark column it keeps
                // beside it; without it the longest texts are clipped.
                const int width = static_cast<int>(mis.itemWidth) + GetSystemMetrics(SM_CXMENUCHECK) - 1;
                return QSize(width, static_cast<int>(mis.itemHeight));
            }
        return QProxyStyle::sizeFromContents(type, opt, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* opt, QPainter* painter,
                     const QWidget* widget) const override
    {
        CMenu* model = nullptr;
        if (element == CE_MenuItem)
            if (const CMenu::Item* item = TaggedItem(opt, widget, &model))
            {
                CDC dc;
                dc.AttachPainter(painter);
                CFont font;
                font.FromQFont(widget->font());
                dc.SelectObject(&font);
                DRAWITEMSTRUCT dis;
                dis.CtlType = ODT_MENU;
                dis.itemID = item->id;
                dis.itemData = item->data;
                dis.hDC = &dc;
                dis.rcItem = FromQRect(opt->rect);
                // Qt's state bits become the flags a DrawItem override expects. The check mark
                // comes from the model's own flags instead.
                if (opt->state & State_Selected)
                    dis.itemState |= ODS_SELECTED;
                if (!(opt->state & State_Enabled))
                    dis.itemState |= ODS_GRAYED | ODS_DISABLED;
                if (item->flags & MF_CHECKED)
                    dis.itemState |= ODS_CHECKED;
                model->DrawItem(&dis);
                // The system draws a popup item's arrow after the owner has drawn the item.
                if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
                    mi && mi->menuItemType == QStyleOptionMenuItem::SubMenu)
                {
                    QStyleOption arrow(*opt);
                    const int w = std::min(opt->rect.height(), 12);
                    // For a row 20 high whose right edge is 99, w is 12 and the arrow's box starts
                    // at x = 85.
                    arrow.rect = QRect(opt->rect.right() - w - 2, opt->rect.top(), w, opt->rect.height());
                    QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
                }
                // Returning here keeps the base style from painting the tag as if it were the
                // item's text.
                return;
            }
        QProxyStyle::drawControl(element, opt, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* opt, const QWidget* widget) const override
    {
        switch (metric)
        {
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, opt, widget);
        }
    }
};

// Copies one level only: a popup is marked as such but its own items are not recorded.
void Record(CMenu& menu, std::vector<CRecordingMenuRunner::Item>& out)
{
    for (const CMenu::Item& it : menu.Items())
    {
        CRecordingMenuRunner::Item r;
        r.id = it.id;
        r.text = it.text;
        r.checked = (it.flags & MF_CHECKED) != 0;
        r.separator = (it.flags & MF_SEPARATOR) != 0;
        r.ownerDraw = (it.flags & MF_OWNERDRAW) != 0;
        r.popup = it.popup != nullptr;
        out.push_back(r);
    }
}
} // namespace

QString OwnerDrawTag(int index)
{
    return QString(kTagMark) + QString::number(index);
}

void InstallOwnerDraw(QMenu* menu, CMenu* model)
{
    // Stored on each call, so a menu realised again points to its current model even when the
    // style is already in place.
    menu->setProperty(kModelProperty, QVariant::fromValue(reinterpret_cast<quintptr>(model)));
    if (!dynamic_cast<COwnerDrawStyle*>(menu->style()))
    {
        auto* style = new COwnerDrawStyle;
        // QWidget::setStyle does not take ownership, so the menu is made the parent and deletes
        // the style with itself.
        style->setParent(menu);
        menu->setStyle(style);
    }
}

void SetMenuRunner(IMenuRunner* runner)
{
    s_runner = runner;
}

IMenuRunner& GetMenuRunner()
{
    // Built on the first call and kept, so the returned reference stays valid. An installed runner
    // is not owned and must live until it is replaced.
    static CQtMenuRunner qtRunner;
    return s_runner ? *s_runner : qtRunner;
}

UINT CQtMenuRunner::Run(CMenu& menu, CPoint screen, CWnd* owner)
{
    QMenu qmenu(owner ? owner->Host() : nullptr);
    // Realised without an owner: the pick is returned, not sent.
    menu.RealizePopup(&qmenu, nullptr);
    QAction* picked = nullptr;
    {
        // The closer refers to the local qmenu, so this inner block ends the scope before qmenu is
        // destroyed.
        CModalLoop::CScope open([&qmenu] { qmenu.close(); });
        if (!CModalLoop::EndRequested())
            picked = qmenu.exec(QPoint(screen.x, screen.y));
    }
    return picked ? picked->data().toUInt() : 0;
}

UINT CRecordingMenuRunner::Run(CMenu& menu, CPoint screen, CWnd*)
{
    // Each call adds one entry to shown and one to points, so equal indexes describe the same
    // menu.
    shown.emplace_back();
    Record(menu, shown.back());
    points.push_back(screen);
    if (answers.empty())
        return 0;
    const UINT id = answers.front();
    answers.erase(answers.begin());
    return id;
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const CRect*)
{
    const UINT id = GetMenuRunner().Run(*this, {x, y}, owner);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(id);
    // The window may have gone while the menu was open, so it is checked again. Posting lets this
    // call return before the command's handler runs.
    if (id && owner && owner->IsCreated())
        owner->PostMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
}

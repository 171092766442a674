#pragma once
// Drives dialogs as a user would, modal ones included: OnNextModal(fn) runs fn once the next
// modal loop has started (a wizard queues one fn per dialog, in the order they open); Click,
// Type, Pick and PressKey act on the innermost running modal dialog, or on the page given to
// SetPage when none runs, so the dialog's notifications fire as they do for a user. Advance
// moves the virtual clock from inside a loop, firing its timers there.

#include "GuiFixture.h"
#include "platform/CComboBox.h"
#include "platform/CDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <algorithm>
#include <deque>
#include <functional>

class DialogDriver : public GuiFixture
{
protected:
    DialogDriver()
    {
        CDialog::SetModalStartHook(
            [this](CDialog& dlg)
            {
                if (m_steps.empty())
                {
                    ADD_FAILURE() << "dialog " << dlg.GetTemplateId() << " opened with no step queued for it";
                    dlg.EndDialog(-1);
                    return;
                }
                auto step = std::move(m_steps.front());
                m_steps.pop_front();
                step(dlg);
                if (dlg.IsModal() && !dlg.IsEnding())
                {
                    ADD_FAILURE() << "dialog " << dlg.GetTemplateId() << " still open after its step";
                    dlg.EndDialog(-1);
                }
            });
    }
    ~DialogDriver() override
    {
        CDialog::SetModalStartHook(nullptr);
        EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " modal step(s) never ran";
    }

    void OnNextModal(std::function<void(CDialog&)> fn) { m_steps.push_back(std::move(fn)); }
    void SetPage(CWnd* page) { m_page = page; }

    // The innermost running modal dialog, else the page.
    CWnd* Current() const
    {
        return CDialog::ModalStack().empty() ? m_page : static_cast<CWnd*>(CDialog::ModalStack().back());
    }
    CWnd* Item(UINT id) const
    {
        CWnd* c = Current();
        CWnd* item = c ? c->GetDlgItem(id) : nullptr;
        EXPECT_NE(item, nullptr) << "no control " << id;
        return item;
    }

    using GuiFixture::Click;
    using GuiFixture::Type;
    void Click(UINT id)
    {
        if (CWnd* w = Item(id))
            GuiFixture::Click(*w);
    }
    void Type(UINT id, const QString& text)
    {
        if (CWnd* w = Item(id))
            GuiFixture::Type(*w, text);
    }
    // Opens the combo's list and clicks the row, as a user picks an item.
    void Pick(UINT id, int index)
    {
        CWnd* w = Item(id);
        auto* cb = w ? qobject_cast<QComboBox*>(w->Host()) : nullptr;
        ASSERT_NE(cb, nullptr);
        cb->showPopup();
        QAbstractItemView* view = cb->view();
        // An item can be laid out wider than a narrow list's view: the click stays within the view.
        const QRect r = view->visualRect(view->model()->index(index, 0));
        const QPoint at(std::min(r.center().x(), view->viewport()->width() / 2), r.center().y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

private:
    std::deque<std::function<void(CDialog&)>> m_steps;
    CWnd* m_page = nullptr;
};

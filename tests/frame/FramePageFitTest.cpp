// Every page a user reaches, in each language, as the program lays it out in its window: each
// label, check box and button shows its whole text, and no control lies on another, so every
// field stands beside its label.
#include "FrameTestSupport.h"

#include "pages/settings/CDlgMeasureAdjust.h"
#include "platform/CStringTable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QStyleOptionFrame>

#include <string>
#include <vector>

namespace
{
struct Placed
{
    int id;
    QRect rect;
    std::string text;
};

int WidestLine(const QFontMetrics& fm, const QString& text)
{
    int wide = 0;
    for (const QString& line : text.split('\n'))
        wide = std::max(wide, fm.horizontalAdvance(line));
    return wide;
}

// The part of a control its content covers: a label its text, a check box its box and text.
QRect Covered(QWidget* w)
{
    QRect r = w->geometry();
    if (auto* label = qobject_cast<QLabel*>(w))
    {
        if (label->text().isEmpty())
            return {};
        const int wide = std::min(WidestLine(label->fontMetrics(), label->text()), r.width());
        if (label->alignment() & Qt::AlignRight)
            r.setLeft(r.right() - wide + 1);
        else if (label->alignment() & Qt::AlignHCenter)
            r = QRect(r.center().x() - wide / 2, r.top(), wide, r.height());
        else
            r.setWidth(wide);
    }
    else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        r.setWidth(std::min(r.width(), w->sizeHint().width()));
    return r;
}

// The width a one-line edit leaves for its text inside its frame and margins.
int TextRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // Qt keeps two pixels on each side of the text.
    return contents.width() - margins.left() - margins.right() - 4;
}

class FramePageFitTest : public GuiFixture
{
protected:
    FramePageFitTest() : h(m_queue, m_clock, dir.Path()) {}
    ~FramePageFitTest() override
    {
        h.Stop();
        Flush();
    }
    CTempDir dir;
    CFrameHarness h;
};

constexpr int kFitUserPages[] = {
    IDD_DLG_SENSOR_CONNECTION,  IDD_DLG_SENSOR_INFORMATION, IDD_DLG_MEASURE_ADJUST, IDD_DLG_DOCUMENTATION,
    IDD_DLG_SENSOR_CALIBRATION, IDD_DLG_MEASURE_DIAGRAM,    IDD_DLG_USER_DATA};

TEST_F(FramePageFitTest, EveryPageShowsItsTextsWholeAndNoControlCoversAnother)
{
    for (int lang : {LANG_GERMAN, LANG_ENGLISH, LANG_FRENCH})
    {
        h.store.WriteString("Language", "IsFirstTimeOfApp", "not the first run");
        h.store.WriteInt("Language", "Language", lang);
        CMainFrame* frame = h.Start();
        ASSERT_NE(frame, nullptr);
        Flush();
        Advance(60);
        Flush();
        frame->KillTimer(TIMER_START_UP_SEARCH);
        frame->MainWindow()->resize(1400, 1000);
        frame->MainWindow()->show();
        Flush();
        // The measurement settings with a start and a stop source, so their fields show too.
        auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame->m_sPointer.pDlgMeasureAdjust);
        ASSERT_NE(adjust, nullptr);
        adjust->SetTriggerField(0, 1);
        adjust->SetTriggerField(1, 5);
        for (int page : kFitUserPages)
        {
            SCOPED_TRACE("language " + std::to_string(lang) + ", page " + std::to_string(page));
            frame->ShowPage(page);
            Advance(60);
            Flush();
            frame->MainWindow()->grab();
            Flush();
            CWnd* shown =
                frame->m_sPointer.pView ? frame->m_sPointer.pView->PageOf(static_cast<UINT>(page)) : nullptr;
            ASSERT_NE(shown, nullptr);
            std::vector<Placed> placed;
            for (CWnd* child : CWnd::ChildWindows(shown))
            {
                QWidget* w = child->Host();
                if (!(child->GetStyle() & WS_VISIBLE) || !w)
                    continue;
                if (auto* group = qobject_cast<QGroupBox*>(w))
                {
                    EXPECT_LE(GroupTitleReach(group).width(), group->width())
                        << child->GetDlgCtrlID() << " \"" << group->title().toStdString() << "\"";
                    continue;
                }
                const int id = static_cast<int>(child->GetDlgCtrlID());
                // A button's or check box's text within its width, a label's within its lines.
                if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
                    EXPECT_LE(WidestLine(button->fontMetrics(), button->text()),
                              qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ? w->width() - 16
                                                                                            : w->width() - 4)
                        << id << " \"" << button->text().toStdString() << "\"";
                if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap())
                    EXPECT_LE(WidestLine(label->fontMetrics(), label->text()), w->width())
                        << id << " \"" << label->text().toStdString() << "\"";
                const QRect r = Covered(w);
                if (!r.isEmpty())
                    placed.push_back({id, r, child->GetWindowText().str()});
            }
            // A one-line field shows what it holds, a folder field the whole default folder.
            for (QLineEdit* edit : shown->Host()->findChildren<QLineEdit*>())
                if (edit->isVisible() && !edit->text().isEmpty() &&
                    !edit->parentWidget()->inherits("QComboBox"))
                    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), TextRoom(edit))
                        << "\"" << edit->text().toStdString() << "\"";
            EXPECT_GT(placed.size(), 2u);
            for (size_t i = 0; i < placed.size(); ++i)
                for (size_t j = i + 1; j < placed.size(); ++j)
                    EXPECT_FALSE(placed[i].rect.intersects(placed[j].rect))
                        << placed[i].id << " \"" << placed[i].text << "\" and " << placed[j].id << " \""
                        << placed[j].text << "\"";
        }
        h.Stop();
        Flush();
    }
}
} // namespace

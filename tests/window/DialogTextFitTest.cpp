// Every static, button, check box and group title of every dialog template shows its whole text in German,
// English and French with the dialog font: the widest line within the width the control leaves
// for text, and the lines within its height. The texts are those the pages set (listed in
// DialogTextIds.txt), else the template's own.

#include "GuiFixture.h"

#include "platform/CButton.h"
#include "platform/CDialog.h"
#include "platform/CStringTable.h"
#include "platform/CView.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>

#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
struct Language
{
    const char* name;
    int offset;
};
const Language kLanguages[] = {{"de", LANG_GERMAN}, {"en", LANG_ENGLISH}, {"fr", LANG_FRENCH}};

using ControlKey = std::tuple<int, int>;             // dialog, control
using MisfitKey = std::tuple<int, int, std::string>; // dialog, control, language

struct PageText
{
    UINT textId;
    std::string suffix;
};

std::string DataFile(const char* name)
{
    return std::string(TORMEDA_SOURCE_DIR) + "/tests/window/" + name;
}

// Lines without comments, split into words; the rest of the line after `fields` words is one more.
std::vector<std::vector<std::string>> ReadRows(const std::string& path, size_t fields)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::vector<std::string> row;
        std::string w;
        while (row.size() < fields && words >> w)
            row.push_back(w);
        std::string rest;
        std::getline(words >> std::ws, rest);
        row.push_back(rest);
        rows.push_back(row);
    }
    return rows;
}

std::map<ControlKey, PageText> ReadPageTexts()
{
    std::map<ControlKey, PageText> texts;
    for (const auto& row : ReadRows(DataFile("DialogTextIds.txt"), 3))
    {
        if (row.size() != 4)
        {
            ADD_FAILURE() << "DialogTextIds.txt: a row needs a dialog, a control and a text id";
            continue;
        }
        texts[{std::stoi(row[0]), std::stoi(row[1])}] = {static_cast<UINT>(std::stoul(row[2])), row[3]};
    }
    return texts;
}

std::map<MisfitKey, std::string> ReadExceptions()
{
    std::map<MisfitKey, std::string> exceptions;
    for (const auto& row : ReadRows(DataFile("DialogTextFitExceptions.txt"), 3))
    {
        if (row.size() != 4 || row[3].empty())
        {
            ADD_FAILURE()
                << "DialogTextFitExceptions.txt: a row needs a dialog, a control, a language and a reason";
            continue;
        }
        exceptions[{std::stoi(row[0]), std::stoi(row[1]), row[2]}] = row[3];
    }
    return exceptions;
}

bool IsTextControl(const DlgControl& c)
{
    return c.kind == "STATIC" || c.kind == "BUTTON" || c.kind == "DEFBUTTON" || c.kind == "CHECKBOX" ||
           c.kind == "RADIO" || c.kind == "GROUPBOX";
}

// The room a control's text needs and the room it has, as the control shows it now.
struct Fit
{
    QSize needed;
    QSize room;
    bool Fits() const { return needed.width() <= room.width() && needed.height() <= room.height(); }
};

Fit MeasureText(QWidget* host)
{
    if (auto* label = qobject_cast<QLabel*>(host))
    {
        // A static breaks its lines at word boundaries; a word wider than the static sticks out.
        const QRect room = label->contentsRect();
        const QRect needed =
            QFontMetrics(label->font())
                .boundingRect(QRect(0, 0, room.width(), 1 << 20),
                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label->text());
        return {needed.size(), room.size()};
    }
    // A group's title runs along its top edge from where the style puts it to the box's end.
    if (auto* group = qobject_cast<QGroupBox*>(host))
        return {GuiFixture::GroupTitleReach(group), group->size()};
    auto* button = qobject_cast<QAbstractButton*>(host);
    if (!button)
        return {};
    // The shown text: a multi-line button's text is already broken into lines.
    const QSize needed = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text());
    return {needed, QSize(ButtonTextWidth(button), button->height())};
}

class DialogTextFit : public GuiFixture
{
protected:
    // Makes the template's controls in a form and sets the texts the pages set in the language;
    // the controls in template order. A mapped text without its text yet in the language is
    // counted in unchecked and left empty.
    std::vector<QWidget*> Build(CFormView& view, const DlgTemplate& t, const Language& lang, int& unchecked)
    {
        EXPECT_TRUE(view.Create("TextFit", "", WS_CHILD | WS_VISIBLE, CRect(), &m_parent, 1)) << t.id;
        // Each template row's window, found by its id and place (ids repeat, and group boxes go
        // to the bottom of the z-order, so the order of the children differs; a combo box keeps
        // the height of its edit).
        std::vector<QWidget*> controls;
        std::set<QWidget*> taken;
        for (const DlgControl& c : t.controls)
        {
            const CRect r = DluRectToPixels(c.x, c.y, c.cx, c.cy);
            const QPoint want(r.left, r.top);
            QWidget* found = nullptr;
            for (QObject* o : view.Host()->children())
            {
                auto* w = qobject_cast<QWidget*>(o);
                CWnd* wnd = w ? CWnd::FromWidget(w) : nullptr;
                if (wnd && !taken.count(w) && wnd->GetDlgCtrlID() == c.id && w->pos() == want)
                {
                    found = w;
                    break;
                }
            }
            EXPECT_NE(found, nullptr) << t.id << " control " << static_cast<int>(c.id);
            if (!found)
                return {};
            taken.insert(found);
            controls.push_back(found);
        }
        for (size_t i = 0; i < controls.size(); ++i)
        {
            const DlgControl& c = t.controls[i];
            auto it = m_pageTexts.find({static_cast<int>(t.id), static_cast<int>(c.id)});
            if (it == m_pageTexts.end())
                continue;
            CString text;
            if (!CStringTable::Builtin().Lookup(it->second.textId + static_cast<UINT>(lang.offset), text))
            {
                // The template holds the German text the page sets until its id has texts.
                if (lang.offset == LANG_GERMAN)
                    continue;
                ++unchecked;
                CWnd::FromWidget(controls[i])->SetWindowText(CString());
                continue;
            }
            CWnd::FromWidget(controls[i])->SetWindowText(text + CString(it->second.suffix.c_str()));
        }
        return controls;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_parent.Create("TextFitParent", "", WS_OVERLAPPED, CRect(0, 0, 900, 700), nullptr, 0));
        m_parent.ShowWindow(SW_SHOW); // resizes reach shown windows at once
        m_pageTexts = ReadPageTexts();
    }

    CWnd m_parent;
    std::map<ControlKey, PageText> m_pageTexts;
};
} // namespace

TEST_F(DialogTextFit, DialogFontMatchesTheDialogBaseUnit)
{
    const QFont font = DialogFont();
    EXPECT_EQ(QFontInfo(font).family(), QString("Liberation Sans"));
    const QFontMetrics fm(font);
    int sum = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        sum += fm.horizontalAdvance(QChar(c)) + fm.horizontalAdvance(QChar(c - 'A' + 'a'));
    // The average character width is the horizontal base unit, 6 px, within half a pixel, and a
    // line fits the vertical unit of 13 px, so an 8-unit static holds one line.
    EXPECT_NEAR(sum / 52.0, 6.0, 0.5);
    EXPECT_LE(fm.lineSpacing(), DluToPixelY(8));

    CFormView view(132);
    ASSERT_TRUE(view.Create("Font", "", WS_CHILD, CRect(), &m_parent, 1));
    EXPECT_EQ(view.Host()->font(), font);
    EXPECT_EQ(view.GetDlgItem(1001)->Host()->font(), font);
}

// Multi-line buttons and check boxes break their text at word boundaries within the width they
// leave for it, again when resized; GetWindowText keeps the text as set.
TEST_F(DialogTextFit, MultiLineButtonsWrapWithinTheirWidth)
{
    struct Row
    {
        const char* kind;
        DWORD style;
    };
    const Row rows[] = {{"push button", BS_PUSHBUTTON | BS_MULTILINE},
                        {"check box", BS_AUTOCHECKBOX | BS_MULTILINE},
                        {"radio button", BS_AUTORADIOBUTTON | BS_MULTILINE}};
    const CString text("Do no longer show &applying/saving safety queries.");
    for (const Row& r : rows)
    {
        CButton b;
        ASSERT_TRUE(b.Create(text, WS_CHILD | WS_VISIBLE | r.style, CRect(0, 0, 120, 60), &m_parent, 7))
            << r.kind;
        auto* host = qobject_cast<QAbstractButton*>(b.Host());
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(b.GetWindowText(), text) << r.kind;
        const QStringList lines = host->text().split('\n');
        EXPECT_GE(lines.size(), 3) << r.kind;
        // Broken between words only (after a blank or a slash), nothing lost.
        for (int i = 0; i + 1 < lines.size(); ++i)
        {
            const QString next = lines[i] + lines[i + 1].left(1);
            EXPECT_TRUE(text.ToQString().contains(lines[i] + " " + lines[i + 1].left(1)) ||
                        (lines[i].endsWith('/') && text.ToQString().contains(next)))
                << r.kind << ": " << lines[i].toStdString();
        }
        QString joined = host->text();
        EXPECT_EQ(joined.remove('\n').remove(' '), text.ToQString().remove(' ')) << r.kind;
        const Fit fit = MeasureText(host);
        EXPECT_LE(fit.needed.width(), fit.room.width()) << r.kind;

        b.MoveWindow(0, 0, 600, 60);
        EXPECT_EQ(host->text(), text.ToQString()) << r.kind;
        b.SetWindowText("A &B\nC");
        EXPECT_EQ(host->text(), QString("A &B\nC")) << r.kind;
        EXPECT_EQ(b.GetWindowText(), CString("A &B\nC")) << r.kind;
    }
    // Without the style the text stays on one line, however narrow the button.
    CButton plain;
    ASSERT_TRUE(plain.Create(text, WS_CHILD | BS_AUTOCHECKBOX, CRect(0, 0, 60, 60), &m_parent, 8));
    EXPECT_EQ(qobject_cast<QAbstractButton*>(plain.Host())->text(), text.ToQString());
}

// Every template in every language: each text that does not fit is listed, and the test fails on
// those not accepted in DialogTextFitExceptions.txt (and on accepted ones that fit by now).
TEST_F(DialogTextFit, EveryTemplateTextFitsItsControl)
{
    const std::map<MisfitKey, std::string> exceptions = ReadExceptions();
    std::set<MisfitKey> misfits;
    int checked = 0;
    int unchecked = 0;
    for (const CString& name : BuiltinDialogTemplateNames())
    {
        DlgTemplate t;
        CString error;
        ASSERT_TRUE(LoadDialogTemplateFile(name, t, error)) << error.GetString();
        for (const Language& lang : kLanguages)
        {
            CFormView view(t.id);
            const std::vector<QWidget*> controls = Build(view, t, lang, unchecked);
            for (size_t i = 0; i < controls.size() && i < t.controls.size(); ++i)
            {
                const DlgControl& c = t.controls[i];
                if (!IsTextControl(c) || CWnd::FromWidget(controls[i])->GetWindowText().IsEmpty())
                    continue;
                ++checked;
                const Fit fit = MeasureText(controls[i]);
                if (fit.Fits())
                    continue;
                const MisfitKey key{static_cast<int>(t.id), static_cast<int>(c.id), lang.name};
                misfits.insert(key);
                const QString shown = CWnd::FromWidget(controls[i])->GetWindowText().ToQString();
                const std::string line =
                    "dialog " + std::to_string(t.id) + " control " + std::to_string(static_cast<int>(c.id)) +
                    " (" + lang.name + ") \"" + shown.toStdString() + "\" needs " +
                    std::to_string(fit.needed.width()) + " x " + std::to_string(fit.needed.height()) +
                    " px, has " + std::to_string(fit.room.width()) + " x " +
                    std::to_string(fit.room.height());
                std::cout << "does not fit: " << line << "\n";
                if (!exceptions.count(key))
                    ADD_FAILURE() << line;
            }
        }
    }
    for (const auto& [key, reason] : exceptions)
        if (!misfits.count(key))
            ADD_FAILURE() << "dialog " << std::get<0>(key) << " control " << std::get<1>(key) << " ("
                          << std::get<2>(key) << ") fits now; take it out of the exceptions";
    EXPECT_GT(checked, 0);
    RecordProperty("texts_checked", checked);
    RecordProperty("texts_without_their_language", unchecked);
}

// Pictures for review: the display view's buttons and the parameter-set dialog with every control
// shown, in each language whose page texts all exist.
TEST_F(DialogTextFit, DisplayViewAndParameterSetDialogAsPng)
{
    for (UINT id : {132u, 226u})
    {
        DlgTemplate t;
        ASSERT_TRUE(LoadDialogTemplate(id, t));
        for (const Language& lang : kLanguages)
        {
            int unchecked = 0;
            CFormView view(id);
            const std::vector<QWidget*> controls = Build(view, t, lang, unchecked);
            if (unchecked > 0)
                continue;
            bool allFit = true;
            for (size_t i = 0; i < controls.size(); ++i)
            {
                controls[i]->show();
                if (IsTextControl(t.controls[i]))
                    allFit = allFit && MeasureText(controls[i]).Fits();
            }
            EXPECT_TRUE(allFit) << id << " " << lang.name;
            view.Host()->setAutoFillBackground(true);
            const QString png = SaveWindowPng(view.Host(), QString("dialog_%1_%2").arg(id).arg(lang.name));
            EXPECT_FALSE(png.isEmpty()) << id << " " << lang.name;
        }
    }
}

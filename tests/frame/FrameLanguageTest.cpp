// A language switch on a started frame: whichever page is shown at the switch, every page then
// reads in the new language, down to its list headings, and so do the status prompt and clock.
#include "FrameTestSupport.h"

#include "app/CDateTimeText.h"
#include "platform/CComboBox.h"
#include "platform/CListCtrl.h"
#include "platform/CQtPromptService.h"
#include "platform/CStringTable.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int kLanguages[] = {LANG_GERMAN, LANG_ENGLISH, LANG_FRENCH};

const char* LanguageName(int offset)
{
    return offset == LANG_GERMAN ? "de" : offset == LANG_ENGLISH ? "en" : "fr";
}

// Each text of the table and the languages that hold it; a text the three share (a unit, "TARE")
// says nothing about the language.
const std::map<std::string, std::set<int>>& LanguagesOfTexts()
{
    static const std::map<std::string, std::set<int>> table = []
    {
        std::map<std::string, std::set<int>> t;
        for (UINT id = 5000; id < 6000; ++id)
            for (int lang : kLanguages)
            {
                const CString text = LangText(id, lang);
                if (!text.IsEmpty())
                    t[std::string(text)].insert(lang);
            }
        return t;
    }();
    return table;
}

// The texts a user reads on a page: its controls' captions and its list headings.
void CollectTexts(CWnd* wnd, std::vector<std::string>& out)
{
    for (CWnd* child : CWnd::ChildWindows(wnd))
    {
        // The frame itself may be off the screen in a test: the control's own flag counts.
        if (!(child->GetStyle() & WS_VISIBLE))
            continue;
        if (auto* list = dynamic_cast<CListCtrl*>(child))
        {
            if (CHeaderCtrl* header = list->GetHeaderCtrl())
                for (int i = 0; i < header->GetItemCount(); ++i)
                {
                    HDITEM item;
                    header->GetItem(i, &item);
                    out.push_back(std::string(item.text));
                }
            continue;
        }
        out.push_back(std::string(child->GetWindowText()));
        CollectTexts(child, out);
    }
}

// The texts that belong to the table but not to the language.
std::vector<std::string> ForeignTexts(const std::vector<std::string>& texts, int lang)
{
    std::vector<std::string> foreign;
    for (const std::string& text : texts)
    {
        const auto it = LanguagesOfTexts().find(text);
        if (it != LanguagesOfTexts().end() && !it->second.count(lang))
            foreign.push_back(text);
    }
    return foreign;
}

// What a user reads on a page, control by control: captions, list headings and the entries of
// choice lists, each under the control's id.
void Snapshot(CWnd* wnd, std::map<std::string, std::string>& out, const std::string& path = "")
{
    std::map<int, int> seen;
    for (CWnd* child : CWnd::ChildWindows(wnd))
    {
        // The frame itself may be off the screen in a test: the control's own flag counts.
        if (!(child->GetStyle() & WS_VISIBLE))
            continue;
        const int id = static_cast<int>(child->GetDlgCtrlID());
        const std::string key = path + "/" + std::to_string(id) + "#" + std::to_string(seen[id]++);
        if (auto* list = dynamic_cast<CListCtrl*>(child))
        {
            if (CHeaderCtrl* header = list->GetHeaderCtrl())
                for (int i = 0; i < header->GetItemCount(); ++i)
                {
                    HDITEM item;
                    header->GetItem(i, &item);
                    out[key + " heading " + std::to_string(i)] = std::string(item.text);
                }
            continue;
        }
        if (auto* combo = dynamic_cast<CComboBox*>(child))
        {
            for (int i = 0; i < combo->GetCount(); ++i)
                out[key + " entry " + std::to_string(i)] = std::string(combo->GetLBText(i));
            continue;
        }
        out[key] = std::string(child->GetWindowText());
        Snapshot(child, out, key);
    }
}

std::string Differences(const std::map<std::string, std::string>& expected,
                        const std::map<std::string, std::string>& actual)
{
    std::ostringstream d;
    for (const auto& [key, text] : expected)
    {
        const auto it = actual.find(key);
        if (it == actual.end())
            d << key << ": missing, expected \"" << text << "\"\n";
        else if (it->second != text)
            d << key << ": \"" << it->second << "\", expected \"" << text << "\"\n";
    }
    for (const auto& [key, text] : actual)
        if (!expected.count(key))
            d << key << ": \"" << text << "\" not shown at a start in the language\n";
    return d.str();
}

class FrameLanguageTest : public GuiFixture
{
protected:
    FrameLanguageTest() : h(m_queue, m_clock, dir.Path()) {}
    ~FrameLanguageTest() override
    {
        h.Stop();
        Flush();
    }
    CMainFrame* Start(int lang)
    {
        h.store.WriteString("Language", "IsFirstTimeOfApp", "not the first run");
        h.store.WriteInt("Language", "Language", lang);
        CMainFrame* frame = h.Start();
        Flush();
        Pass();
        if (frame)
            frame->KillTimer(TIMER_START_UP_SEARCH);
        return frame;
    }
    void Pass()
    {
        Advance(60);
        Flush();
    }
    bool Show(CMainFrame& frame, int page)
    {
        frame.ShowPage(page);
        Pass();
        return frame.GetCurrentPageId() == page;
    }

    static CWnd* PageOf(const CMainFrame& frame, int page)
    {
        const auto& p = frame.m_sPointer;
        switch (page)
        {
        case IDD_DLG_SENSOR_CONNECTION:
            return p.pDlgSensorConnection;
        case IDD_DLG_SENSOR_INFORMATION:
            return p.pDlgSensorInformation;
        case IDD_DLG_MEASURE_ADJUST:
            return p.pDlgMeasureAdjust;
        case IDD_DLG_DOCUMENTATION:
            return p.pDlgDocumentation;
        case IDD_DLG_SENSOR_CALIBRATION:
            return p.pDlgSensorCalibration;
        case IDD_DLG_MEASURE_DIAGRAM:
            return p.pDlgMeasureDiagram;
        case IDD_DLG_USER_DATA:
            return p.pDlgUserData;
        default:
            return p.pDlgDiagnostic;
        }
    }

    CTempDir dir;
    CFrameHarness h;
};

// Qt's own texts as the program shows them: a question box's buttons and the Save chooser, each
// opened through the prompt service and read while it is shown.
struct ToolkitTexts
{
    std::string yes, no, title, fileName, lookIn;
};

template <typename Dialog, typename Read> void WhileShown(Read read)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout,
                     [poll, read]
                     {
                         if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
                         {
                             poll->deleteLater();
                             poll->stop();
                             read(*dialog);
                         }
                     });
    poll->start(5);
}

ToolkitTexts ShownToolkitTexts(const CString& question = "?")
{
    ToolkitTexts t;
    CQtPromptService prompt;
    WhileShown<QMessageBox>(
        [&t](QMessageBox& box)
        {
            t.yes = box.button(QMessageBox::Yes)->text().toStdString();
            t.no = box.button(QMessageBox::No)->text().toStdString();
            box.button(QMessageBox::No)->click();
        });
    EXPECT_EQ(prompt.MessageBox(question, "Tormeda", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2), IDNO);
    WhileShown<QFileDialog>(
        [&t](QFileDialog& chooser)
        {
            t.title = chooser.windowTitle().toStdString();
            t.fileName = chooser.labelText(QFileDialog::FileName).toStdString();
            t.lookIn = chooser.labelText(QFileDialog::LookIn).toStdString();
            chooser.reject();
        });
    CFileChoice choice;
    choice.initialDir = CString(QDir::tempPath().toUtf8().constData());
    choice.filter = "(*.csv)|*.csv|";
    EXPECT_FALSE(prompt.ChooseSaveFile(choice));
    return t;
}

constexpr int kPages[] = {IDD_DLG_SENSOR_CONNECTION, IDD_DLG_SENSOR_INFORMATION, IDD_DLG_MEASURE_ADJUST,
                          IDD_DLG_DOCUMENTATION,     IDD_DLG_SENSOR_CALIBRATION, IDD_DLG_MEASURE_DIAGRAM,
                          IDD_DLG_DIAGNOSTIC};
// The pages the user reaches: the last mode entry leads to the user data, not to the diagnosis.
constexpr int kUserPages[] = {IDD_DLG_SENSOR_CONNECTION, IDD_DLG_SENSOR_INFORMATION, IDD_DLG_MEASURE_ADJUST,
                              IDD_DLG_DOCUMENTATION,     IDD_DLG_SENSOR_CALIBRATION, IDD_DLG_MEASURE_DIAGRAM,
                              IDD_DLG_USER_DATA};

TEST_F(FrameLanguageTest, EveryPageReadsInTheNewLanguageWhicheverPageWasShownAtTheSwitch)
{
    for (int shownAtSwitch : kPages)
        for (int to : kLanguages)
        {
            const int from = to == LANG_ENGLISH ? LANG_GERMAN : LANG_ENGLISH;
            SCOPED_TRACE(std::string("shown ") + std::to_string(shownAtSwitch) + ", " + LanguageName(from) +
                         " to " + LanguageName(to));
            CMainFrame* frame = Start(from);
            ASSERT_NE(frame, nullptr);
            // Every page once in the first language, so each has been built and labelled.
            for (int page : kPages)
                ASSERT_TRUE(Show(*frame, page)) << page;
            ASSERT_TRUE(Show(*frame, shownAtSwitch));
            ASSERT_EQ(frame->SwitchLanguage(to), 1);
            Pass();
            for (int page : kPages)
            {
                ASSERT_TRUE(Show(*frame, page)) << page;
                std::vector<std::string> texts;
                CollectTexts(PageOf(*frame, page), texts);
                EXPECT_EQ(ForeignTexts(texts, to), std::vector<std::string>{}) << "page " << page;
            }
            EXPECT_EQ(ForeignTexts({std::string(frame->m_wndStatusBar.GetPaneText(0))}, to),
                      std::vector<std::string>{});
            frame->OnIdleUpdateCmdUI();
            EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(3),
                      CDateTimeText::TimeTextOf(m_clock, to, m_clock.Now(), false, true));
            h.Stop();
            Flush();
        }
}

// The pages as a start in a language shows them are the reference: after a switch to that
// language every page, whichever was shown at the switch, reads control by control the same.
TEST_F(FrameLanguageTest, AfterASwitchEveryPageReadsAsAStartInThatLanguageShowsIt)
{
    std::map<int, std::map<int, std::map<std::string, std::string>>> started;
    for (int lang : kLanguages)
    {
        CMainFrame* frame = Start(lang);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->IsStartUpComplete());
        for (int page : kUserPages)
        {
            ASSERT_TRUE(Show(*frame, page)) << page;
            Snapshot(PageOf(*frame, page), started[lang][page]);
            EXPECT_FALSE(started[lang][page].empty()) << page;
        }
        h.Stop();
        Flush();
    }
    // Each page reads differently in each language, or the comparison would prove nothing.
    for (int page : kUserPages)
    {
        EXPECT_NE(started[LANG_GERMAN][page], started[LANG_ENGLISH][page]) << page;
        EXPECT_NE(started[LANG_ENGLISH][page], started[LANG_FRENCH][page]) << page;
    }
    for (int shownAtSwitch : kUserPages)
        for (int from : kLanguages)
            for (int to : kLanguages)
            {
                if (from == to)
                    continue;
                SCOPED_TRACE(std::string("shown ") + std::to_string(shownAtSwitch) + ", " +
                             LanguageName(from) + " to " + LanguageName(to));
                CMainFrame* frame = Start(from);
                ASSERT_NE(frame, nullptr);
                for (int page : kUserPages)
                    ASSERT_TRUE(Show(*frame, page)) << page;
                ASSERT_TRUE(Show(*frame, shownAtSwitch));
                ASSERT_EQ(frame->SwitchLanguage(to), 1);
                Pass();
                for (int page : kUserPages)
                {
                    ASSERT_TRUE(Show(*frame, page)) << page;
                    std::map<std::string, std::string> shown;
                    Snapshot(PageOf(*frame, page), shown);
                    EXPECT_EQ(Differences(started[to][page], shown), "") << "page " << page;
                }
                h.Stop();
                Flush();
            }
}

// The buttons of the program's boxes and the file chooser speak the program's language from the
// start and after every switch, and the close-anyway question names the button its box shows.
TEST_F(FrameLanguageTest, QtsOwnTextsFollowTheLanguageFromTheStartAndAtEverySwitch)
{
    ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        << "qt6-translations-l10n is not installed";
    const struct
    {
        int lang;
        ToolkitTexts texts;
        const char* open; // how the language quotes a button's name
        const char* close;
    } rows[] = {
        {LANG_GERMAN, {"&Ja", "&Nein", "Speichern unter", "Datei&name:", "Suchen in:"}, "'", "'"},
        {LANG_ENGLISH, {"&Yes", "&No", "Save As", "File &name:", "Look in:"}, "'", "'"},
        {LANG_FRENCH, {"&Oui", "&Non", "Enregistrer sous", "&Nom de fichier :", "Voir dans :"}, "« ", " »"},
    };
    const auto expect = [](const ToolkitTexts& shown, const ToolkitTexts& want)
    {
        EXPECT_EQ(shown.yes, want.yes);
        EXPECT_EQ(shown.no, want.no);
        EXPECT_EQ(shown.title, want.title);
        EXPECT_EQ(shown.fileName, want.fileName);
        EXPECT_EQ(shown.lookIn, want.lookIn);
    };
    for (const auto& start : rows)
    {
        SCOPED_TRACE(std::string("start in ") + LanguageName(start.lang));
        CMainFrame* frame = Start(start.lang);
        ASSERT_NE(frame, nullptr);
        expect(ShownToolkitTexts(), start.texts);
        for (const auto& to : rows)
        {
            if (to.lang == start.lang)
                continue;
            SCOPED_TRACE(std::string("switched to ") + LanguageName(to.lang));
            ASSERT_EQ(frame->SwitchLanguage(to.lang), 1);
            Pass();
            const ToolkitTexts shown = ShownToolkitTexts(LangText(5393, to.lang));
            expect(shown, to.texts);
            std::string no = shown.no;
            no.erase(std::remove(no.begin(), no.end(), '&'), no.end());
            const std::string named = to.open + no + to.close;
            EXPECT_NE(std::string(LangText(5393, to.lang)).find(named), std::string::npos)
                << LangText(5393, to.lang).GetString();
        }
        h.Stop();
        Flush();
        // The frame took its translation with it.
        EXPECT_EQ(ShownToolkitTexts().yes, "&Yes");
    }
}
} // namespace

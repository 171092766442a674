// The parameter-set dialog over the real measurement-settings and storage pages, a stand-in for
// the measurement page and a recording frame: the slot list, saving with its questions and name
// filter, deleting, the record's fields, export and import, and applying a set with its timers.

#include "DialogDriver.h"
#include "FakeAdjustHost.h"
#include "FakeDocumentationHost.h"
#include "TempDir.h"
#include "storage/FakeStorageHost.h"

#include "pages/settings/CDlgDocumentation.h"
#include "pages/settings/CDlgMeasureAdjust.h"
#include "pages/settings/CDlgParameterSets.h"
#include "pages/settings/ISettingsPages.h"
#include "pages/settings/ParameterSetsShared.h"
#include "platform/CStringTable.h"
#include "platform/CWinApp.h"
#include "platform/CodePage1252.h"
#include "protocol/ZMFlow.h"
#include "storage/ParameterSetTemplate.h"
#include "storage/ParameterSetTexts.h"
#include "ui/IBrowseChangeRoute.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
namespace H = ParameterSetHeaderStrings;

// A real CDialog built on template 138, so the code under test finds its check boxes by control ID
// as on the genuine page. The state answers come straight from the flags below, which a test sets
// by hand, and the three click handlers do nothing but log their control ID.
class CFakeMeasurePage : public CDialog, public IMeasureDiagramPage
{
public:
    CFakeMeasurePage() : CDialog(138) {}
    BOOL UpdateControlTexts() override
    {
        // Counts the calls only; no text is changed, so a test can't read the language off this
        // page.
        ++m_texts;
        return TRUE;
    }
    void ShowAngleZeroControls() override { ++m_angleZeroShown; }
    bool IsMeasurementRunning() const override { return m_running; }
    bool IsTriggerArmed() const override { return m_armed; }
    bool IsMeasurementEndPending() const override { return m_endPending; }
    // The ID goes into a log rather than a counter because SetsRoundTrip also checks the order of
    // the calls: 1291, 1156, 1292.
    void OnBnClickedCheckTriggerAutoRepeat() override { m_handlers.push_back(1291); }
    void OnBnClickedCheckAngleZeroAtStart() override { m_handlers.push_back(1156); }
    void OnBnClickedCheckAngleZeroAtStop() override { m_handlers.push_back(1292); }
    // The cast is unchecked: the page must have been created and the ID must belong to a button of
    // template 138, otherwise the pointer is null or of the wrong type.
    int Box(UINT id) { return static_cast<CButton*>(GetDlgItem(id))->GetCheck(); }
    // Changes the box without calling the matching handler itself, so preparing a state adds
    // nothing to m_handlers through this function.
    void SetBox(UINT id, bool on)
    {
        static_cast<CButton*>(GetDlgItem(id))->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    }

    int m_texts = 0;
    int m_angleZeroShown = 0;
    bool m_running = false, m_armed = false, m_endPending = false;
    std::vector<UINT> m_handlers;
};

// The frame as the dialog sees it. It owns none of the pages and holds the store and the sleeper
// by reference, so both must outlive it. The page pointers are null until the fixture fills them
// in.
class CFakeParamHost : public IParameterSetsHost
{
public:
    CFakeParamHost(CSettingsStore& store, ISleeper& sleeper) : m_store(store), m_sleeper(sleeper) {}
    int ParamLanguageOffset() override { return m_language; }
    CSettingsStore& ParamStore() override { return m_store; }
    IPromptService& ParamPrompt() override { return m_prompt; }
    ISleeper& ParamSleeper() override { return m_sleeper; }
    CString ParamDocumentsFolder() override { return m_documents; }
    // One counter serves both calls: it goes up at the beginning and down at the end, so balanced
    // pairs bring it back to 0.
    void ParamBeginBusyCursor() override { ++m_busy; }
    void ParamEndBusyCursor() override { --m_busy; }
    int ParamGetFlow() override { return m_flow; }
    void ParamSetFlow(int flow) override { m_flow = flow; }
    // The lock starts at 1 so that a 0 proves this was called. ApplyFlowsTimersAndRefusals sets it
    // to 1 again to prove the opposite for a foreign flow.
    void ParamClearBlockWriteLock() override { m_lock = 0; }
    // One of the three states is enough to count as busy. Without a measurement page the frame is
    // idle, so the null check must stay in front.
    bool ParamMeasurementBusy() override
    {
        return m_measure && (m_measure->IsMeasurementRunning() || m_measure->IsTriggerArmed() ||
                             m_measure->IsMeasurementEndPending());
    }
    void ParamSetHighSampleRate(bool high) override { m_highRate = high; }
    CDlgMeasureAdjust* ParamMeasureAdjustPage() override { return m_adjust; }
    CDlgDocumentation* ParamDocumentationPage() override { return m_docu; }
    IMeasureDiagramPage* ParamMeasureDiagramPage() override { return m_measure; }
    // The same object as in ParamMeasureDiagramPage, handed out through its other base class.
    // Because m_measure has the concrete type, the compiler adjusts the pointer for each base, and
    // null stays null.
    CWnd* ParamMeasureDiagramWindow() override { return m_measure; }

    CSettingsStore& m_store;
    ISleeper& m_sleeper;
    CRecordingPromptService m_prompt;
    // English by default: the message texts written out literally in most tests are the English
    // ones, and a test that wants another language goes through SetLanguage.
    int m_language = LANG_ENGLISH;
    // Serves for tests that look at the path alone. A test that exports to the default folder must
    // point this into the temporary directory first, because the export creates the folder.
    CString m_documents = "/home/user/Documents";
    int m_busy = 0;
    int m_flow = ZM_STOP_MEASURE;
    int m_lock = 1;
    bool m_highRate = false;
    CDlgMeasureAdjust* m_adjust = nullptr;
    CDlgDocumentation* m_docu = nullptr;
    CFakeMeasurePage* m_measure = nullptr;
};

// The main window as the browse controls see it.
class CRoute : public CWnd, public IBrowseChangeRoute
{
public:
    // Each change is passed on to the page that owns the field, four to the storage page and three
    // to the settings page. The pointers are used unchecked, so they must be set before a browse
    // control can report a change.
    void OnChangeMWTargetDirectory(CEdit* e) override { docu->OnChangeMWTargetDirectory(e); }
    void OnChangeIONIOTargetDirectory(CEdit* e) override { docu->OnChangeIONIOTargetDirectory(e); }
    void OnChangeDMTargetDirectory(CEdit* e) override { docu->OnChangeDMTargetDirectory(e); }
    void OnChangeIDENTTargetDirectory(CEdit* e) override { docu->OnChangeIDENTTargetDirectory(e); }
    void OnChangeMeasureStartAddProg(CEdit* e) override { adjust->OnChangeMeasureStartAddProg(e); }
    void OnChangeMeasureStopAddProg(CEdit* e) override { adjust->OnChangeMeasureStopAddProg(e); }
    void OnChangeExpFileDirectory(CEdit* e) override { adjust->OnChangeExpFileDirectory(e); }
    CDlgMeasureAdjust* adjust = nullptr;
    CDlgDocumentation* docu = nullptr;
};

// Wires the real settings and storage pages and the fake measurement page as children of one main
// window and drives the parameter-set dialog over them. The dialog is created without a modal
// loop, so a test can call its handlers directly and move the timers on with Advance. Slots are
// counted from 1 in the helpers, list positions from 0.
class ParameterSetsDialogTest : public DialogDriver
{
protected:
    void SetUp() override
    {
        // These three globals outlive both the dialog and the test. Left alone, a ticked
        // no-queries box or a typed folder from one test would silence the questions or move the
        // export file in the next.
        g_strParamSetsExpFileDirectory = CString();
        g_bParamSetQueryAnswered = 0;
        g_bParamSetNoQueries = 0;
        // The storage page's documents folder lies in the test's temporary directory, so what the
        // page derives from it stays out of the user's own folders.
        m_docuHost.m_env.documentsFolder = m_dir.Path().c_str();
        ASSERT_TRUE(m_route.Create("View", "", WS_OVERLAPPED, CRect(0, 0, 900, 700), nullptr, 0));
        m_app.m_pMainWnd = &m_route;
        m_adjust = std::make_unique<CDlgMeasureAdjust>(m_adjustHost);
        m_docu = std::make_unique<CDlgDocumentation>(m_storageHost, &m_docuHost);
        // Set before the pages are created, since their browse controls report changes to this
        // window and it dereferences both pointers.
        m_route.adjust = m_adjust.get();
        m_route.docu = m_docu.get();
        ASSERT_TRUE(m_adjust->Create(135, &m_route));
        ASSERT_TRUE(m_docu->Create(136, &m_route));
        ASSERT_TRUE(m_measure.Create(138, &m_route));
        m_adjust->UpdateControls();
        m_adjust->EnableVariantCheckBoxes(true);
        m_docu->UpdateControls();
        m_param.m_adjust = m_adjust.get();
        m_param.m_docu = m_docu.get();
        m_param.m_measure = &m_measure;
        // Looks m_dlg up at each call instead of capturing the dialog, because tests close and
        // reopen it. With no dialog open the phase is 0, the value ApplyPhase also gives once an
        // apply has finished.
        m_adjustHost.m_phaseOf = [this] { return m_dlg ? m_dlg->ApplyPhase() : 0; };
        Activate(m_route);
    }
    void TearDown() override
    {
        // The dialog goes first because it works on the pages, then the child pages, and the main
        // window last as their parent. The application's pointer to that window is cleared so that
        // it does not outlive the window.
        CloseDialog();
        m_measure.DestroyWindow();
        m_docu->DestroyWindow();
        m_adjust->DestroyWindow();
        m_route.DestroyWindow();
        m_app.m_pMainWnd = nullptr;
    }
    // Three hosts each keep a language of their own and must agree, or the dialog and the pages
    // would speak different languages. The pages are refreshed here, an open dialog is not, so
    // tests that need the whole dialog in the new language open it again.
    void SetLanguage(int offset)
    {
        m_adjustHost.m_language = offset;
        m_docuHost.m_env.languageOffset = offset;
        m_param.m_language = offset;
        m_adjust->UpdateControls();
        m_docu->UpdateControls();
    }
    // The dialog as the page's button opens it, here without its modal loop.
    void OpenDialog()
    {
        // Makes a second call a reopening: the old dialog is ended properly first, which lets
        // tests check what survives from one opening to the next.
        CloseDialog();
        m_dlg = std::make_unique<CDlgParameterSets>(m_param, m_adjust.get());
        ASSERT_TRUE(m_dlg->Create(226, &m_route));
        m_dlg->ShowWindow(SW_SHOW);
        // Tells the driver which window the control IDs given to Type and Click belong to. It has
        // to be set again whenever the dialog is replaced.
        SetPage(m_dlg.get());
        Activate(*m_dlg);
    }
    // Does nothing when no dialog is open, so it can be called freely, as OpenDialog and TearDown
    // do.
    void CloseDialog()
    {
        if (!m_dlg)
            return;
        // Ends the dialog the way Quit does before its window is destroyed.
        // ClosingSoonAfterApplyStillSetsTheTimedValues depends on this order: what an apply still
        // has pending must be done by the time the dialog is gone.
        m_dlg->OnOK();
        m_dlg->DestroyWindow();
        m_dlg.reset();
        // The driver must not keep the pointer to the dialog that was just deleted.
        SetPage(nullptr);
    }
    // Slot 7 is list position 6. The text comes with its number, such as "07. abc".
    CString Entry(int slot) { return m_dlg->m_cbSets.GetLBText(slot - 1); }
    bool Enabled(UINT id) { return m_dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // Setting the selection from code does not run the selection handler, so it is called by hand.
    // Without it the buttons would keep the state of the slot selected before.
    void Select(int slot)
    {
        m_dlg->m_cbSets.SetCurSel(slot - 1);
        m_dlg->OnCbnSelchangeComboSets();
    }
    // Saves into the slot under the name, answering the question with answer.
    void SaveAs(int slot, const char* name, int answer = IDOK)
    {
        // Follows the user's path: pick the slot, enter the save-as state, put in the name,
        // confirm. The answer must be queued before the confirming call, because the question is
        // asked inside it.
        Select(slot);
        m_dlg->OnBnClickedButtonSave();
        // Sets the text in one go and so bypasses the key filter. That is why
        // APastedNameIsJudgedWholeAtTheSave can use this helper for names that could not be typed.
        m_dlg->m_edName.SetWindowText(name);
        m_param.m_prompt.QueueAnswer(answer);
        m_dlg->OnBnClickedButtonSaveOk();
    }
    // Leaving runTimers false returns with the timed steps still pending, for tests that look at
    // the state in between or close the dialog early.
    void Apply(int slot, bool runTimers = true)
    {
        Select(slot);
        m_param.m_prompt.QueueAnswer(IDOK);
        m_dlg->OnBnClickedButtonUse();
        // Long enough for all timed steps: ApplyFlowsTimersAndRefusals finds the flow back at rest
        // after 350 + 100 = 450 ms.
        if (runTimers)
            Advance(500);
    }
    // Takes the full stored name including the number, "01. defaults" and not "defaults". The
    // success of the read is not passed on, so tests compare the size before they index into the
    // result.
    std::vector<uint8_t> Stored(const char* name)
    {
        std::vector<uint8_t> v;
        m_adjustHost.m_store.GetBinary(H::SECTION, name, v);
        return v;
    }
    // The true size of the value goes along with the pointer, so a value shorter than a record can
    // be asked for too. Most fields are 32 bytes wide; the long texts need a width of 256.
    static CString Field(const std::vector<uint8_t>& r, int offset, int width = 32)
    {
        return ParameterSets::GetField(r.data(), static_cast<int>(r.size()), offset, width);
    }
    // Questions and plain messages come in one list, oldest first, counted from the last Clear of
    // the prompt. Callers that take back() rely on at least one having been recorded.
    std::vector<CString> Messages()
    {
        std::vector<CString> texts;
        for (const auto& r : m_param.m_prompt.Records())
            texts.push_back(r.text);
        return texts;
    }
    // The index is a position in the list. Where a test means a certain rate it looks the position
    // up with FindItemData first, because positions and rate numbers differ. The handler is called
    // by hand for the same reason as in Select.
    static void PickItem(CKombiBox& list, int index, void (CDlgMeasureAdjust::*handler)(),
                         CDlgMeasureAdjust& page)
    {
        list.SetCurSel(index);
        (page.*handler)();
    }
    // A reference to the page's live record, so it changes with every later pick or apply. Copy it
    // to keep a state for comparison, as SetsRoundTrip does.
    MeasureAdjustStruct& Record() { return *m_adjust->m_psMeasureAdjust; }

    CTempDir m_dir;
    // This host's store also serves the dialog through m_param, so sets written to it directly are
    // the ones the dialog lists. The storage page has a separate settings file.
    CFakeAdjustHost m_adjustHost{CString(m_dir.File("settings.conf").c_str())};
    CFakeDocumentationHost m_docuHost{CString(m_dir.File("docu.conf").c_str())};
    CFakeStorageHost m_storageHost;
    // Binds a reference to the store inside m_adjustHost, which therefore has to be declared above
    // this member.
    CFakeParamHost m_param{m_adjustHost.m_store, m_clock};
    CWinApp m_app;
    CRoute m_route;
    std::unique_ptr<CDlgMeasureAdjust> m_adjust;
    std::unique_ptr<CDlgDocumentation> m_docu;
    CFakeMeasurePage m_measure;
    std::unique_ptr<CDlgParameterSets> m_dlg;
};
} // namespace

TEST_F(ParameterSetsDialogTest, TheDefaultSettingsMakeThisRecord)
{
    OpenDialog();
    SaveAs(1, "defaults");
    const std::vector<uint8_t> r = Stored("01. defaults");
    // An ASSERT, because the loops below index into the record and would run past the end of a
    // shorter one.
    ASSERT_EQ(r.size(), static_cast<size_t>(PARAMSET_RECORD_SIZE));
    const struct
    {
        int offset;
        // Where one text covers the three measurand rows, the values are joined by " : ", as in "4
        // : 4 : 4".
        const char* text;
    } fields[] = {{0, "speed"},
                  {32, "200/sec"},
                  {64, "2 : 0 : 3"},
                  {96, "kN\xC2\xB7m : 1/min : kW"},
                  {128, "4 : 4 : 4"},
                  {160, "+ : + : +"},
                  {192, "Off/Measure Start"},
                  {320, "Off/Measure Stop"},
                  {448, ""},
                  {640, "no"},
                  {672, "no"},
                  {704, "no"},
                  {736, "off"},
                  {800, "off"},
                  {864, "off"},
                  {928, "no"},
                  {960, "no"},
                  {992, "no"},
                  {1024, "no"},
                  {1056, "yes"},
                  {1088, "yes"}};
    for (const auto& f : fields)
        EXPECT_EQ(Field(r, f.offset), CString(f.text)) << f.offset;
    // With the start source off, the rest of its 128-byte part (192 to 319) stays zero: three
    // fields of 32 bytes at 224, 256 and 288. ClosingSoonAfterApplyStillSetsTheTimedValues finds
    // the direction at 224 and the delay at 288 when a source is chosen.
    for (int i = 224; i < 320; ++i)
        EXPECT_EQ(r[static_cast<size_t>(i)], 0) << i;
}

TEST(ParameterSetTexts, StartTimeField)
{
    // Without the time flag the value is a delay kept within 20 to 5000: 7 is raised to 20 and
    // 9000 lowered to 5000. Zero is exempt and stays 0.
    EXPECT_EQ(ParameterSets::StartTimeText(7, false), CString("20"));
    EXPECT_EQ(ParameterSets::StartTimeText(9000, false), CString("5000"));
    EXPECT_EQ(ParameterSets::StartTimeText(0, false), CString("0"));
    std::tm local{};
    // The tm fields count years from 1900 and months from 0, so 124 and 2 mean March 2024. With
    // tm_isdst at -1 mktime decides on summer time itself, which makes the expected text
    // independent of the machine's time zone.
    local.tm_year = 124, local.tm_mon = 2, local.tm_mday = 5, local.tm_hour = 14, local.tm_min = 7,
    local.tm_sec = 9, local.tm_isdst = -1;
    EXPECT_EQ(ParameterSets::StartTimeText(std::mktime(&local), true), CString("03/05/2024\t14:07:09"));
}

TEST(ParameterSetTexts, RateTextsAreMatchedWhole)
{
    const struct
    {
        const char* text;
        // 0 is a valid index, the one of 5000/sec, so failure has to be -1. Both spellings, "sec"
        // and "sek", lead to the same rate. "1/h" is known here as 19 although the dialog refuses
        // it when a set is applied.
        int rate;
    } rows[] = {{"50/min", 15}, {"2500/sec", 1}, {"2500/sek", 1}, {"5000/sec", 0},
                {"1/h", 19},    {"", -1},        {"1/x", -1}};
    for (const auto& r : rows)
        EXPECT_EQ(ParameterSets::RateIndexOfText(r.text), r.rate) << r.text;
}

// Each stored name takes the slot of its number; a name without one is shown under a substitute
// in the slot of its place, told once, and leaves the other entries whole.
TEST(ParameterSetTexts, SlotEntriesFromStoredNames)
{
    CRecordingPromptService prompt;
    // Four cases in one list: "07. a" and "07. second" compete for slot 7, "old name" has no
    // number, and "50. last  " ends in blanks.
    const std::vector<CString> entries =
        ParameterSets::BuildSlotEntries({"07. a", "old name", "07. second", "50. last  "}, &prompt);
    ASSERT_EQ(entries.size(), 50u);
    // Of two names with the same number the first keeps the slot, and the second is dropped
    // without a message, as the single record checked below shows.
    EXPECT_EQ(entries[6], CString("07. a"));
    // "old name" is second in the list and so lands in slot 2, at index 1. The message calls it
    // "1002. old name", the slot number plus 1000, while the list shows plain "02.".
    EXPECT_EQ(entries[1], CString("02. old name"));
    EXPECT_EQ(entries[49], CString("50. last"));
    EXPECT_EQ(entries[0], CString("01. -"));
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Records()[0].text,
              CString("Substitude for the name of value in\nregistry ( SubKey "
                      "'ParameterSets' ):\n\n       old name\n       ->\n       1002. old name"));
}

TEST_F(ParameterSetsDialogTest, SlotsListSelectAndDelete)
{
    OpenDialog();
    ASSERT_EQ(m_dlg->m_cbSets.GetCount(), 50);
    EXPECT_EQ(Entry(1), CString("01. -"));
    EXPECT_EQ(Entry(50), CString("50. -"));
    EXPECT_FALSE(Enabled(1364));
    EXPECT_FALSE(Enabled(1365));
    // An empty slot enables 1365 but neither 1364, which applies a set, nor 1377; those two need a
    // stored set, as slot 12 shows further down.
    Select(5);
    EXPECT_TRUE(Enabled(1365));
    EXPECT_FALSE(Enabled(1364));
    EXPECT_FALSE(Enabled(1377));
    CloseDialog();

    // All zeros will do here, because this test looks only at names and buttons and applies
    // nothing.
    const BYTE record[PARAMSET_RECORD_SIZE] = {};
    m_adjustHost.m_store.WriteBinary(H::SECTION, "12. B", record, sizeof record);
    m_adjustHost.m_store.WriteBinary(H::SECTION, "03. A1", record, sizeof record);
    // The values were written behind the dialog's back, so it is opened anew to read them. Their
    // order in the store, 12 before 3, must not matter.
    OpenDialog();
    EXPECT_EQ(Entry(3), CString("03. A1"));
    EXPECT_EQ(Entry(12), CString("12. B"));
    EXPECT_EQ(Entry(13), CString("13. -"));
    Select(12);
    EXPECT_TRUE(Enabled(1364));
    EXPECT_TRUE(Enabled(1377));

    // The delete question comes even with the no-queries box ticked.
    m_dlg->m_chkNoQueries.SetCheck(BST_CHECKED);
    // The refusal comes first, so the same slot can then show that only IDYES removes the set.
    m_param.m_prompt.QueueAnswer(IDNO);
    m_dlg->OnBnClickedButtonDelete();
    EXPECT_EQ(Entry(12), CString("12. B"));
    m_param.m_prompt.QueueAnswer(IDYES);
    m_dlg->OnBnClickedButtonDelete();
    ASSERT_EQ(m_param.m_prompt.Records().size(), 2u);
    EXPECT_EQ(m_param.m_prompt.Records()[1].text,
              CString("Do you want to delete the selected parameter set?"));
    // The slot turns back into an empty one and the list keeps its 50 lines; the neighbours must
    // not move up.
    EXPECT_EQ(Entry(12), CString("12. -"));
    EXPECT_EQ(Entry(3), CString("03. A1"));
    EXPECT_EQ(Entry(13), CString("13. -"));
    EXPECT_EQ(m_dlg->m_cbSets.GetCount(), 50);
    EXPECT_FALSE(m_adjustHost.m_store.HasValue(H::SECTION, "12. B"));
    // A delete is followed by a wait during which the controls are shut. Moving the clock on by
    // 2000 ms must end it and take the wait cursor away as well.
    EXPECT_FALSE(Enabled(1368));
    Advance(2000);
    EXPECT_TRUE(Enabled(1368));
    EXPECT_TRUE(Enabled(1375));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Closed within the wait after a delete, the wait cursor goes with the dialog.
    Select(3);
    m_param.m_prompt.QueueAnswer(IDYES);
    m_dlg->OnBnClickedButtonDelete();
    // Checked first to make sure the wait is really running; otherwise the check after closing
    // would prove nothing.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    CloseDialog();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ParameterSetsDialogTest, SavingWritesFirstAndKeepsOrReplacesTheSet)
{
    OpenDialog();
    SaveAs(7, "abc");
    // The tail is compared with its exact length because the trailing blank is part of the text
    // and a plain search would not show what stands at the very end.
    EXPECT_EQ(Messages().back().Right(static_cast<int>(std::strlen("'Documentation'\n\n "))),
              CString("'Documentation'\n\n "));
    EXPECT_NE(Messages().back().Find("No.7 is created"), -1) << Messages().back().GetString();
    EXPECT_EQ(Entry(7), CString("07. abc"));
    EXPECT_EQ(Stored("07. abc").size(), static_cast<size_t>(PARAMSET_RECORD_SIZE));

    // The same name in other letters is the same value: the set stays.
    SaveAs(7, "ABC");
    EXPECT_EQ(Entry(7), CString("07. ABC"));
    EXPECT_EQ(Stored("07. ABC").size(), static_cast<size_t>(PARAMSET_RECORD_SIZE));
    // One value, not two: the save must not leave the old spelling beside the new one, nor delete
    // the value it has just written when it clears the old name.
    EXPECT_EQ(m_adjustHost.m_store.EnumValues(H::SECTION).size(), 1u);

    SaveAs(7, "xyz");
    // 16 is the length of "under new name..", the tail used when an occupied slot gets a different
    // name.
    EXPECT_EQ(Messages().back().Right(16), CString("under new name.."));
    EXPECT_EQ(Entry(7), CString("07. xyz"));
    // A rename is a write under the new name followed by a removal of the old one, so both halves
    // are checked.
    EXPECT_FALSE(m_adjustHost.m_store.HasValue(H::SECTION, "07. ABC"));
    EXPECT_TRUE(m_adjustHost.m_store.HasValue(H::SECTION, "07. xyz"));

    // A refused question leaves the dialog in its save-as state and the store alone.
    SaveAs(7, "other", IDCANCEL);
    // Reads the edit's own visible bit: it is set in the save-as state and cleared again when that
    // state is left.
    EXPECT_TRUE(m_dlg->m_edName.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(Entry(7), CString("07. xyz"));
    m_dlg->OnBnClickedButtonSaveCancel();
    EXPECT_FALSE(m_dlg->m_edName.GetStyle() & WS_VISIBLE);
}

TEST_F(ParameterSetsDialogTest, AStoreThatCannotBeWrittenKeepsTheOldSet)
{
    OpenDialog();
    SaveAs(7, "abc");
    // Kept to compare the bytes after each failed save, not just the presence of the name.
    const std::vector<uint8_t> before = Stored("07. abc");
    // The store's folder replaced by a file: nothing can be written any more.
    const std::filesystem::path dir = m_dir.Path();
    std::filesystem::remove_all(dir);
    // The temporary stream is closed at the end of the statement, so the file stands in the
    // folder's place before the next save.
    std::ofstream(dir.string()) << "x";
    // Told in the user's language, whichever it is.
    const struct
    {
        int language;
        // The names cover both kinds of overwrite: "xyz" and "Neu" are new names, while "ABC" is
        // the stored name in other letters, where a careless removal of the old value would hit
        // the set itself.
        const char* name;
    } cases[] = {{LANG_GERMAN, "xyz"}, {LANG_ENGLISH, "ABC"}, {LANG_FRENCH, "Neu"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        SetLanguage(c.language);
        OpenDialog();
        // Cleared so that the positions are fixed: said[0] is the save question and said[1] the
        // failure.
        m_param.m_prompt.Clear();
        SaveAs(7, c.name);
        const std::vector<CString> said = Messages();
        ASSERT_GE(said.size(), 2u);
        // The message takes the full stored name with its number, for example "07. xyz".
        const CString expected = CString::Formatted(LangText(5653, c.language).GetString(),
                                                    (CString("07. ") + c.name).GetString());
        // Guards the comparison below: an empty resource text would otherwise be compared with an
        // equally empty message.
        EXPECT_FALSE(LangText(5653, c.language).IsEmpty());
        EXPECT_EQ(said[1], expected);
        EXPECT_EQ(Entry(7), CString("07. abc"));
        EXPECT_EQ(Stored("07. abc"), before);
        // The old set stays under its own name, also when the new one differs only in case.
        EXPECT_EQ(m_adjustHost.m_store.EnumValues(H::SECTION), std::vector<CString>{"07. abc"});
    }
    // The blocking file must go before the folder can be made again; the fixture's temporary
    // directory and its stores expect a folder at this path.
    std::filesystem::remove(dir);
    std::filesystem::create_directories(dir);
}

TEST_F(ParameterSetsDialogTest, NameFilter)
{
    OpenDialog();
    Select(2);
    m_dlg->OnBnClickedButtonSave();
    EXPECT_FALSE(Enabled(1371));
    // Exactly 20 characters, the most the name may have. The next key, "X", is the 21st and must
    // change nothing.
    Type(1369, "abcdefghij0123456789");
    EXPECT_EQ(m_dlg->m_edName.GetWindowText(), CString("abcdefghij0123456789"));
    EXPECT_TRUE(Enabled(1371));
    Type(1369, "X");
    EXPECT_EQ(m_dlg->m_edName.GetWindowText(), CString("abcdefghij0123456789"));
    // A refused key must also leave the caret at the end, at 20, so that typing can go on where it
    // stopped.
    int start = 0, end = 0;
    m_dlg->m_edName.GetSel(start, end);
    EXPECT_EQ(end, 20);
    // A blank, an accented letter and a paragraph sign. The field is emptied and "ab" typed anew
    // each time, so one refused character can't hide behind another.
    for (const char* refused : {" ", "\xC3\xA9", "\xC2\xA7"})
    {
        m_dlg->m_edName.SetWindowText("");
        Type(1369, "ab");
        Type(1369, QString::fromUtf8(refused));
        EXPECT_EQ(m_dlg->m_edName.GetWindowText(), CString("ab")) << refused;
    }
    Type(1369, "+-_<>#*$%&()=");
    EXPECT_EQ(m_dlg->m_edName.GetWindowText(), CString("ab+-_<>#*$%&()="));
    // An editing key must get through the filter although it is no character of the name set.
    PressKey(Qt::Key_Backspace);
    EXPECT_EQ(m_dlg->m_edName.GetWindowText(), CString("ab+-_<>#*$%&()"));
}

// A text too long for its field is refused, the field named as its page names it and its
// limit given in the user's language: one byte a character, or as many characters as fit of
// a text the set keeps in UTF-8.
TEST_F(ParameterSetsDialogTest, ATooLongTextIsRefusedByTheNameOnItsPageAndItsLimit)
{
    std::string cyrillic;
    // 150 letters make 300 bytes in UTF-8. One byte per letter is impossible for them, so this
    // text is measured by its UTF-8 length.
    for (int i = 0; i < 150; ++i)
        cyrillic += "\xD0\xB4"; // "д": two bytes in UTF-8, none in cp1252
    const struct
    {
        int language;
        const char* prefix;    // of the measured values, stored when their storage is on
        std::string directory; // of the measured values
        // The limits follow from the field widths less one byte for the end: 32 bytes hold 31
        // characters and 256 hold 255. In the French case "/" takes one byte and each letter two,
        // and 1 + 127 * 2 = 255, so 128 characters fit.
        const char* told;
    } cases[] = {
        {LANG_GERMAN, "p123456789012345678901234567890x", "/tmp/x",
         "Der Parametersatz wurde nicht gespeichert: Der Text von 'Ausgabe Messwerte \xE2\x80\x93 Präfix' "
         "ist "
         "zu lang. Ein Parametersatz nimmt dort höchstens 31 Zeichen auf."},
        {LANG_ENGLISH, "p", std::string(300, 'd'),
         "The parameter set was not saved: the text of 'Output measured values \xE2\x80\x93 Target "
         "directory' is "
         "too long. A parameter set holds at most 255 characters there."},
        {LANG_FRENCH, "p", "/" + cyrillic,
         "Le jeu de paramètres n'a pas été enregistré : le texte de «\xC2\xA0Sortie des valeurs mesurées "
         "\xE2\x80\x93 Répertoire cible\xC2\xA0» est trop long. Un jeu de paramètres y accepte au plus 128 "
         "caractères."},
    };
    // The prefix and the folder belong to the record only while the storage of measured values is
    // on; switched off, the long texts would not be looked at.
    m_docu->m_psDocumentation->sAutoStorageMW.iSelected = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        SetLanguage(c.language);
        OpenDialog();
        // Written straight into the page's members, since its edits might not let texts of this
        // length in.
        m_docu->MWPrefix = c.prefix;
        m_docu->MWTargetDirectory = CString(c.directory.c_str());
        m_param.m_prompt.Clear();
        SaveAs(4, "long");
        EXPECT_EQ(Messages().back(), CString(c.told));
        EXPECT_EQ(m_param.m_prompt.Records().back().type, UINT(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_FALSE(m_adjustHost.m_store.HasValue(H::SECTION, "04. long"));
    }
    // The comment as the page names it; a line break takes two of its characters.
    SetLanguage(LANG_GERMAN);
    OpenDialog();
    m_docu->MWPrefix = "p";
    m_docu->MWTargetDirectory = "/tmp/x";
    // 130 line breaks count as 130 * 2 = 260 characters and exceed the 255 allowed, although 130
    // single characters would fit.
    m_docu->m_edtComment.SetWindowText(CString(std::string(130, '\n').c_str()));
    SaveAs(4, "long");
    EXPECT_NE(Messages().back().Find("'Bemerkung'"), -1) << Messages().back().GetString();
    EXPECT_NE(Messages().back().Find(" 255 "), -1) << Messages().back().GetString();
}

// A field counts characters as the page's edits do: a text they accept is saved, applied and
// exported whole, accents and all.
TEST_F(ParameterSetsDialogTest, LongFieldsAreKeptWhole)
{
    OpenDialog();
    // 200 characters, 62 of them accented, as the comment edit takes them; 200 umlauts.
    m_docu->MWTargetDirectory = "/tmp/x";
    std::string comment, address;
    // Every third position is a candidate for an accent, 67 in all, and the first 62 of them get
    // one. The text thus has 200 characters but 262 bytes in UTF-8: it fits the 256-byte field
    // only at one byte a character.
    for (int i = 0, accents = 0; i < 200; ++i)
        comment +=
            i % 3 == 0 && accents++ < 62 ? std::string("\xC3\xA9") : std::string(1, "elue, sans"[i % 10]);
    for (int i = 0; i < 200; ++i)
        address += "\xC3\xA4";
    m_docu->m_edtComment.SetWindowText(comment.c_str());
    m_docu->m_edtAddress.SetWindowText(address.c_str());
    SaveAs(4, "long");
    const std::vector<uint8_t> r = Stored("04. long");
    ASSERT_EQ(r.size(), static_cast<size_t>(PARAMSET_RECORD_SIZE));
    EXPECT_EQ(Field(r, 2400, 256), CString(comment));
    EXPECT_EQ(Field(r, 2144, 256), CString(address));
    EXPECT_EQ(strnlen(reinterpret_cast<const char*>(r.data() + 2400), 256), 200u) << "one byte a character";
    // Emptied so that the texts found after the apply can only have come from the record.
    m_docu->m_edtComment.SetWindowText("");
    m_docu->m_edtAddress.SetWindowText("");
    Apply(4);
    EXPECT_EQ(m_docu->m_edtComment.GetWindowText(), CString(comment));
    EXPECT_EQ(m_docu->m_edtAddress.GetWindowText(), CString(address));
    m_dlg->m_brwDirectory.Edit().SetWindowText("");
    // Typed rather than set, so that the field's change handling runs and the dialog takes over
    // the folder.
    Type(m_dlg->m_brwDirectory.Edit(), QString::fromUtf8(m_dir.Path().c_str()));
    m_dlg->OnBnClickedButtonExport();
    // Opened in binary mode, because the search below includes the carriage return that ends the
    // line in the file.
    std::ifstream in(m_dir.File("ParameterSets.txt"), std::ios::binary);
    const std::string exported((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(exported.find("Comment = " + FileBytesOf(comment) + "\r"), std::string::npos);

    // A record of an earlier build holds its texts in UTF-8, and reads as such.
    std::vector<uint8_t> earlier = r;
    // The whole field is zeroed first, so the shorter text is terminated and nothing of the old
    // comment remains behind it.
    std::memset(earlier.data() + 2400, 0, 256);
    // 10 bytes for 9 characters, since the umlaut takes two. The literal is split because the "f"
    // after \xBC would otherwise be read as another hex digit.
    std::memcpy(earlier.data() + 2400,
                "Pr\xC3\xBC"
                "fstand",
                10);
    m_adjustHost.m_store.WriteBinary(H::SECTION, "06. earlier", earlier.data(), earlier.size());
    // A stored value shorter than a record is read no further than it reaches.
    std::vector<uint8_t> shortValue(r.begin(), r.begin() + 100);
    // 100 bytes cover the fields at 0, 32 and 64 completely and only 4 bytes of the one at 96.
    // Whatever lies beyond must be treated as absent.
    m_adjustHost.m_store.WriteBinary(H::SECTION, "05. short", shortValue.data(), shortValue.size());
    CloseDialog();
    OpenDialog();
    Apply(6);
    EXPECT_EQ(m_docu->m_edtComment.GetWindowText(), CString("Pr\xC3\xBC"
                                                            "fstand"));
    Apply(5);
    // The first field is within the 100 bytes and must take effect, and the apply must still run
    // to its end and leave the flow at rest.
    EXPECT_EQ(Record().bSpeedOn, 1);
    EXPECT_EQ(m_param.m_flow, ZM_STOP_MEASURE);
}

// The rate of a stored set: one the list offers is selected; 5000/s, the sensor's top rate that
// the list leaves out, is applied with no item selected; any other is refused and said, and the
// rate stays. A set saved at 5000/s names it.
TEST_F(ParameterSetsDialogTest, StoredRatesAreAppliedOrRefused)
{
    OpenDialog();
    SaveAs(8, "rate");
    std::vector<uint8_t> r = Stored("08. rate");
    const struct
    {
        const char* stored;
        // The rows build on each other: 15 in the last three is the rate left by "50/min", which a
        // refused text must not touch.
        DWORD rate; // after the apply
        bool told;
    } rows[] = {{"5000/sec", 0, false}, {"2500/sec", 1, false}, {"50/min", 15, false},
                {"1/h", 15, true},      {"7/sec", 15, true},    {"", 15, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.stored);
        ParameterSets::PutField(r.data(), 32, 32, row.stored, false);
        m_adjustHost.m_store.WriteBinary(H::SECTION, "08. rate", r.data(), r.size());
        m_param.m_prompt.Clear();
        Apply(8);
        EXPECT_EQ(Record().iMeasureRate, row.rate);
        const int sel = m_adjust->m_cbRate.GetCurSel();
        // A list without a selection counts as 0 here. That agrees only with the 5000/sec row; in
        // the others a missing selection makes the check fail.
        EXPECT_EQ(sel < 0 ? 0u : static_cast<DWORD>(m_adjust->m_cbRate.GetItemData(sel)), row.rate);
        // The high sample rate belongs to the indices 0 and 1, that is 5000/sec and 2500/sec.
        EXPECT_EQ(m_param.m_highRate, row.rate < 2);
        // Two refusals exist: 5650 quotes the unknown text, 5652 is for an empty field and has
        // nothing to quote.
        CString refusal = LangText(*row.stored ? 5650 : 5652, LANG_ENGLISH);
        refusal.Replace("%s", row.stored);
        // The apply question accounts for one message; a refused rate adds the second.
        EXPECT_EQ(Messages().size(), row.told ? 2u : 1u);
        EXPECT_EQ(Messages().back() == refusal, row.told);
    }

    ParameterSets::PutField(r.data(), 32, 32, "5000/sec", false);
    m_adjustHost.m_store.WriteBinary(H::SECTION, "08. rate", r.data(), r.size());
    Apply(8);
    ASSERT_EQ(Record().iMeasureRate, 0u);
    // The rate list has no selection at this point, so the save must take the rate from the page's
    // record and not from the list.
    SaveAs(9, "top");
    EXPECT_EQ(Field(Stored("09. top"), 32), CString("5000/sec"));
}

TEST_F(ParameterSetsDialogTest, NoQueriesBoxAndTheFolder)
{
    OpenDialog();
    EXPECT_FALSE(Enabled(1379));
    EXPECT_EQ(m_dlg->m_brwDirectory.GetPathName(), CString(m_param.m_documents + "/TORMEDA"));
    EXPECT_EQ(m_dlg->FilePath(), m_param.m_documents + "/TORMEDA/ParameterSets.txt");
    SaveAs(1, "one", IDCANCEL);
    m_dlg->OnBnClickedButtonSaveCancel();
    // The box is unlocked by a question answered with OK. The cancelled save above must not do it,
    // which is why it comes first.
    EXPECT_FALSE(Enabled(1379));
    SaveAs(1, "one");
    EXPECT_TRUE(Enabled(1379));
    Click(1379);
    EXPECT_EQ(g_bParamSetNoQueries, 1);
    m_param.m_prompt.Clear();
    // From here on both a save and an apply run without a question, and the empty record list
    // afterwards covers the two together.
    SaveAs(2, "two");
    Apply(2);
    EXPECT_TRUE(m_param.m_prompt.Records().empty());
    EXPECT_TRUE(m_adjustHost.m_store.HasValue(H::SECTION, "02. two"));

    // The folder typed in German stays whole and is kept for the next opening.
    SetLanguage(LANG_GERMAN);
    CloseDialog();
    OpenDialog();
    EXPECT_TRUE(Enabled(1379));
    EXPECT_EQ(m_dlg->m_chkNoQueries.GetCheck(), BST_CHECKED);
    CEdit& field = m_dlg->m_brwDirectory.Edit();
    field.SetWindowText("");
    // The path contains a slash, a hyphen, a dot and a digit, characters that a filter on the
    // field might drop.
    Type(field, "/tmp/my-dir.v2");
    EXPECT_EQ(field.GetWindowText(), CString("/tmp/my-dir.v2"));
    // The global is what carries the folder from one opening to the next; the dialog's own members
    // go with it.
    EXPECT_EQ(g_strParamSetsExpFileDirectory, CString("/tmp/my-dir.v2"));
    CloseDialog();
    OpenDialog();
    EXPECT_EQ(m_dlg->m_brwDirectory.GetPathName(), CString("/tmp/my-dir.v2"));
    EXPECT_EQ(m_dlg->FilePath(), CString("/tmp/my-dir.v2/ParameterSets.txt"));
}

TEST_F(ParameterSetsDialogTest, ApplyFlowsTimersAndRefusals)
{
    OpenDialog();
    SaveAs(7, "abc");
    // A missing value: the message, no page touched, the flow back to 5.
    m_adjustHost.m_store.DeleteValue(H::SECTION, "07. abc");
    // Cleared so that an empty list afterwards shows that this apply changed no view on the
    // settings page.
    m_adjustHost.m_views.clear();
    m_param.m_prompt.Clear();
    Apply(7);
    EXPECT_EQ(Messages().back(), CString("can't read entry: {07. abc}"));
    EXPECT_TRUE(m_adjustHost.m_views.empty());
    EXPECT_EQ(m_param.m_flow, ZM_STOP_MEASURE);

    SaveAs(7, "abc");
    Select(7);
    m_param.m_prompt.QueueAnswer(IDOK);
    m_dlg->OnBnClickedButtonUse();
    EXPECT_EQ(m_param.m_flow, ZM_STOP_MEASURE);
    // The timed steps seen from outside: at rest right after the click, in the directions phase at
    // 350 ms, and at rest again at 450 ms. The phase and the frame's flow must agree at each
    // point.
    Advance(350);
    EXPECT_EQ(m_param.m_flow, ZM_PARAMETER_SET_DIRECTIONS);
    EXPECT_EQ(m_dlg->ApplyPhase(), ZM_PARAMETER_SET_DIRECTIONS);
    Advance(100);
    EXPECT_EQ(m_param.m_flow, ZM_STOP_MEASURE);
    EXPECT_EQ(m_dlg->ApplyPhase(), 0);
    // The block-write lock is released once the apply has run its course.
    EXPECT_EQ(m_param.m_lock, 0);

    // A flow of the protocol's own (the variant switch) is left as it is.
    m_param.m_flow = 30;
    m_param.m_lock = 1;
    Apply(7);
    // Neither the flow nor the lock may change: the apply gives back only a flow that it had taken
    // itself.
    EXPECT_EQ(m_param.m_flow, 30);
    EXPECT_EQ(m_param.m_lock, 1);
    m_param.m_flow = ZM_STOP_MEASURE;

    // No apply while a measurement runs, a trigger waits or its end is pending.
    for (bool* flag : {&m_measure.m_running, &m_measure.m_armed, &m_measure.m_endPending})
    {
        *flag = true;
        // The button's state is worked out on selection, so the slot has to be selected again
        // after each change of a flag.
        Select(7);
        EXPECT_FALSE(Enabled(1364));
        *flag = false;
    }
    Select(7);
    EXPECT_TRUE(Enabled(1364));
}

TEST_F(ParameterSetsDialogTest, ClosingSoonAfterApplyStillSetsTheTimedValues)
{
    OpenDialog();
    // Rate 50/min, a start on torque with a delay of 300 ms, directions under run.
    PickItem(m_adjust->m_cbRate, m_adjust->m_cbRate.FindItemData(15), &CDlgMeasureAdjust::OnCbnSelchangeRate,
             *m_adjust);
    PickItem(m_adjust->m_cbStartSource, 1, &CDlgMeasureAdjust::OnCbnSelchangeStartSource, *m_adjust);
    m_adjust->m_edStartDelay.SetWindowText("300");
    PickItem(m_adjust->m_cbStartDirection, 1, &CDlgMeasureAdjust::OnCbnSelchangeStartDirection, *m_adjust);
    PickItem(m_adjust->m_cbStopSource, 1, &CDlgMeasureAdjust::OnCbnSelchangeStopSource, *m_adjust);
    PickItem(m_adjust->m_cbStopDirection, 1, &CDlgMeasureAdjust::OnCbnSelchangeStopDirection, *m_adjust);
    // Makes sure the values really reached the page's record; otherwise the set would be saved
    // with defaults and the final checks would lose their meaning.
    ASSERT_EQ(Record().iMeasureRate, 15u);
    ASSERT_EQ(Record().tStartTimeOrDelay, 300);
    SaveAs(3, "timed");
    const std::vector<uint8_t> r = Stored("03. timed");
    EXPECT_EQ(Field(r, 32), CString("50/min"));
    EXPECT_EQ(Field(r, 224), CString("under run"));
    EXPECT_EQ(Field(r, 288), CString("300"));

    // Moves every value that the apply sets on a timer away from the stored one, so that a step
    // left out shows up.
    PickItem(m_adjust->m_cbRate, m_adjust->m_cbRate.FindItemData(3), &CDlgMeasureAdjust::OnCbnSelchangeRate,
             *m_adjust);
    PickItem(m_adjust->m_cbStartDirection, 0, &CDlgMeasureAdjust::OnCbnSelchangeStartDirection, *m_adjust);
    PickItem(m_adjust->m_cbStopDirection, 0, &CDlgMeasureAdjust::OnCbnSelchangeStopDirection, *m_adjust);
    m_adjust->m_edStartDelay.SetWindowText("1000");
    ASSERT_EQ(Record().iStartDirection, 0u);

    Apply(3, false);
    // Well before the directions phase, which ApplyFlowsTimersAndRefusals finds at 350 ms. The
    // start and stop directions can therefore only be right if closing finishes the pending steps.
    Advance(150);
    CloseDialog();
    EXPECT_EQ(Record().iMeasureRate, 15u);
    EXPECT_EQ(Record().tStartTimeOrDelay, 300);
    EXPECT_EQ(Record().iStartDirection, 1u);
    EXPECT_EQ(Record().iStopDirection, 1u);
    EXPECT_EQ(m_param.m_flow, ZM_STOP_MEASURE);
}

TEST_F(ParameterSetsDialogTest, SetsRoundTrip)
{
    struct Case
    {
        const char* name;
        bool speed;
        // The third case saves in French and applies in English: the texts in a record must be
        // understood whatever language the program speaks at the time.
        int saveLanguage, applyLanguage;
    } cases[] = {{"speed", true, LANG_ENGLISH, LANG_ENGLISH},
                 {"angle", false, LANG_ENGLISH, LANG_ENGLISH},
                 {"french", true, LANG_FRENCH, LANG_ENGLISH}};
    int slot = 1;
    for (const Case& c : cases)
    {
        SetLanguage(c.saveLanguage);
        OpenDialog();
        // Keeps the storage note from opening when the storage is switched on below; no modal
        // handler is set up for it here.
        m_docu->m_psDocumentation->sAutoStorageMW.bShowHint = 0;
        if (c.speed)
        {
            m_adjust->m_chkSpeed.SetCheck(BST_CHECKED);
            m_adjust->OnBnClickedCheckSpeed();
        }
        else
        {
            m_adjust->m_chkAngle.SetCheck(BST_CHECKED);
            m_adjust->OnBnClickedCheckAngle();
            // The box is made visible by hand before it is ticked, in the angle case only; the
            // check at the end is limited to that case too.
            m_adjust->m_chkEndless.ShowWindow(SW_SHOW);
            m_adjust->m_chkEndless.SetCheck(BST_CHECKED);
        }
        // Every kind of field away from its default.
        PickItem(m_adjust->m_cbRate, m_adjust->m_cbRate.FindItemData(12),
                 &CDlgMeasureAdjust::OnCbnSelchangeRate, *m_adjust);
        PickItem(m_adjust->m_cbDecimals[0], 4, &CDlgMeasureAdjust::OnCbnSelchangeDecimals0, *m_adjust);
        PickItem(m_adjust->m_cbUnit[1], 1, &CDlgMeasureAdjust::OnCbnSelchangeUnit1, *m_adjust);
        PickItem(m_adjust->m_cbAveraging[0], 9, &CDlgMeasureAdjust::OnCbnSelchangeAveraging0, *m_adjust);
        PickItem(m_adjust->m_cbSign[1], 1, &CDlgMeasureAdjust::OnCbnSelchangeSign1, *m_adjust);
        PickItem(m_adjust->m_cbStartSource, 1, &CDlgMeasureAdjust::OnCbnSelchangeStartSource, *m_adjust);
        m_adjust->m_edStartLevel.SetWindowText("12");
        m_adjust->m_edStartDelay.SetWindowText("250");
        PickItem(m_adjust->m_cbStartDirection, 1, &CDlgMeasureAdjust::OnCbnSelchangeStartDirection,
                 *m_adjust);
        // The list positions differ between the two variants, 5 with speed and 4 with angle.
        PickItem(m_adjust->m_cbStopSource, c.speed ? 5 : 4, &CDlgMeasureAdjust::OnCbnSelchangeStopSource,
                 *m_adjust);
        m_adjust->m_edStopCount.SetWindowText("77");
        PickItem(m_adjust->m_cbLimitMeasurand[0], 1, &CDlgMeasureAdjust::OnCbnSelchangeLimitMeasurand1,
                 *m_adjust);
        m_adjust->m_edLimit[0].SetWindowText("1");
        m_adjust->m_edLimit[1].SetWindowText("9");
        m_adjust->m_strMeasureStartAddProg = "/usr/bin/start";
        m_measure.SetBox(1291, true);
        m_measure.SetBox(1156, !c.speed);
        m_docu->m_cmbMWStorage.SetCurSel(2);
        m_docu->OnSelChangeMWStorage();
        m_docu->m_edtMWPrefix.SetWindowText("MWX");
        m_docu->m_cmbDMStorage.SetCurSel(2);
        m_docu->OnSelChangeDMStorage();
        m_docu->m_chkDetail[0].SetCheck(BST_CHECKED);
        m_docu->OnClickedShowDetail();
        m_docu->m_edtHeadline.SetWindowText("Head");
        // Copies, not references: the page's records are overwritten in the next block and again
        // by the apply.
        const MeasureAdjustStruct saved = Record();
        const DocumentationStruct savedDocu = *m_docu->m_psDocumentation;
        const CString savedPrefix = m_docu->MWPrefix, savedDir = m_docu->MWTargetDirectory;
        SaveAs(slot, c.name);

        // Everything changed again.
        m_adjust->m_chkSpeed.SetCheck(c.speed ? BST_UNCHECKED : BST_CHECKED);
        c.speed ? m_adjust->OnBnClickedCheckSpeed() : m_adjust->OnBnClickedCheckSpeed();
        PickItem(m_adjust->m_cbRate, m_adjust->m_cbRate.FindItemData(5),
                 &CDlgMeasureAdjust::OnCbnSelchangeRate, *m_adjust);
        PickItem(m_adjust->m_cbDecimals[0], 0, &CDlgMeasureAdjust::OnCbnSelchangeDecimals0, *m_adjust);
        PickItem(m_adjust->m_cbStartSource, 0, &CDlgMeasureAdjust::OnCbnSelchangeStartSource, *m_adjust);
        PickItem(m_adjust->m_cbStopSource, 0, &CDlgMeasureAdjust::OnCbnSelchangeStopSource, *m_adjust);
        m_adjust->m_strMeasureStartAddProg = "";
        m_measure.SetBox(1291, false);
        m_measure.SetBox(1156, false);
        m_docu->m_cmbMWStorage.SetCurSel(0);
        m_docu->OnSelChangeMWStorage();
        m_docu->m_edtMWPrefix.SetWindowText("");
        m_docu->m_chkDetail[0].SetCheck(BST_UNCHECKED);
        m_docu->OnClickedShowDetail();
        m_docu->m_edtHeadline.SetWindowText("");

        SetLanguage(c.applyLanguage);
        // Drops what the preparation may have logged, so that the comparison further down sees the
        // calls of the apply alone.
        m_measure.m_handlers.clear();
        Apply(slot);
        const MeasureAdjustStruct& now = Record();
        EXPECT_EQ(now.bSpeedOn, saved.bSpeedOn) << c.name;
        EXPECT_EQ(now.bAngleOn, saved.bAngleOn) << c.name;
        EXPECT_EQ(now.iMeasureRate, saved.iMeasureRate) << c.name;
        for (int row = 0; row < 3; ++row)
        {
            EXPECT_EQ(now.sRows[row].iDecimals, saved.sRows[row].iDecimals) << c.name << row;
            EXPECT_EQ(now.sRows[row].iUnitIndex, saved.sRows[row].iUnitIndex) << c.name << row;
            EXPECT_EQ(now.sRows[row].iAveragingIndex, saved.sRows[row].iAveragingIndex) << c.name << row;
            EXPECT_EQ(now.sRows[row].iSign, saved.sRows[row].iSign) << c.name << row;
        }
        EXPECT_EQ(now.iStartSource, saved.iStartSource) << c.name;
        EXPECT_EQ(now.dStartLevel, saved.dStartLevel) << c.name;
        EXPECT_EQ(now.tStartTimeOrDelay, saved.tStartTimeOrDelay) << c.name;
        EXPECT_EQ(now.iStartDirection, saved.iStartDirection) << c.name;
        EXPECT_EQ(now.iStopSource, saved.iStopSource) << c.name;
        EXPECT_EQ(now.dStopCount, saved.dStopCount) << c.name;
        EXPECT_EQ(now.dLimit1Low, saved.dLimit1Low) << c.name;
        EXPECT_EQ(now.dLimit1High, saved.dLimit1High) << c.name;
        EXPECT_EQ(m_adjust->m_iIndexOfLimitedMeasurand1, 1) << c.name;
        EXPECT_EQ(m_adjust->m_strMeasureStartAddProg, CString("/usr/bin/start")) << c.name;
        EXPECT_EQ(m_measure.Box(1291), BST_CHECKED) << c.name;
        // Box 1156 was ticked for the angle case only, so this shows both that a tick is restored
        // and that a cleared box stays clear.
        EXPECT_EQ(m_measure.Box(1156), c.speed ? BST_UNCHECKED : BST_CHECKED) << c.name;
        // All three handlers run once each and in this order, also for boxes the set leaves
        // unticked.
        EXPECT_EQ(m_measure.m_handlers, (std::vector<UINT>{1291, 1156, 1292})) << c.name;
        if (!c.speed)
        {
            EXPECT_EQ(m_adjust->m_chkEndless.GetCheck(), BST_CHECKED);
        }
        const DocumentationStruct& d = *m_docu->m_psDocumentation;
        EXPECT_EQ(d.sAutoStorageMW.iSelected, savedDocu.sAutoStorageMW.iSelected) << c.name;
        EXPECT_EQ(d.sAutoStorageDM.iSelected, savedDocu.sAutoStorageDM.iSelected) << c.name;
        EXPECT_EQ(d.ShowHeadline, savedDocu.ShowHeadline) << c.name;
        EXPECT_EQ(m_docu->MWPrefix, savedPrefix) << c.name;
        EXPECT_EQ(m_docu->MWTargetDirectory, savedDir) << c.name;
        EXPECT_EQ(m_docu->Headline, CString("Head")) << c.name;
        ++slot;
    }
}

TEST_F(ParameterSetsDialogTest, ExportAndImportThroughTheDialog)
{
    OpenDialog();
    m_dlg->m_brwDirectory.Edit().SetWindowText("");
    Type(m_dlg->m_brwDirectory.Edit(), QString::fromUtf8(m_dir.Path().c_str()));
    ASSERT_EQ(m_dlg->FilePath(), CString(m_dir.File("ParameterSets.txt").c_str()));
    SaveAs(2, "two");
    SaveAs(9, "nine");
    const std::vector<uint8_t> two = Stored("02. two");
    m_dlg->OnBnClickedButtonExport();
    ASSERT_TRUE(std::filesystem::exists(m_dir.File("ParameterSets.txt")));

    // Gone from the store, back from the file, and the list follows.
    m_adjustHost.m_store.DeleteValue(H::SECTION, "02. two");
    m_adjustHost.m_store.DeleteValue(H::SECTION, "09. nine");
    CloseDialog();
    OpenDialog();
    EXPECT_EQ(Entry(2), CString("02. -"));
    m_dlg->OnBnClickedButtonImport();
    EXPECT_EQ(Entry(2), CString("02. two"));
    EXPECT_EQ(Entry(9), CString("09. nine"));
    const std::vector<uint8_t> back = Stored("02. two");
    ASSERT_EQ(back.size(), two.size());
    // The prefixes of storages that are off come back as the import's defaults.
    for (int offset = 0; offset < PARAMSET_RECORD_SIZE; offset += offset < 1120 ? 32 : 256)
    {
        // Fields are 32 bytes wide up to offset 1120 (35 of them) and 256 bytes from there on; the
        // loop steps by the same rule.
        const int width = offset < 1120 ? 32 : 256;
        if (offset != 768 && offset != 832 && offset != 896)
        {
            EXPECT_EQ(Field(back, offset, width), Field(two, offset, width)) << offset;
        }
    }
    // The import leaves no set selected, so there is nothing to apply until the user picks a slot.
    EXPECT_FALSE(Enabled(1364));
}

// A set's headline, address and comment hold 255 characters each, more than the storage page's
// edits take from the user (60, 200, 200). A set imported with such texts is applied, shown, taken
// by the page, saved again and exported exactly as the file held them.
TEST_F(ParameterSetsDialogTest, AnImportedSetsLongTextsGoThroughThePageWhole)
{
    // Repeats the pattern until it is long enough and cuts it to the exact count. The count is
    // taken on the QString, where an umlaut is one character and not two bytes.
    auto chars = [](const char* pattern, int count)
    {
        QString t;
        while (t.size() < count)
            t += QString::fromUtf8(pattern);
        t.truncate(count);
        return CString::FromQString(t);
    };
    // Line breaks take two of the address's characters, as the edit hands them on.
    CString address = chars("Werk S\xC3\xBC"
                            "d, Halle 7|",
                            240);
    // The 18-character pattern puts 13 bars into 240 characters. Each grows from one to two
    // characters, which gives 253 and stays within the 255 of the field.
    address.Replace("|", "\r\n");
    const struct
    {
        int offset;
        // Pointers to members let one loop compare both the visible edit and the string the page
        // keeps for it; a text could be shown whole and still be stored cut off, or the other way
        // round.
        CEdit CDlgDocumentation::*edit;
        CString CDlgDocumentation::*stored;
        CString text;
    } fields[] = {
        {1888, &CDlgDocumentation::m_edtHeadline, &CDlgDocumentation::Headline,
         chars("Pr\xC3\xBC"
               "fstand 3, Drehmoment bis 500 N\xC2\xB7m; ",
               255)},
        {2144, &CDlgDocumentation::m_edtAddress, &CDlgDocumentation::Address, address},
        {2400, &CDlgDocumentation::m_edtComment, &CDlgDocumentation::Comment,
         chars("Kupplung getauscht, Lauf 2. ", 255)},
    };
    OpenDialog();
    m_dlg->m_brwDirectory.Edit().SetWindowText("");
    Type(m_dlg->m_brwDirectory.Edit(), QString::fromUtf8(m_dir.Path().c_str()));
    // The file as an export of a set holding the long texts writes it.
    SaveAs(3, "lang");
    std::vector<uint8_t> r = Stored("03. lang");
    ASSERT_EQ(r.size(), static_cast<size_t>(PARAMSET_RECORD_SIZE));
    // The long texts are written into a record that was saved normally, so all the other fields
    // stay valid. PutField reports whether the text went in.
    for (const auto& f : fields)
        ASSERT_TRUE(ParameterSets::PutField(r.data(), f.offset, 256, f.text, false)) << f.offset;
    m_adjustHost.m_store.WriteBinary(H::SECTION, "03. lang", r.data(), r.size());
    m_dlg->OnBnClickedButtonExport();
    m_adjustHost.m_store.DeleteValue(H::SECTION, "03. lang");

    CloseDialog();
    OpenDialog();
    m_dlg->OnBnClickedButtonImport();
    ASSERT_EQ(Entry(3), CString("03. lang"));
    Apply(3);
    for (const auto& f : fields)
    {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ((m_docu.get()->*f.edit).GetWindowText(), f.text);
        EXPECT_EQ(m_docu.get()->*f.stored, f.text);
    }
    SaveAs(4, "wieder");
    for (const auto& f : fields)
        EXPECT_EQ(Field(Stored("04. wieder"), f.offset, 256), f.text) << f.offset;

    // Exported and imported again, set 04 brings the same texts to the page.
    m_dlg->OnBnClickedButtonExport();
    m_adjustHost.m_store.DeleteValue(H::SECTION, "04. wieder");
    // Clears the texts left by the first apply, so that only set 04 can bring them back.
    for (const auto& f : fields)
        (m_docu.get()->*f.edit).SetWindowText("");
    m_dlg->OnBnClickedButtonImport();
    Apply(4);
    for (const auto& f : fields)
    {
        SCOPED_TRACE(f.offset);
        EXPECT_EQ((m_docu.get()->*f.edit).GetWindowText(), f.text);
        EXPECT_EQ(m_docu.get()->*f.stored, f.text);
    }
}

// A set's name that holds a character the file's code page has not (a byte of a damaged settings
// file, now shown as U+FFFD) is written otherwise: the export says so, in the user's language,
// and the import brings the set back under the name it said.
TEST_F(ParameterSetsDialogTest, AnExportSaysWhichNamesTheFileChanges)
{
    const struct
    {
        int language;
        const char* name;
    } cases[] = {{LANG_GERMAN, "German"}, {LANG_ENGLISH, "English"}, {LANG_FRENCH, "French"}};
    // U+FFFD has no place in the file's code page and becomes "?" there, which makes the two names
    // differ in that one character.
    const CString shown = "06. Read\xEF\xBF\xBDOnly";
    const CString inFile = "06. Read?Only";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLanguage(c.language);
        OpenDialog();
        m_dlg->m_brwDirectory.Edit().SetWindowText("");
        Type(m_dlg->m_brwDirectory.Edit(), QString::fromUtf8(m_dir.Path().c_str()));
        SaveAs(2, "two");
        SaveAs(6, "ReadOnly");
        const std::vector<uint8_t> record = Stored("06. ReadOnly");
        ASSERT_EQ(record.size(), static_cast<size_t>(PARAMSET_RECORD_SIZE));
        // The record is saved under a plain name first and then stored again under the damaged
        // one, because the save itself refuses characters outside the name set.
        m_adjustHost.m_store.DeleteValue(H::SECTION, "06. ReadOnly");
        // The import of the previous round leaves this name in slot 6; if it stayed, two values
        // would claim the slot and the first would win.
        m_adjustHost.m_store.DeleteValue(H::SECTION, inFile);
        ASSERT_TRUE(m_adjustHost.m_store.WriteBinary(H::SECTION, shown, record.data(), record.size()));
        CloseDialog();
        OpenDialog();
        ASSERT_EQ(Entry(6), shown);

        m_param.m_prompt.Clear();
        m_dlg->OnBnClickedButtonExport();
        const std::vector<CString> said = Messages();
        // One message for the whole export, naming the changed name as shown and as written. "02.
        // two" is the control: it fits the code page and must not be mentioned.
        ASSERT_EQ(said.size(), 1u);
        EXPECT_FALSE(LangText(5654, c.language).IsEmpty());
        EXPECT_EQ(said[0].Find(LangText(5654, c.language).str()), 0) << said[0].GetString();
        EXPECT_GE(said[0].Find(shown.str()), 0) << said[0].GetString();
        EXPECT_GE(said[0].Find(inFile.str()), 0) << said[0].GetString();
        EXPECT_EQ(said[0].Find("02. two"), -1) << "a name the file holds is not named";

        m_param.m_prompt.Clear();
        m_dlg->OnBnClickedButtonImport();
        EXPECT_EQ(Entry(6), inFile) << "the import takes the name the export told of";
        EXPECT_EQ(Entry(2), CString("02. two"));
        CloseDialog();
    }
}

TEST_F(ParameterSetsDialogTest, ThePageButtonRunsTheDialogModally)
{
    // The page takes the frame for the dialog from here when its button opens it.
    m_adjustHost.m_paramHost = &m_param;
    m_adjust->ShowWindow(SW_SHOW);
    SetPage(m_adjust.get());
    bool ran = false;
    // Registered before the click, because Click(1367) does not return until the modal dialog has
    // ended. The work inside the dialog has to happen in this callback, and it must end the dialog
    // itself.
    OnNextModal(
        [&](CDialog& dlg)
        {
            ran = dlg.GetTemplateId() == 226;
            auto& sets = dynamic_cast<CDlgParameterSets&>(dlg);
            // The page points to the dialog only while it runs; the check after the click expects
            // null again.
            EXPECT_EQ(m_adjust->m_pDlgParameterSets, &sets);
            EXPECT_EQ(sets.m_cbSets.GetCount(), 50);
            Click(1);
        });
    Click(1367);
    EXPECT_TRUE(ran);
    EXPECT_EQ(m_adjust->m_pDlgParameterSets, nullptr);
}

// A set that switches the value storage on while its note is still shown: the note opens over
// the running dialog and belongs to it (its window is the dialog's, so a window system keeps it
// above the dialog), and the dialog takes no click until the note is closed. Then Quit ends it.
TEST_F(ParameterSetsDialogTest, TheStorageNoteOfAnApplyBelongsToTheRunningDialog)
{
    OpenDialog();
    // The note is kept quiet while the set with the storage switched on is being prepared. Then
    // the storage goes off and the hint on again, so that the apply is what triggers the note.
    m_docu->m_psDocumentation->sAutoStorageMW.bShowHint = 0;
    m_docu->m_cmbMWStorage.SetCurSel(2);
    m_docu->OnSelChangeMWStorage();
    SaveAs(9, "store");
    m_docu->m_cmbMWStorage.SetCurSel(0);
    m_docu->OnSelChangeMWStorage();
    m_docu->m_psDocumentation->sAutoStorageMW.bShowHint = 1;
    CloseDialog();

    m_adjustHost.m_paramHost = &m_param;
    m_adjust->ShowWindow(SW_SHOW);
    SetPage(m_adjust.get());
    bool noteRan = false;
    OnNextModal(
        [&](CDialog& dlg)
        {
            auto& sets = dynamic_cast<CDlgParameterSets&>(dlg);
            // Position 8 is slot 9, where the set was saved.
            sets.m_cbSets.SetCurSel(8);
            sets.OnCbnSelchangeComboSets();
            // Set up inside the first callback and before the apply is started, since the note
            // opens while the apply is under way.
            OnNextModal(
                [&](CDialog& note)
                {
                    noteRan = note.GetTemplateId() == 201;
                    QWidget* owner = note.Host()->parentWidget();
                    EXPECT_EQ(owner ? owner->window() : nullptr, sets.Host()) << "the note's owner";
                    // Checked from within the note's own loop, the only time at which the dialog
                    // is shut; after the apply it must be enabled again.
                    EXPECT_FALSE(sets.IsWindowEnabled()) << "the dialog waits for the note";
                    Click(IDOK);
                });
            m_param.m_prompt.QueueAnswer(IDOK);
            Click(1364);
            Advance(500);
            EXPECT_TRUE(sets.IsWindowEnabled());
            Click(1);
        });
    Click(1367);
    EXPECT_TRUE(noteRan);
    EXPECT_EQ(m_adjust->m_pDlgParameterSets, nullptr) << "Quit ended the dialog";
    EXPECT_EQ(m_docu->m_psDocumentation->sAutoStorageMW.iSelected, 2u);
}
TEST_F(ParameterSetsDialogTest, PictureOfTheSaveAsState)
{
    OpenDialog();
    Select(7);
    m_dlg->OnBnClickedButtonSave();
    Type(1369, "Motor_A");
    // A non-empty path is the only thing checked here; the picture itself is meant for the eye.
    EXPECT_FALSE(SaveWindowPng(m_dlg->Host(), "parameter_sets_save_as").isEmpty());
}

// A start by system time: the auto-repeat box stays unticked whatever the set says, and the
// picker gets the stored time on its timer; a time that is no date keeps the one the source
// handler chose.
TEST_F(ParameterSetsDialogTest, AStartBySystemTime)
{
    OpenDialog();
    // 5 is the item data of the system-time source, not its position, so the position has to be
    // looked up.
    const int item = m_adjust->m_cbStartSource.FindItemData(5);
    ASSERT_GE(item, 0);
    PickItem(m_adjust->m_cbStartSource, item, &CDlgMeasureAdjust::OnCbnSelchangeStartSource, *m_adjust);
    const int64_t start = Record().tStartTimeOrDelay;
    ASSERT_GT(start, m_adjustHost.m_now);
    m_measure.SetBox(1291, true);
    SaveAs(6, "timed");
    std::vector<uint8_t> r = Stored("06. timed");
    // The tick is saved as "yes" on purpose: it shows that the box stays clear after the apply
    // because of the start source and not because of the record.
    EXPECT_EQ(Field(r, 640), CString("yes"));
    EXPECT_EQ(Field(r, 288), ParameterSets::StartTimeText(start, true));

    const struct
    {
        const char* stored; // empty: as saved
        // The second text has month 13, day 45 and hour 25. The expected value is then the current
        // time plus 15, which the source handler sets when the source is selected.
        int64_t expected;
    } rows[] = {{"", start}, {"13/45/2024\t25:00:00", m_adjustHost.m_now + 15}};
    for (const auto& row : rows)
    {
        if (*row.stored)
        {
            ParameterSets::PutField(r.data(), 288, 32, row.stored, false);
            m_adjustHost.m_store.WriteBinary(H::SECTION, "06. timed", r.data(), r.size());
        }
        // Leaves the system-time source again and ticks the box, so the apply has to change both.
        PickItem(m_adjust->m_cbStartSource, 0, &CDlgMeasureAdjust::OnCbnSelchangeStartSource, *m_adjust);
        m_measure.SetBox(1291, true);
        Apply(6, false);
        EXPECT_EQ(m_measure.Box(1291), BST_UNCHECKED) << row.stored;
        EXPECT_EQ(Record().iStartSource, 5u) << row.stored;
        // The source and the box are settled at once, but the stored time arrives with a timer,
        // which 250 ms are enough for.
        Advance(250);
        EXPECT_EQ(Record().tStartTimeOrDelay, row.expected) << row.stored;
    }
}

TEST(ParameterSetTexts, SaveQuestionTails)
{
    const struct
    {
        int language;
        // An old entry ending in "-" is an empty slot, so the set is created. Otherwise it is
        // overwritten, and the tail depends on whether the new name equals the old one.
        const char *oldEntry, *newName, *begins, *ends;
    } rows[] = {
        {LANG_ENGLISH, "07. -", "07. abc", "Herewith the parameter set No.7 is created with",
         "'Documentation'\n\n "},
        {LANG_ENGLISH, "07. abc", "07. xyz", "Herewith the parameter set No.7 is overwritten",
         "\n\n under new name.."},
        {LANG_ENGLISH, "07. abc", "07. abc", "Herewith the parameter set No.7 is overwritten",
         "'Documentation'\n\n ."},
        {LANG_FRENCH, "12. -", "12. a", "Par la présente, le jeu de paramètres n°12 est créé",
         "'Documentation'\n\n "},
        {LANG_GERMAN, "12. -", "12. a", "Hiermit wird der Parametersatz Nr.12 mit", "\n\n erzeugt."},
        {LANG_GERMAN, "12. b", "12. a", "Hiermit wird der Parametersatz Nr.12 mit",
         "\n\n unter dem neuen Namen überschrieben."},
    };
    for (const auto& r : rows)
    {
        // The slot number is passed separately from the entries, so it is derived from the first
        // two digits to keep the two in step.
        const CString text = ParameterSets::SaveQuestionText(CString(r.oldEntry).Left(2) == "07" ? 7 : 12,
                                                             r.oldEntry, r.newName, r.language);
        EXPECT_EQ(text.Left(static_cast<int>(std::strlen(r.begins))), CString(r.begins)) << text.GetString();
        EXPECT_EQ(text.Right(static_cast<int>(std::strlen(r.ends))), CString(r.ends)) << text.GetString();
    }
}

// Trigger lists without a selection: the set is written with each part reduced to its source text.
TEST_F(ParameterSetsDialogTest, TriggerListsWithoutASelectionAreToldAndWrittenAsNotAvailable)
{
    OpenDialog();
    // The handler is deliberately not called: only the lists lose their selection, a state the
    // save must cope with by itself.
    m_adjust->m_cbStartSource.SetCurSel(-1);
    m_adjust->m_cbStopSource.SetCurSel(-1);
    SaveAs(8, "bare");
    const std::vector<CString> said = Messages();
    // The save question first, then one message for each trigger, start before stop. The set is
    // written all the same.
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[1],
              CString("CDlgParameterSets::SaveInRegistry, unknown kind of event for trigger-start.\n It will "
                      "be ignored"));
    EXPECT_EQ(said[2],
              CString("CDlgParameterSets::SaveInRegistry, unknown kind of event for trigger-stop.\n It will "
                      "be ignored"));
    const std::vector<uint8_t> r = Stored("08. bare");
    ASSERT_EQ(r.size(), static_cast<size_t>(PARAMSET_RECORD_SIZE));
    EXPECT_EQ(Field(r, 192), CString("not available"));
    EXPECT_EQ(Field(r, 288), CString());
    EXPECT_EQ(Field(r, 320), CString("not available"));
}

// A name that reaches the save without the key filter (pasted) is judged whole: the empty-slot
// placeholder and characters outside the name set are refused with a message, and the slot keeps
// what it had.
TEST_F(ParameterSetsDialogTest, APastedNameIsJudgedWholeAtTheSave)
{
    OpenDialog();
    SaveAs(3, "three");
    // In turn: the mark of an empty slot, a marker of the export file, a dot with a slash, a
    // blank, and accented letters.
    for (const char* refused : {"-", "x@<EMPTY>y", "a.b/c", "a b", "\xC3\xA9t\xC3\xA9"})
    {
        m_param.m_prompt.Clear();
        SaveAs(3, refused);
        const std::vector<CString> said = Messages();
        // The single message is the refusal, so the name is judged before the save question would
        // be asked.
        ASSERT_EQ(said.size(), 1u) << refused;
        EXPECT_EQ(said[0].Find(LangText(5389, LANG_ENGLISH)), 0) << said[0].GetString();
        EXPECT_EQ(Entry(3), CString("03. three")) << refused;
        EXPECT_EQ(m_adjustHost.m_store.EnumValues(H::SECTION).size(), 1u) << refused;
        // A refused name leaves the save-as state open; it is cancelled so that each round starts
        // from the same point.
        m_dlg->OnBnClickedButtonSaveCancel();
    }
}

// A set whose stored name holds a marker's text (an older store may have one) comes back from
// an unchanged export and import: only a marker after the name marks the slot.
TEST_F(ParameterSetsDialogTest, AMarkerInsideANameMarksNothingOnImport)
{
    OpenDialog();
    m_dlg->m_brwDirectory.Edit().SetWindowText("");
    Type(m_dlg->m_brwDirectory.Edit(), QString::fromUtf8(m_dir.Path().c_str()));
    SaveAs(4, "four");
    SaveAs(5, "five");
    const std::vector<uint8_t> record = Stored("04. four");
    // One marker stands in the middle of a name and the other at its very end, where it is hardest
    // to tell from a marker that follows the name.
    const char* const names[] = {"04. x@<EMPTY>y", "05. k@<CONSERVED>"};
    m_adjustHost.m_store.DeleteValue(H::SECTION, "04. four");
    m_adjustHost.m_store.DeleteValue(H::SECTION, "05. five");
    for (const char* name : names)
        m_adjustHost.m_store.WriteBinary(H::SECTION, name, record.data(), record.size());
    CloseDialog();
    OpenDialog();
    ASSERT_EQ(Entry(4), CString(names[0]));
    m_dlg->OnBnClickedButtonExport();
    ASSERT_TRUE(std::filesystem::exists(m_dir.File("ParameterSets.txt")));
    m_dlg->OnBnClickedButtonImport();
    for (const char* name : names)
        EXPECT_EQ(Stored(name).size(), record.size()) << name << " was not imported";
    EXPECT_EQ(Entry(4), CString(names[0]));
    EXPECT_EQ(Entry(5), CString(names[1]));
}

// Before the first measurement the default export folder does not exist yet: Export makes it
// (and the levels above it) rather than failing to open the file.
TEST_F(ParameterSetsDialogTest, ExportMakesTheFolderItWritesTo)
{
    // Set before the dialog is opened, which fills its folder field from this value. It lies in
    // the temporary directory because the export really creates it.
    m_param.m_documents = CString(m_dir.File("Documents").c_str());
    OpenDialog();
    ASSERT_EQ(m_dlg->FilePath(), m_param.m_documents + "/TORMEDA/ParameterSets.txt");
    ASSERT_FALSE(std::filesystem::exists(m_dir.File("Documents")));
    SaveAs(3, "three");
    m_param.m_prompt.Clear();
    m_dlg->OnBnClickedButtonExport();
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("Documents/TORMEDA/ParameterSets.txt")));
    // Making the missing folders is part of a normal export and must not bother the user with a
    // message.
    EXPECT_EQ(m_param.m_prompt.CountMessages(), 0);
}

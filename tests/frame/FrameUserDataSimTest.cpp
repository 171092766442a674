// The user-data page and the sensor report in the whole program: the frame finds the simulated
// sensor on a pseudo-terminal, writes the report after the initialisation with the sensor's
// user data, and the page reads the area, saves an edit and reads it back.
#include "GuiFixture.h"
#include "SimProcess.h"
#include "TempDir.h"

#include "app/frame/CMainFrame.h"
#include "app/frame/CProgramServices.h"
#include "app/frame/CTormedaApp.h"
#include "pages/sensor/CDlgUserData.h"
#include "pages/settings/records/CDocumentationSettings.h"
#include "platform/CPrompt.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
// Runs the program by hand, since no event loop runs in this test: each round handles the pending
// Qt events, then the program's own queue. The condition is tested before the deadline, so one
// that already holds succeeds whatever the timeout. It is called once per round and may act as
// well as test.
bool PumpUserDataUntil(CMessageQueue& queue, const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QApplication::processEvents();
        queue.ProcessPending();
        // Without this pause the wait would keep a core busy while the simulator's process has to
        // answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A missing folder gives an empty list, so a caller can poll before the report has created it. The
// order of the entries is unspecified.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> out;
    if (std::filesystem::exists(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir))
            out.push_back(e.path().string());
    return out;
}
} // namespace

TEST(FrameUserDataSim, TheReportHoldsTheSensorsUserDataAndThePageSavesAnEdit)
{
    GuiFixture::App();
    const std::string userText = "KV4600 bench sensor, user area.";
    SimProcess sim({"--baud", "115200", "--user-data", userText});
    const std::string tty = sim.Port(5000);
    ASSERT_FALSE(tty.empty());
    CTempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    setenv("HOME", dir.Path().c_str(), 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so values from the machine running the
    // test would override the German set above.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("TORMEDA_EXTRA_PORTS", (tty + "=Simulated sensor").c_str(), 1);

    CRecordingPromptService prompt;
    CProgramServices program(&prompt, {});
    CMessageQueue& queue = program.Queue();
    InstallPreTranslateFilter();
    {
        // The inner block destroys the application before the services it was given, which live in
        // the outer one.
        CTormedaApp app(program.Services());
        ASSERT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        // Identification on before the search ends in the first initialisation.
        ASSERT_TRUE(PumpUserDataUntil(
            queue,
            [&]
            {
                return frame->DocumentationPage() && frame->m_sPointer.pDlgDocumentation &&
                       frame->m_sPointer.pDlgDocumentation->IsCreated();
            },
            10000));
        CDocumentationSettings* doc = frame->DocumentationPage();
        doc->m_psDocumentation->IdentStorageMode = 1;
        // The expected text below depends on these two choices: semicolons between the columns and
        // CR LF at the line end.
        doc->m_psDocumentation->ColumnSeparatorIndex = 1;
        doc->m_psDocumentation->LineEndIndex = 0;
        doc->IDENTTargetDirectory = dir.File("ident").c_str();
        doc->IDENTPrefix = "ID_";
        ASSERT_TRUE(PumpUserDataUntil(
            queue, [&] { return !FilesIn(dir.File("ident")).empty(); }, 40000))
            << "no report";
        ASSERT_EQ(FilesIn(dir.File("ident")).size(), 1u);
        std::ifstream in(FilesIn(dir.File("ident"))[0], std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        // Byte values in decimal, 32 to a block. The text has 31 characters, so the line starts
        // "Block 1:;75;86;52;" for "KV4" and ends "46;0;", the full stop and one zero of padding.
        std::string block1 = "Block 1:;";
        for (int i = 0; i < 32; ++i)
            block1 +=
                std::to_string(i < static_cast<int>(userText.size()) ? static_cast<unsigned char>(userText[i])
                                                                     : 0) +
                ";";
        EXPECT_NE(s.str().find(block1 + "\r\n"), std::string::npos) << s.str();
        EXPECT_NE(s.str().find("Block 8:;0;0;"), std::string::npos);

        // The page reads the area when it is shown.
        auto* page = dynamic_cast<CDlgUserData*>(frame->m_sPointer.pDlgUserData);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(PumpUserDataUntil(
            queue,
            [&]
            {
                // The request is repeated each round until the page is visible.
                frame->ShowPage(204);
                return page->IsWindowVisible();
            },
            5000));
        ASSERT_TRUE(PumpUserDataUntil(
            queue, [&] { return !page->m_bReading && page->HasCompleteRead(); }, 10000));
        // The 32nd byte, a zero, appears as a space behind the text.
        EXPECT_EQ(page->m_editAscii[0].GetWindowText(), CString(userText) + " ");
        frame->MainWindow()->resize(1280, 900);
        // The condition never holds, so this pumps for the full 300 ms and its false result is
        // ignored; the resized window gets time to paint before the picture.
        PumpUserDataUntil(
            queue, [] { return false; }, 300);
        GuiFixture::SaveWindowPng(frame->MainWindow(), "user-data-page-in-frame");

        // An edit goes to the sensor and comes back with the next read.
        page->m_byData[7][31] = 0x5A;
        // The byte was changed in the array and not through an edit field, so the mark is set by
        // hand.
        page->m_bModified = 1;
        page->OnBnClickedButtonSave();
        // Proves that a save has begun; otherwise the wait for its end could pass at once.
        ASSERT_TRUE(page->m_bSaving);
        ASSERT_TRUE(PumpUserDataUntil(
            queue, [&] { return !page->m_bSaving; }, 10000));
        EXPECT_FALSE(page->m_bModified);
        // Cleared so that the 0x5A expected below can't be the page's own leftover.
        page->m_byData[7][31] = 0;
        page->ReadNextBlock();
        ASSERT_TRUE(PumpUserDataUntil(
            queue, [&] { return !page->m_bReading && page->HasCompleteRead(); }, 10000));
        EXPECT_EQ(page->m_byData[7][31], 0x5A);
        EXPECT_EQ(frame->ZM_GetFlow(), 5);
        for (const auto& r : prompt.Records())
        {
            EXPECT_NE(r.kind, CRecordingPromptService::Record::Message) << r.text.str();
        }
        frame->SendMessage(WM_CLOSE);
        QApplication::processEvents();
        app.ExitInstance();
    }
    // Later tests in this process must not be offered the simulator's port.
    unsetenv("TORMEDA_EXTRA_PORTS");
    QApplication::processEvents();
}

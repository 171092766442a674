// The storage control as the frame's base: its two save commands, their update and the pacing
// thread's message reach it through the frame's message map.
#include "FrameTestSupport.h"

#include "pages/settings/CDlgDocumentation.h"

#include <filesystem>

namespace
{
class FrameStorageTest : public GuiFixture
{
protected:
    FrameStorageTest() : h(m_queue, m_clock, dir.Path()) {}
    ~FrameStorageTest() override
    {
        h.Stop();
        Flush();
    }

    CTempDir dir;
    CFrameHarness h;
};
} // namespace

TEST_F(FrameStorageTest, SaveCommandsUpdateAndThreadEventsAreRouted)
{
    CMainFrame* frame = h.Start();
    ASSERT_NE(frame, nullptr);
    Flush();
    // Clear at first but the two marks that start set.
    EXPECT_FALSE(frame->m_bDataAvailable);
    EXPECT_FALSE(frame->m_bStoredByUser);
    EXPECT_FALSE(frame->m_bMeasuredValuesOpen);
    EXPECT_TRUE(frame->m_bStorageDone);
    EXPECT_TRUE(frame->m_bConverting);
    ASSERT_NE(frame->m_pConvertFile, nullptr) << "created with the window";

    struct Case
    {
        bool dataAvailable;
        UINT command;
        size_t choosers; // save choosers asked so far
        const char* ext;
    } cases[] = {
        {false, CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 0, ""},
        {false, CStorageControl::ID_FILE_SAVE_DIAGRAM, 0, ""},
        {true, CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 1, "csv"},
        {true, CStorageControl::ID_FILE_SAVE_DIAGRAM, 2, "bmp"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        frame->m_bDataAvailable = c.dataAvailable;
        CCmdUI ui;
        ui.m_nID = c.command;
        bool enabled = !c.dataAvailable;
        ui.onEnable = [&](bool on) { enabled = on; };
        ui.DoUpdate(frame, true);
        EXPECT_EQ(enabled, c.dataAvailable);
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.command, 0)); // the chooser is cancelled
        ASSERT_EQ(h.prompt.m_fileRequests.size(), c.choosers);
        if (c.choosers > 0)
        {
            EXPECT_EQ(h.prompt.m_fileRequests.back().defaultExt, c.ext);
        }
    }

    // While the pacing thread runs both commands do nothing.
    ASSERT_EQ(frame->m_pConvertFile->Start(), 0);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_MEASURED_VALUES, 0));
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(CStorageControl::ID_FILE_SAVE_DIAGRAM, 0));
    EXPECT_EQ(h.prompt.m_fileRequests.size(), 2u);
    frame->m_pConvertFile->Stop();
    Flush();

    // The thread's events come back as message 305 and are answered with 1.
    EXPECT_EQ(frame->SendMessage(WM_CONVERT_FILE_EVENT, EV_ConvertFileFinished, 0), 1);
}

// The storage settings page is the frame's own: it gives the storage its settings, its folders
// come through the frame's browse route, and what it holds is stored at the end and read back.
TEST_F(FrameStorageTest, StorageSettingsPageServesTheStorageAndTheBrowseRoute)
{
    CMainFrame* frame = h.Start();
    ASSERT_NE(frame, nullptr);
    Flush();
    auto* page = dynamic_cast<CDlgDocumentation*>(frame->m_sPointer.pDlgDocumentation);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(frame->IsStorageAvailable());
    EXPECT_EQ(&frame->StorageDocumentation(), static_cast<CDocumentationStorage*>(page));
    EXPECT_EQ(page->MWTargetDirectory, h.facts.documents + "/TORMEDA");
    EXPECT_TRUE(std::filesystem::is_directory(h.facts.documents.GetString())) << "made for the first storage";
    EXPECT_EQ(page->ActiveValueStorages, 0);

    page->m_psDocumentation->sAutoStorageIONIO.bShowHint = 0;
    page->m_brwIONIODir.SetPathName("/data/io nio");
    EXPECT_EQ(page->IONIOTargetDirectory, "/data/io nio");
    page->m_cmbIONIOStorage.SetCurSel(1);
    page->OnSelChangeIONIOStorage();
    EXPECT_EQ(page->ActiveValueStorages, 2);
    EXPECT_EQ(StorageKindsInUse(frame->StorageDocumentation()), 2);
    // The protocol's end of a stream stamps the stop time the end lines show.
    frame->SetMeasurementStopTime(1765555200);
    EXPECT_EQ(page->m_tStop, 1765555200);
    // The IO/NIO row takes each condition's unit from the label beside it on the settings page.
    frame->m_sPointer.pDlgMeasureAdjust->GetDlgItem(1311)->SetWindowText("1/min");
    EXPECT_EQ(frame->m_documentationLink.GetIONIOUnitText(2), "1/min");

    h.Stop();
    Flush();
    frame = h.Start();
    ASSERT_NE(frame, nullptr);
    Flush();
    page = dynamic_cast<CDlgDocumentation*>(frame->m_sPointer.pDlgDocumentation);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->IONIOTargetDirectory, "/data/io nio");
    EXPECT_EQ(page->m_psDocumentation->sAutoStorageIONIO.iSelected, 1u);
    EXPECT_EQ(page->ActiveValueStorages, 2);
}

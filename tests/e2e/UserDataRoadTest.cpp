// The user-data page on the whole program against the simulated sensor: hexadecimal digits typed
// into the cells of a row at a user's pace and faster, then Save and Read. Every cell shows what
// the sensor holds after the save and what the next read brings back.
#include "MainRoadDriver.h"

#include "pages/sensor/CDlgUserData.h"

#include <QLineEdit>

using namespace e2e;

namespace
{
struct TypedCell
{
    int col;
    const char* keys;
    int gapMs; // between two keys
    const char* shown;
};

// Each cell has untouched cells on either side, so a digit that strays shows there.
const TypedCell kTyped[] = {
    {1, "41", 10, "41"},  {5, "52", 15, "52"},   {9, "63", 40, "63"},
    {13, "74", 60, "74"}, {17, "85", 100, "85"}, {21, "c3a9", 10, "c3"}, // a third digit at the end is undone
};

// The byte a cell's text stands for: one digit is the low one, an empty cell 0.
int ByteOfCell(const CString& text)
{
    bool ok = false;
    const int v = QString::fromStdString(text.str()).toInt(&ok, 16);
    return text.IsEmpty() ? 0 : ok && text.GetLength() <= 2 ? v : -1;
}

std::vector<int> ShownBytes(CDlgUserData& page, int row)
{
    std::vector<int> out;
    for (int c = 0; c < USERDATA_ROW_BYTES; ++c)
        out.push_back(ByteOfCell(page.m_editHex[row][c].GetWindowText()));
    return out;
}

// "ok block 64 00 01 ..." as bytes.
std::vector<int> SensorBytes(SimProcess& sim, int block)
{
    std::istringstream reply(sim.Command("block " + std::to_string(block)));
    std::string ok, word, nr, hex;
    reply >> ok >> word >> nr;
    std::vector<int> out;
    while (reply >> hex)
        out.push_back(std::stoi(hex, nullptr, 16));
    return out;
}

// A key as the keyboard sends it: to the window with the focus, which hands it to its focus widget.
void Key(char key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, mods);
}
} // namespace

TEST(UserDataRoad, EveryCellShowsWhatSaveWritesAndReadBringsBackAtAnyKeyPace)
{
    CUserMachine machine({"--baud", "115200", "--user-data", "User data of the bench sensor."});
    ASSERT_FALSE(machine.tty.empty());
    std::vector<int> typed, written, read;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            auto* page = dynamic_cast<CDlgUserData*>(frame.m_sPointer.pDlgUserData);
            ASSERT_NE(page, nullptr);
            frame.ShowPage(IDD_DLG_USER_DATA);
            ASSERT_TRUE(PumpUntil([&] { return page->IsWindowVisible() && page->HasCompleteRead(); }, 10000));
            ASSERT_TRUE(PumpUntil([&] { return page->GetDlgItem(1362)->IsWindowEnabled(); }, 3000));
            Click(page->m_btnToggle[0]);
            ASSERT_TRUE(page->m_editHex[0][0].IsWindowVisible()) << "the row shows its cells";
            for (const TypedCell& t : kTyped)
            {
                CEdit& cell = page->m_editHex[0][t.col];
                Click(cell);
                Key('a', Qt::ControlModifier);
                for (const char* k = t.keys; *k; ++k)
                {
                    if (k != t.keys)
                        Wait(t.gapMs);
                    Key(*k);
                }
                Wait(150);
                EXPECT_EQ(cell.GetWindowText(), CString(t.shown))
                    << "\"" << t.keys << "\" typed " << t.gapMs << " ms apart";
            }
            typed = ShownBytes(*page, 0);
            GuiFixture::SaveWindowPng(frame.MainWindow(), "user-data-typed");

            Click(*page->GetDlgItem(1362));
            ASSERT_TRUE(PumpUntil([&] { return page->m_bSaving == 0 && page->IsWindowEnabled(); }, 10000));
            EXPECT_FALSE(page->m_bModified) << "the save went through";
            written = SensorBytes(machine.sim, 0x40);

            Click(*page->GetDlgItem(1360));
            ASSERT_TRUE(PumpUntil([&] { return !page->m_bReading && page->HasCompleteRead(); }, 10000));
            read = ShownBytes(*page, 0);
        });
    EXPECT_EQ(code, 0);
    for (const TypedCell& t : kTyped)
    {
        ASSERT_EQ(typed.size(), 32u);
        EXPECT_EQ(typed[static_cast<size_t>(t.col)], std::stoi(t.shown, nullptr, 16)) << t.keys;
    }
    EXPECT_EQ(written, typed) << "the sensor holds what the cells showed";
    EXPECT_EQ(read, typed) << "a new read shows it again";
    for (const auto& r : machine.prompt.Records())
        EXPECT_NE(r.kind, CRecordingPromptService::Record::Message) << r.text.str();
}

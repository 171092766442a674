// The sensor connection page on the whole program against the simulated sensor, reached through
// a link of the test's own: its layout when the program starts on it, and the sensor report
// after a search and a reconnection made on it.
#include "MainRoadDriver.h"

#include "pages/sensor/CDlgSensorConnection.h"
#include "platform/CStringTable.h"

#include <QHeaderView>
#include <QTreeView>

using namespace e2e;

namespace
{
CDlgSensorConnection* ConnectionPage(CMainFrame& frame)
{
    return dynamic_cast<CDlgSensorConnection*>(frame.m_sPointer.pDlgSensorConnection);
}

// What a user sees of the page's layout: its size, the list's size and every column's width.
struct CConnectionLayout
{
    QSize page;
    QSize list;
    std::vector<int> columns;
    bool operator==(const CConnectionLayout&) const = default;
};

CConnectionLayout LayoutOf(CDlgSensorConnection& page)
{
    CConnectionLayout l;
    l.page = page.Host()->size();
    l.list = page.m_listPorts.Host()->size();
    for (int col = 0; col < 6; ++col)
        l.columns.push_back(page.m_listPorts.GetColumnWidth(col));
    return l;
}

std::ostream& operator<<(std::ostream& out, const CConnectionLayout& l)
{
    out << "page " << l.page.width() << "x" << l.page.height() << ", list " << l.list.width() << "x"
        << l.list.height() << ", columns";
    for (int w : l.columns)
        out << " " << w;
    return out;
}

// The row of the simulated sensor: the one whose state reads text (in the page's language).
int RowInState(CDlgSensorConnection& page, UINT textId, int language)
{
    for (int row = 0; row < page.m_listPorts.GetItemCount(); ++row)
        if (page.GetPortListText(row, 5) == LangText(textId, language))
            return row;
    return -1;
}

// A double-click on the row, as the user gives it.
void DoubleClickRow(CDlgSensorConnection& page, int row)
{
    auto* view = qobject_cast<QAbstractItemView*>(page.m_listPorts.Host());
    ASSERT_NE(view, nullptr);
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
}
} // namespace

struct LanguageCase
{
    int offset;
    const char* name;
};

class ConnectionPageAfterRestart : public ::testing::TestWithParam<LanguageCase>
{
};

// Closed while the connection page is shown, the program starts on it again laid out as it is
// after another page and back: the page fills the view and the columns share the list's width.
TEST_P(ConnectionPageAfterRestart, ComesBackLaidOut)
{
    const LanguageCase& c = GetParam();
    CTempDir linkDir;
    const std::string link = linkDir.File("sensor");
    CUserMachine machine({"--baud", "115200", "--link", link});
    ASSERT_FALSE(machine.tty.empty());
    ASSERT_EQ(machine.Start(
                  [&](CMainFrame& frame)
                  {
                      ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                      frame.SwitchLanguage(c.offset);
                      frame.ShowPage(IDD_DLG_SENSOR_CONNECTION);
                      Wait(300);
                  }),
              0);
    EXPECT_EQ(machine.IntSetting("AllViewState\\Configs", "ActivDisplayMenu"),
              static_cast<int>(IDD_DLG_SENSOR_CONNECTION));

    CConnectionLayout atStart, afterAnotherPage;
    QSize view;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            Wait(300);
            ASSERT_EQ(frame.GetLanguageOffset(), c.offset);
            ASSERT_EQ(frame.GetCurrentPageId(), static_cast<int>(IDD_DLG_SENSOR_CONNECTION));
            CDlgSensorConnection* page = ConnectionPage(frame);
            ASSERT_NE(page, nullptr);
            atStart = LayoutOf(*page);
            view = page->Host()->parentWidget()->size();
            GuiFixture::SaveWindowPng(frame.MainWindow(), QString("connection-page-after-restart-") + c.name);
            frame.ShowPage(IDD_DLG_DOCUMENTATION);
            Wait(300);
            frame.ShowPage(IDD_DLG_SENSOR_CONNECTION);
            Wait(300);
            afterAnotherPage = LayoutOf(*page);
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(atStart, afterAnotherPage);
    EXPECT_EQ(atStart.page, view) << "the page fills the view";
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ConnectionPageAfterRestart,
                         ::testing::Values(LanguageCase{0, "de"}, LanguageCase{1000, "en"},
                                           LanguageCase{2000, "fr"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) { return info.param.name; });

// With the sensor identification stored each with its own index: after Update on the connection
// page, the search's own connection writes a report, and so do a disconnection and a
// reconnection by double-clicks on the sensor's row.
TEST(ConnectionPageRoad, UpdateAndAReconnectionEachWriteTheSensorReport)
{
    CTempDir linkDir;
    const std::string link = linkDir.File("sensor");
    CUserMachine machine({"--baud", "115200", "--link", link});
    ASSERT_FALSE(machine.tty.empty());
    const std::string folder = machine.dir.File("reports");
    std::filesystem::create_directories(folder);
    size_t afterStart = 0, afterUpdate = 0, afterReconnect = 0;
    const int code = machine.Start(
        [&](CMainFrame& frame)
        {
            ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
            CDlgDocumentation* docu = DocumentationPage(frame);
            ASSERT_NE(docu, nullptr);
            docu->m_brwIDENTDir.SetPathName(CString(folder.c_str()));
            ASSERT_TRUE(Pick(docu->m_cmbIdentStorage, 1)); // each with its own index
            ASSERT_EQ(docu->m_psDocumentation->IdentStorageMode, 1u);
            const auto reports = [&] { return FilesIn(folder, ".csv").size(); };
            frame.ShowPage(IDD_DLG_SENSOR_CONNECTION);
            Wait(300);
            CDlgSensorConnection* page = ConnectionPage(frame);
            ASSERT_NE(page, nullptr);
            const int language = frame.GetLanguageOffset();
            // Disconnected and connected again by double-clicks on the sensor's row.
            const auto reconnect = [&]
            {
                const int active = RowInState(*page, 5125, language);
                ASSERT_GE(active, 0) << "no active row";
                DoubleClickRow(*page, active);
                ASSERT_TRUE(PumpUntil([&] { return RowInState(*page, 5126, language) == active; }, 5000))
                    << "the row was not disconnected";
                Wait(500);
                DoubleClickRow(*page, active);
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000)) << "not connected again";
            };
            reconnect();
            if (::testing::Test::HasFatalFailure())
                return;
            PumpUntil([&] { return reports() > 0; }, 5000);
            afterStart = reports();

            ASSERT_TRUE(page->m_btnUpdate.IsWindowEnabled());
            Click(page->m_btnUpdate);
            ASSERT_TRUE(
                PumpUntil([&] { return page->m_btnUpdate.IsWindowEnabled() && Connected(frame); }, 30000))
                << "the search did not end connected";
            PumpUntil([&] { return reports() > afterStart; }, 5000);
            afterUpdate = reports();

            reconnect();
            if (::testing::Test::HasFatalFailure())
                return;
            PumpUntil([&] { return reports() > afterUpdate; }, 5000);
            afterReconnect = reports();
        });
    EXPECT_EQ(code, 0);
    printf("sensor reports: %zu after a reconnection, %zu after Update, %zu after a reconnection\n",
           afterStart, afterUpdate, afterReconnect);
    EXPECT_EQ(afterStart, 1u) << "the first reconnection wrote no report";
    EXPECT_EQ(afterUpdate, afterStart + 1) << "the search's connection wrote no report";
    EXPECT_EQ(afterReconnect, afterUpdate + 1) << "the reconnection wrote no report";
    for (const auto& r : machine.prompt.Records())
        ADD_FAILURE() << "unexpected message: " << r.text.GetString();
}

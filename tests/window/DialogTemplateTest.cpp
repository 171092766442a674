/*
 * Checks dialog templates from text to window. The plain tests compare the built-in templates with
 * the files in res/dialogs, convert dialog units to pixels, and parse good and malformed text
 * without any window. The last test uses the GUI fixture to create a form view from a built-in
 * template and checks the place, class, text and font of what it made.
 */
#include "GuiFixture.h"
#include "platform/CButton.h"
#include "platform/CDialogTemplate.h"
#include "platform/CEdit.h"
#include "platform/CView.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

TEST(DialogTemplate, EveryFileInResParsesAndIsBuiltIn)
{
    // Sets are compared because a directory is listed in no fixed order.
    std::set<std::string> onDisk;
    for (auto& e : fs::directory_iterator(fs::path(TORMEDA_SOURCE_DIR) / "res/dialogs"))
        if (e.path().extension() == ".dlg")
            onDisk.insert(e.path().filename().string());
    std::set<std::string> builtIn;
    for (const CString& name : BuiltinDialogTemplateNames())
    {
        builtIn.insert(name.GetString());
        DlgTemplate t;
        CString error;
        EXPECT_TRUE(LoadDialogTemplateFile(name, t, error)) << error.GetString();
        // The file's name is its id, so LoadDialogTemplate(id) finds it.
        CString expected;
        expected.Format("%u.dlg", t.id);
        EXPECT_EQ(expected, name);
        EXPECT_FALSE(t.controls.empty()) << name.GetString();
    }
    // Fails both for a file that was not built in and for a built-in name without a file.
    EXPECT_EQ(onDisk, builtIn);
    // The comparison above would still hold if a template vanished from both sides, so these ids
    // are required by name.
    for (UINT id : {101u, 131u, 132u, 133u, 134u, 135u, 136u, 137u, 138u, 139u, 184u, 203u, 204u})
        EXPECT_EQ(builtIn.count(std::to_string(id) + ".dlg"), 1u) << id;
}

TEST(DialogTemplate, DialogUnitsUseFixedBaseUnitsAndRoundHalfAway)
{
    struct Row
    {
        int x, y, cx, cy;
        CRect px;
    };
    // A horizontal unit is 6/4 px and a vertical one 13/8 px. Position and size are rounded
    // separately and then added: in the third row 10.5 -> 11 and 868.5 -> 869 give a right edge of
    // 880, whereas rounding the edge itself, 586 units, would give 879.
    const Row rows[] = {
        {0, 0, 115, 13, CRect(0, 0, 173, 21)}, // 172.5 -> 173, 21.125 -> 21
        {1, 28, 35, 8, CRect(2, 46, 55, 59)},  // 1.5 -> 2, 45.5 -> 46, 52.5 -> 53
        {7, 32, 579, 371, CRect(11, 52, 880, 655)},
        {-3, -5, 0, 0, CRect(-5, -8, -5, -8)}, // negative positions round away from zero too
    };
    for (const Row& r : rows)
        EXPECT_EQ(DluRectToPixels(r.x, r.y, r.cx, r.cy), r.px)
            << r.x << "," << r.y << "," << r.cx << "," << r.cy;
}

TEST(DialogTemplate, ParsesStylesTextsAndCustomClasses)
{
    // The adjacent literals join into one text of six lines. A # inside quotes belongs to the
    // text, while one after the closing quote starts a comment.
    const char* text =
        "# a comment\n"
        "DIALOG 900 POPUP 100 50 CAPTION SYSMENU \"Titel # kein Kommentar\"\n"
        "CONTROL 1 EDIT 1 2 30 12 VISIBLE BORDER MULTILINE WANTRETURN \"a \\\"b\\\"\"  # comment\n"
        "CONTROL 2 CUSTOM \"XGraph\" 0 0 10 10 VISIBLE \"\"\n"
        "CONTROL 3 PICTURE 0 0 10 10 BITMAP 212 \"\"\n"
        "CONTROL -1 STATIC 0 0 10 8 VISIBLE RIGHT NOPREFIX \"A && B\"\n";
    DlgTemplate t;
    CString error;
    ASSERT_TRUE(ParseDialogTemplate("t", text, t, error)) << error.GetString();
    EXPECT_FALSE(t.child);
    EXPECT_EQ(t.caption, CString("Titel # kein Kommentar"));
    EXPECT_EQ(t.style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
    ASSERT_EQ(t.controls.size(), 4u);
    EXPECT_EQ(t.controls[0].text, CString("a \"b\""));
    EXPECT_EQ(t.controls[0].style & (ES_MULTILINE | ES_WANTRETURN | WS_VISIBLE | WS_BORDER),
              ES_MULTILINE | ES_WANTRETURN | WS_VISIBLE | WS_BORDER);
    EXPECT_EQ(t.controls[1].className, CString("XGraph"));
    EXPECT_EQ(t.controls[2].bitmapId, 212u);
    // The line of control 3 has no VISIBLE, so the bit must stay clear.
    EXPECT_EQ(t.controls[2].style & WS_VISIBLE, 0u);
    // The id -1 is kept as 16 bits, hence 65535.
    EXPECT_EQ(t.controls[3].id, 0xFFFFu);
    // The static's type is a number in the low style bits, not a flag, so it is masked out and
    // compared as a whole.
    EXPECT_EQ(t.controls[3].style & SS_TYPEMASK, SS_RIGHT);
}

TEST(DialogTemplate, RejectsMalformedLinesWithTheirPlace)
{
    struct Row
    {
        const char* text;
        const char* where;
    };
    const Row rows[] = {
        {"CONTROL 1 EDIT 0 0 1 1 \"\"\n", "t:1"},                         // control before the dialog line
        {"DIALOG 1 CHILD 10 10\nCONTROL 1 WIDGET 0 0 1 1 \"\"\n", "t:2"}, // unknown kind
        {"DIALOG 1 CHILD 10 10\nCONTROL 1 EDIT 0 0 -1 1 \"\"\n", "t:2"},  // negative size
        {"DIALOG 1 CHILD 10 10\nCONTROL 1 EDIT 0 0 1 1 SHINY \"\"\n", "t:2"}, // unknown style word
        {"DIALOG 1 CHILD 10 10\nCONTROL 1 EDIT 0 0 1 1 VISIBLE\n", "t:2"},    // text missing
        {"DIALOG 1 CHILD 10 10\nCONTROL 1 EDIT 0 0 1 1 \"open\n", "t:2"},     // unclosed quote
        {"DIALOG 1 SIDEWAYS 10 10\n", "t:1"},
        {"# nothing\n", "t:1"},
    };
    for (const Row& r : rows)
    {
        DlgTemplate t;
        CString error;
        EXPECT_FALSE(ParseDialogTemplate("t", r.text, t, error)) << r.text;
        // Position 0 means the message begins with the place.
        EXPECT_EQ(error.Find(r.where), 0) << error.GetString();
    }
}

// An empty fixture of its own, since googletest does not allow TEST and TEST_F in the same suite
// and DialogTemplate already uses TEST.
class DialogTemplateGui : public GuiFixture
{
};

TEST_F(DialogTemplateGui, FormViewPlacesTemplateControlsInPixels)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 400, 200), nullptr, 0));
    CFormView view(132);
    ASSERT_TRUE(view.Create("CAFormTorque", "", WS_CHILD | WS_VISIBLE, CRect(), &parent, 123));

    CWnd* value = view.GetDlgItem(1006);
    ASSERT_NE(value, nullptr);
    CRect r;
    value->GetWindowRect(&r);
    // GetWindowRect gives screen coordinates; they must be made relative to the view before
    // comparing. 173 x 21 px is what 115 x 13 units convert to.
    view.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(0, 0, 173, 21));
    // Every control has a default object of its class.
    EXPECT_NE(dynamic_cast<CEdit*>(value), nullptr);
    auto* tare = dynamic_cast<CButton*>(view.GetDlgItem(1000));
    ASSERT_NE(tare, nullptr);
    EXPECT_EQ(tare->GetWindowText(), CString("Tara"));
    EXPECT_TRUE(value->GetStyle() & ES_READONLY);
    EXPECT_EQ(view.Host()->font(), DialogFont());
}

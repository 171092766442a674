/*
 * Checks how values travel between variables and the controls of a window built from a template.
 * The fixture parses the template text, creates its controls in a plain parent window and fills
 * the list. The tests then call the DDX functions with a CDataExchange made with FALSE to write
 * variables into the controls, or with TRUE to read them back, and look at the controls, the
 * variables and the failure flag.
 */
#include "GuiFixture.h"
#include "platform/CButton.h"
#include "platform/CComboBox.h"
#include "platform/CDialog.h"
#include "platform/CDialogTemplate.h"

namespace
{
// Two radio groups with a picture inside the second, a box, a list and number edits.
constexpr const char* kExchangeTemplate = R"(DIALOG 9002 CHILD 200 120
CONTROL 10 RADIO 4 4 40 10 VISIBLE GROUP TABSTOP "a"
CONTROL 11 RADIO 4 16 40 10 VISIBLE "b"
CONTROL 20 RADIO 60 4 12 10 VISIBLE GROUP TABSTOP ""
CONTROL 21 STATIC 74 4 20 10 VISIBLE "pic"
CONTROL 22 RADIO 60 16 12 10 VISIBLE ""
CONTROL 23 RADIO 60 28 12 10 VISIBLE ""
CONTROL 30 CHECKBOX 4 40 60 10 VISIBLE GROUP TABSTOP "box"
CONTROL 31 COMBO 4 54 60 40 VISIBLE DROPDOWNLIST TABSTOP ""
CONTROL 32 EDIT 4 70 60 12 VISIBLE BORDER TABSTOP ""
CONTROL 33 EDIT 4 86 60 12 VISIBLE BORDER TABSTOP ""
)";

class DataExchangeTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        DlgTemplate t;
        CString error;
        ASSERT_TRUE(ParseDialogTemplate("9002.dlg", kExchangeTemplate, t, error)) << error.GetString();
        // The parent must exist before CreateTemplateControls, which puts the controls into it.
        ASSERT_TRUE(parent.Create("", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        UINT defId = 0;
        ASSERT_TRUE(CreateTemplateControls(parent, t, defId));
        auto* list = dynamic_cast<CComboBox*>(parent.GetDlgItem(31));
        ASSERT_NE(list, nullptr);
        // Three entries make 2 the highest index a test can select.
        for (const char* s : {"x", "y", "z"})
            list->AddString(s);
    }
    void TearDown() override { parent.DestroyWindow(); }
    // The id must belong to a CButton control, as the cast result is used at once.
    bool Checked(UINT id) { return dynamic_cast<CButton*>(parent.GetDlgItem(id))->GetCheck() != 0; }

    CWnd parent;
};
} // namespace

TEST_F(DataExchangeTest, RadioGroupsCountOnlyTheirRadioButtons)
{
    struct Case
    {
        // Zero-based position among the radio buttons of the group starting at 20. The picture 21
        // is not counted, so 1 means control 22 and 2 means 23; -1 means none is checked.
        int value;
        bool checked[3];
    } cases[] = {{0, {true, false, false}},
                 {2, {false, false, true}},
                 {1, {false, true, false}},
                 {-1, {false, false, false}}};
    // The cases share one window, so each must also clear the button that the case before it
    // checked.
    for (const Case& c : cases)
    {
        int v = c.value;
        CDataExchange set(&parent, FALSE);
        DDX_Radio(&set, 20, v);
        EXPECT_EQ(Checked(20), c.checked[0]) << c.value;
        EXPECT_EQ(Checked(22), c.checked[1]) << c.value;
        EXPECT_EQ(Checked(23), c.checked[2]) << c.value;
        // The first group is another group.
        EXPECT_FALSE(Checked(10));
        // No case has 99, so a read that leaves the variable alone is noticed, even for -1.
        int back = 99;
        CDataExchange get(&parent, TRUE);
        DDX_Radio(&get, 20, back);
        EXPECT_EQ(back, c.value);
    }
}

TEST_F(DataExchangeTest, ChecksListsAndNumbers)
{
    bool box = true;
    int index = 2;
    int whole = -17;
    // Too small for six fixed decimals; the edit has to show it with an exponent, as 5e-07.
    double real = 0.0000005;
    CDataExchange set(&parent, FALSE);
    DDX_Check(&set, 30, box);
    DDX_CBIndex(&set, 31, index);
    DDX_Text(&set, 32, whole);
    DDX_Text(&set, 33, real);
    EXPECT_TRUE(Checked(30));
    EXPECT_EQ(parent.GetDlgItem(32)->GetWindowText(), CString("-17"));
    EXPECT_EQ(parent.GetDlgItem(33)->GetWindowText(), CString("5e-07"));

    // Every variable gets a different value first, so the matches below can only come from the
    // controls.
    box = false;
    index = -5;
    whole = 0;
    real = 0;
    CDataExchange get(&parent, TRUE);
    DDX_Check(&get, 30, box);
    DDX_CBIndex(&get, 31, index);
    DDX_Text(&get, 32, whole);
    DDX_Text(&get, 33, real);
    EXPECT_FALSE(get.m_bFailed);
    EXPECT_TRUE(box);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(whole, -17);
    EXPECT_DOUBLE_EQ(real, 0.0000005);
}

TEST_F(DataExchangeTest, ANumberEditWithoutANumberFailsAndKeepsTheValue)
{
    struct Case
    {
        const char* text;
        bool ok;
        // A failing row expects 1, the value the variable holds before the read. 1e400 is
        // well-formed but beyond the range of a double.
        double value;
    } cases[] = {{"2,5", true, 2.5}, {" 7 ", true, 7}, {"", false, 1},
                 {"abc", false, 1},  {"3x", false, 1}, {"1e400", false, 1}};
    for (const Case& c : cases)
    {
        parent.GetDlgItem(33)->SetWindowText(c.text);
        double value = 1;
        // A new exchange for each row keeps one row's failure out of the next.
        CDataExchange get(&parent, TRUE);
        DDX_Text(&get, 33, value);
        EXPECT_EQ(!get.m_bFailed, c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // All digits, but larger than a 32-bit int can hold.
    parent.GetDlgItem(32)->SetWindowText("99999999999");
    int whole = 4;
    CDataExchange get(&parent, TRUE);
    DDX_Text(&get, 32, whole);
    EXPECT_TRUE(get.m_bFailed);
    EXPECT_EQ(whole, 4);
}

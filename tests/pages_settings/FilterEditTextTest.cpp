// The pages' keystroke filter, driven by typing into a real edit whose change handler runs it
// as the pages do.
#include "pages/settings/FilterEditText.h"
#include "GuiFixture.h"
#include "platform/CEdit.h"
#include "platform/CStringTable.h"

#include <functional>

namespace
{
constexpr UINT kEditId = 10;
const char* const kNumberChars = "0123456789.,-+";
const char* const kDirectoryChars =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_ \\:.,@$%&~+-=()[]{}'#/";

// A parent whose change handler runs the filter unless the filter itself is writing.
class CFilterHost : public CWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE && !busy &&
            filter)
        {
            ++runs;
            result = filter();
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::function<CString()> filter;
    bool busy = false;
    int runs = 0;
    CString result;
};

class FilterEditTextTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Create("Test", "", WS_OVERLAPPED, CRect(0, 0, 300, 100), nullptr, 0));
        ASSERT_TRUE(edit.Create("EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(5, 5, 205, 25), &host,
                                kEditId));
        Activate(host);
    }
    void UseFilter(const CString& allowed, int language, EFilterMode mode)
    {
        host.filter = [this, allowed, language, mode]
        { return FilterEditText(&edit, &host.busy, allowed, language, mode); };
    }
    // Types as the keyboard does; letters outside ASCII arrive as key events with their text.
    void TypeText(const QString& text)
    {
        edit.SetFocus();
        for (const QChar ch : text)
        {
            if (ch.unicode() < 0x80)
                QTest::keyClicks(QApplication::focusWidget(), QString(ch));
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
    }
    CFilterHost host;
    CEdit edit;
};
} // namespace

TEST_F(FilterEditTextTest, NumberModeTypedKeystrokes)
{
    struct Row
    {
        int language;
        const char* allowed;
        const char* typed;
        const char* expected;
    };
    const Row rows[] = {
        // The separator takes the language's form; a second one and a sign after the first
        // character are removed.
        {LANG_GERMAN, kNumberChars, "1.5", "1,5"},
        {LANG_GERMAN, kNumberChars, "1.5,", "1,5"},
        {LANG_GERMAN, kNumberChars, "1.5-", "1,5"},
        {LANG_FRENCH, kNumberChars, "2.25", "2,25"},
        {LANG_ENGLISH, kNumberChars, "1,5", "1.5"},
        {LANG_ENGLISH, kNumberChars, "1.5.", "1.5"},
        // A separator typed first is removed; a sign typed first stays, a second sign does not.
        {LANG_GERMAN, kNumberChars, ".", ""},
        {LANG_ENGLISH, kNumberChars, ",", ""},
        {LANG_GERMAN, kNumberChars, "-5", "-5"},
        {LANG_GERMAN, kNumberChars, "--5", "-5"},
        {LANG_GERMAN, kNumberChars, "+-1", "+1"},
        // Characters outside the set, a multi-byte one included, are removed whole.
        {LANG_GERMAN, kNumberChars, "1a2", "12"},
        {LANG_GERMAN, "0123456789", "1.2", "12"},
        {LANG_GERMAN, "0123456789", "7\u00e98", "78"},
    };
    for (const Row& r : rows)
    {
        edit.SetWindowText("");
        UseFilter(r.allowed, r.language, EFilterMode::Number);
        host.runs = 0;
        TypeText(QString::fromUtf8(r.typed));
        EXPECT_EQ(edit.GetWindowText(), CString(r.expected)) << r.typed << " at offset " << r.language;
        EXPECT_EQ(host.result, CString(r.expected)) << r.typed;
        // The handler saw each keystroke once and none of the filter's own rewrites.
        EXPECT_EQ(host.runs, QString::fromUtf8(r.typed).size()) << r.typed;
        EXPECT_FALSE(host.busy);
    }
}

TEST_F(FilterEditTextTest, TextSetByTheProgramOrASelectionPassesUnchanged)
{
    UseFilter(kNumberChars, LANG_GERMAN, EFilterMode::Number);
    // The caret stays at the start after a set, so nothing is judged.
    edit.SetWindowText(".5x--");
    EXPECT_EQ(host.result, CString(".5x--"));
    edit.SetSel(0, 2);
    EXPECT_EQ(FilterEditText(&edit, nullptr, kNumberChars, LANG_GERMAN), CString(".5x--"));
}

TEST_F(FilterEditTextTest, ReadNumberAcceptsEitherSeparator)
{
    const struct
    {
        const char* text;
        double value;
    } rows[] = {{",5", 0.5}, {"1.25", 1.25}, {"-3,5", -3.5}, {"", 0.0}, {"abc", 0.0}, {"12kg", 12.0}};
    for (const auto& r : rows)
    {
        edit.SetWindowText(r.text);
        EXPECT_DOUBLE_EQ(ReadNumberFromEdit(&edit, nullptr, kNumberChars, LANG_GERMAN), r.value) << r.text;
    }
    // Typed with the German offset, the number reads with a point.
    edit.SetWindowText("");
    UseFilter(kNumberChars, LANG_GERMAN, EFilterMode::Number);
    Type(edit, "1.5");
    host.filter = nullptr;
    EXPECT_DOUBLE_EQ(ReadNumberFromEdit(&edit, nullptr, kNumberChars, LANG_GERMAN), 1.5);
}

TEST_F(FilterEditTextTest, TextModeJudgesMembershipOnly)
{
    struct Row
    {
        const char* allowed;
        const char* typed;
        const char* expected;
    };
    const Row rows[] = {
        {kDirectoryChars, "a.b-c", "a.b-c"},
        {kDirectoryChars, ".,+-", ".,+-"},
        {kDirectoryChars, "a*b?", "ab"},
        {"0123456789", "1\u00e92", "12"},
        // A multi-byte character in the set is taken whole.
        {"\u00e9\u00e8abc", "a\u00e9\u00e8\u00eab", "a\u00e9\u00e8b"},
    };
    for (const Row& r : rows)
    {
        edit.SetWindowText("");
        UseFilter(r.allowed, LANG_GERMAN, EFilterMode::Text);
        TypeText(QString::fromUtf8(r.typed));
        EXPECT_EQ(edit.GetWindowText(), CString(r.expected)) << r.typed;
    }

    // The allowed characters as a test: every character but control characters.
    edit.SetWindowText("");
    host.filter = [this]
    { return FilterEditText(&edit, &host.busy, [](char32_t c) { return c >= 0x20 && c != 0x7F; }); };
    TypeText(QString::fromUtf8("/home/\u00e4-1.x"));
    edit.ReplaceSel("\t");
    EXPECT_EQ(edit.GetWindowText(), CString("/home/\u00e4-1.x"));
}

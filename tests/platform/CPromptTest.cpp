/*
 * Drives the prompt service that stands in for real dialogs, and the conversion of file filters to
 * Qt's form. Answers are queued first, then each call takes the next one, changes the caller's
 * choice only on success and leaves a record. With nothing queued, message boxes give their
 * default button and choosers report a cancel. Each test builds its own service, so no answer or
 * record carries over.
 */
#include "platform/CPrompt.h"
#include "platform/CFileDialog.h"
#include "platform/CQtPromptService.h"

#include <QString>
#include <cstring>

#include <gtest/gtest.h>

TEST(CRecordingPromptService, AnswersFromScriptThenDefaultButton)
{
    struct Row
    {
        UINT type;
        int defaultAnswer;
    };
    // Icon bits must not disturb the choice of default: with MB_DEFBUTTON2 the second button
    // answers, so MB_YESNO gives IDNO instead of IDYES.
    const Row rows[] = {{MB_OK | MB_ICONERROR, IDOK},
                        {MB_OKCANCEL, IDOK},
                        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                        {MB_YESNO | MB_ICONQUESTION, IDYES},
                        {MB_YESNO | MB_DEFBUTTON2, IDNO}};
    CRecordingPromptService prompt;
    for (const auto& r : rows)
        EXPECT_EQ(prompt.MessageBox("t", "c", r.type), r.defaultAnswer) << r.type;

    // A queued answer goes before the default button, which would be IDYES here.
    prompt.QueueAnswer(IDNO);
    EXPECT_EQ(prompt.MessageBox("Delete?", "TORMEDA", MB_YESNO), IDNO);
    prompt.m_responder = [](const CRecordingPromptService::Record& r)
    { return r.text == "x" ? IDCANCEL : 0; };
    EXPECT_EQ(prompt.MessageBox("x", "", MB_OKCANCEL), IDCANCEL);
    // Five table rows, one queued answer and one from the responder make seven.
    EXPECT_EQ(prompt.CountMessages(), 7);
    EXPECT_EQ(prompt.Records().back().answer, IDCANCEL);
}

TEST(CRecordingPromptService, ChoosersAnswerScriptedPathsOrCancel)
{
    CRecordingPromptService prompt;
    prompt.QueuePath("/tmp/a.txt");
    CFileChoice choice;
    choice.title = "Export";
    EXPECT_TRUE(prompt.ChooseSaveFile(choice));
    EXPECT_EQ(choice.fileName, CString("/tmp/a.txt"));
    EXPECT_FALSE(prompt.ChooseOpenFile(choice)); // nothing scripted: cancelled
    CString folder("/start");
    EXPECT_FALSE(prompt.ChooseFolder("Folder", folder));
    EXPECT_EQ(folder, CString("/start"));
    // Cancelled choosers are recorded as well as the one that succeeded.
    EXPECT_EQ(prompt.Records().size(), 3u);
}

TEST(CRecordingPromptService, EachChooserTakesTheNextQueuedAnswer)
{
    CRecordingPromptService prompt;
    prompt.QueueChooserAnswer({"/data/a.csv", "/data/b.csv"});
    // An empty list takes up a turn of its own. Without it the second chooser would receive
    // "/data/out.bmp", as open, save and folder choosers here draw on one queue in the order of
    // the calls.
    prompt.QueueChooserAnswer({}); // the second chooser is cancelled
    prompt.QueuePath("/data/out.bmp");
    prompt.QueueChooserAnswer({"/data/one.txt", "/data/two.txt"});
    prompt.QueuePath("/data/folder");

    CFileChoice many;
    many.multiSelect = true;
    ASSERT_TRUE(prompt.ChooseOpenFile(many));
    EXPECT_EQ(many.fileNames, (std::vector<CString>{"/data/a.csv", "/data/b.csv"}));
    EXPECT_EQ(many.fileName, CString("/data/a.csv"));
    CFileChoice cancelled;
    // The proposed name must survive a cancel, so a caller can go on using what it had before.
    cancelled.fileName = "proposed.csv";
    EXPECT_FALSE(prompt.ChooseOpenFile(cancelled));
    EXPECT_EQ(cancelled.fileName, CString("proposed.csv"));
    CFileChoice save;
    ASSERT_TRUE(prompt.ChooseSaveFile(save));
    EXPECT_EQ(save.fileName, CString("/data/out.bmp"));
    CFileChoice single; // allows one file: takes the first
    ASSERT_TRUE(prompt.ChooseOpenFile(single));
    EXPECT_EQ(single.fileNames, (std::vector<CString>{"/data/one.txt"}));
    CString folder;
    ASSERT_TRUE(prompt.ChooseFolder("Folder", folder));
    EXPECT_EQ(folder, CString("/data/folder"));
    EXPECT_FALSE(prompt.ChooseFolder("Folder", folder)); // the queue is empty
    // Five queued turns and the last call on an empty queue make six records; index 1 is the
    // cancelled chooser and index 2 the save, whose text is the chosen path.
    ASSERT_EQ(prompt.Records().size(), 6u);
    EXPECT_EQ(prompt.Records()[1].answer, IDCANCEL);
    EXPECT_EQ(prompt.Records()[2].text, CString("/data/out.bmp"));
}

TEST(CRecordingPromptService, ColourAndFontChoosersAnswerInTurn)
{
    CRecordingPromptService prompt;
    // The cancel is queued ahead of the colour, so the first call fails and the second gets RGB(1,
    // 2, 3).
    prompt.QueueColorCancel();
    prompt.QueueColor(RGB(1, 2, 3));
    LOGFONT font;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    font.lfHeight = -15;
    prompt.QueueFont(font, RGB(0, 0, 255));

    CColorChoice colour{RGB(9, 9, 9), CC_FULLOPEN | CC_ANYCOLOR};
    EXPECT_FALSE(prompt.ChooseColor(colour));
    EXPECT_EQ(colour.color, RGB(9, 9, 9));
    ASSERT_TRUE(prompt.ChooseColor(colour));
    EXPECT_EQ(colour.color, RGB(1, 2, 3));
    EXPECT_FALSE(prompt.ChooseColor(colour)); // nothing queued: cancelled
    ASSERT_EQ(prompt.m_colorRequests.size(), 3u);
    // Requests keep what the caller passed in, not the answer: the second call began with RGB(9,
    // 9, 9), left untouched by the cancel, and returned RGB(1, 2, 3).
    EXPECT_EQ(prompt.m_colorRequests[1].color, RGB(9, 9, 9));
    EXPECT_EQ(prompt.m_colorRequests[0].flags, CC_FULLOPEN | CC_ANYCOLOR);

    CFontChoice choice;
    choice.color = RGB(5, 5, 5);
    choice.flags = CF_SCREENFONTS | CF_EFFECTS;
    ASSERT_TRUE(prompt.ChooseFont(choice));
    EXPECT_STREQ(choice.font.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(choice.font.lfHeight, -15);
    EXPECT_EQ(choice.color, RGB(0, 0, 255));
    EXPECT_FALSE(prompt.ChooseFont(choice));
    ASSERT_EQ(prompt.m_fontRequests.size(), 2u);
    EXPECT_EQ(prompt.m_fontRequests[0].color, RGB(5, 5, 5));
    // Colour and font calls share one list of records: three colour calls fill indexes 0 to 2, so
    // 3 is the answered font and 4 the cancelled one.
    ASSERT_EQ(prompt.Records().size(), 5u);
    EXPECT_EQ(prompt.Records()[3].kind, CRecordingPromptService::Record::Font);
    EXPECT_EQ(prompt.Records()[3].answer, IDOK);
    EXPECT_EQ(prompt.Records()[4].answer, IDCANCEL);
}

TEST(CQtPromptService, TranslatesFilterStrings)
{
    struct Row
    {
        const char* filter;
        const char* qt;
    };
    // "*.*" stands for every file (Qt's own "*.*" needs a dot in the name); the patterns in
    // the parentheses are the ones Qt matches, whatever the label says.
    const Row rows[] = {
        {"Text (*.txt)|*.txt|All|*.*;*.csv||", "Text (*.txt);;All (* *.csv)"},
        {"All files (*.*)|*.*||", "All files (*)"},
        {"Executables (*.bat,*.exe)|*.bat;*.exe||", "Executables (*.bat *.exe)"},
        {"(*.csv)|*.csv|", "(*.csv)"},
        {"", ""},
    };
    // Labels and patterns alternate between bars. In the first row "*.*;*.csv" becomes "* *.csv"
    // in parentheses after "All", and ";;" joins it to the text entry. A single closing bar and an
    // empty filter are accepted too.
    for (const Row& row : rows)
    {
        EXPECT_EQ(CQtPromptService::QtFilter(row.filter), QString(row.qt)) << row.filter;
        // The parsed form of a filter must give the same Qt text as the raw string.
        EXPECT_EQ(CQtPromptService::QtFilter(ParseFileFilter(row.filter)), QString(row.qt)) << row.filter;
    }
}

#include "platform/CPrompt.h"
#include "platform/CFileDialog.h"
#include "platform/CQtPromptService.h"

#include <QString>

#include <gtest/gtest.h>

TEST(CRecordingPromptService, AnswersFromScriptThenDefaultButton)
{
    struct Row
    {
        UINT type;
        int defaultAnswer;
    };
    const Row rows[] = {{MB_OK | MB_ICONERROR, IDOK},
                        {MB_OKCANCEL, IDOK},
                        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                        {MB_YESNO | MB_ICONQUESTION, IDYES},
                        {MB_YESNO | MB_DEFBUTTON2, IDNO}};
    CRecordingPromptService prompt;
    for (const auto& r : rows)
        EXPECT_EQ(prompt.MessageBox("t", "c", r.type), r.defaultAnswer) << r.type;

    prompt.QueueAnswer(IDNO);
    EXPECT_EQ(prompt.MessageBox("Delete?", "TORMEDA", MB_YESNO), IDNO);
    prompt.m_responder = [](const CRecordingPromptService::Record& r)
    { return r.text == "x" ? IDCANCEL : 0; };
    EXPECT_EQ(prompt.MessageBox("x", "", MB_OKCANCEL), IDCANCEL);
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
    EXPECT_EQ(prompt.Records().size(), 3u);
}

TEST(CRecordingPromptService, EachChooserTakesTheNextQueuedAnswer)
{
    CRecordingPromptService prompt;
    prompt.QueueChooserAnswer({"/data/a.csv", "/data/b.csv"});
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
    ASSERT_EQ(prompt.Records().size(), 6u);
    EXPECT_EQ(prompt.Records()[1].answer, IDCANCEL);
    EXPECT_EQ(prompt.Records()[2].text, CString("/data/out.bmp"));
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
        {"", ""},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(CQtPromptService::QtFilter(row.filter), QString(row.qt)) << row.filter;
        EXPECT_EQ(CQtPromptService::QtFilter(ParseFileFilter(row.filter)), QString(row.qt)) << row.filter;
    }
}

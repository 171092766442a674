#include "platform/CPrompt.h"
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

TEST(CQtPromptService, TranslatesFilterStrings)
{
    EXPECT_EQ(CQtPromptService::QtFilter("Text (*.txt)|*.txt|All|*.*;*.csv||"),
              QString("Text (*.txt);;All (*.* *.csv)"));
    EXPECT_EQ(CQtPromptService::QtFilter(""), QString());
}

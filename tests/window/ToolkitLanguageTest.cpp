// Qt's own texts follow the language the program asks for; a missing or broken translation
// leaves them English, never in the language used before.
#include "GuiFixture.h"
#include "TempDir.h"

#include "platform/CToolkitLanguage.h"

#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
class ToolkitLanguageTest : public GuiFixture
{
protected:
    // A new box is built on each call, so its button takes its text from the translation installed
    // at that moment. The '&' marks the shortcut letter.
    static std::string YesText()
    {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text().toStdString();
    }
    static QString QtFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }
};

TEST_F(ToolkitLanguageTest, QtsTranslationsFollowEachSwitchAndLeaveWithTheirOwner)
{
    ASSERT_TRUE(QFile::exists(QtFolder() + "/qtbase_de.qm")) << "qt6-translations-l10n is not installed";
    {
        // The inner block ends the object's life before the last check, which expects its
        // translation to go with it. German appears twice in the table to show that a language can
        // be taken up again.
        CToolkitLanguage language;
        const struct
        {
            const char* code;
            const char* yes;
        } rows[] = {{"de", "&Ja"}, {"fr", "&Oui"}, {"en", "&Yes"}, {"de", "&Ja"}};
        for (const auto& row : rows)
        {
            EXPECT_TRUE(language.Use(row.code)) << row.code;
            EXPECT_EQ(YesText(), row.yes) << row.code;
        }
    }
    EXPECT_EQ(YesText(), "&Yes");
}

TEST_F(ToolkitLanguageTest, AMissingOrBrokenTranslationLeavesQtEnglish)
{
    // A folder with German only and a French file that is no translation.
    CTempDir dir;
    ASSERT_TRUE(std::filesystem::exists(QtFolder().toStdString() + "/qtbase_de.qm"));
    std::filesystem::copy_file(QtFolder().toStdString() + "/qtbase_de.qm", dir.File("qtbase_de.qm"));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Use reads the file.
    std::ofstream(dir.File("qtbase_fr.qm")) << "not a translation";
    CToolkitLanguage language(CString(dir.Path().c_str()));
    const struct
    {
        const char* code;
        bool loaded;
        const char* yes;
    } rows[] = {{"de", true, "&Ja"}, {"fr", false, "&Yes"}, {"de", true, "&Ja"}, {"en", false, "&Yes"}};
    // The broken French file follows German, so a translator left over would show "&Ja". Use
    // reports whether a translation was loaded: this folder has none for "en", hence false
    // although the text is right.
    for (const auto& row : rows)
    {
        EXPECT_EQ(language.Use(row.code), row.loaded) << row.code;
        EXPECT_EQ(YesText(), row.yes) << row.code;
    }
}
} // namespace

// Every text id the code can reach has its German, English and French texts: the ids named as
// literals in LangText or RawText, found in the sources, and the ids reached through tables or
// computed ids, which the code cannot show as literals and which are declared here instead.

#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "platform/CStringTable.h"
#include "storage/ParameterSetTexts.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const char* const kCodeDirs[] = {"platform", "ports",   "protocol", "app",  "pages",
                                 "display",  "storage", "ui",       "tools"};

std::set<long> ReadIdList(const fs::path& file)
{
    std::set<long> ids;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        long id = std::strtol(line.c_str(), nullptr, 10);
        if (id > 0)
            ids.insert(id);
    }
    return ids;
}

// Calls f with the text of each source file under the code folders and its path from the root.
void ForEachSource(const std::function<void(const std::string& path, const std::string& text)>& f)
{
    const fs::path root(TORMEDA_SOURCE_DIR);
    for (const char* dir : kCodeDirs)
    {
        const fs::path base = root / dir;
        if (!fs::exists(base))
            continue;
        for (auto& entry : fs::recursive_directory_iterator(base))
        {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h")
                continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            f(fs::relative(entry.path(), root).generic_string(), text);
        }
    }
}

using IdSet = std::set<int>;

// Every id a lookup by one code returns, over codes well beyond its table on both sides, so the
// fallback ids are checked too. 0 means "no text" and is left out.
IdSet Sweep(const std::function<int(int)>& lookup)
{
    IdSet ids;
    for (int code = -2; code < 64; ++code)
        if (int id = lookup(code); id != 0)
            ids.insert(id);
    return ids;
}

IdSet Range(int first, int last)
{
    IdSet ids;
    for (int id = first; id <= last; ++id)
        ids.insert(id);
    return ids;
}

using S = CMeasureAdjustSettings;

// Lookups that turn a code into a text id. The name is the function's own, so that the check below
// can tell a lookup that was not declared here.
struct DeclaredTable
{
    const char* name;
    std::function<IdSet()> ids;
};

const std::vector<DeclaredTable>& DeclaredTables()
{
    static const std::vector<DeclaredTable> tables = {
        {"GetMeasureRateTextId", [] { return Sweep(&S::GetMeasureRateTextId); }},
        {"GetMeasureRateTimeUnit", [] { return Sweep(&S::GetMeasureRateTimeUnit); }},
        {"GetUnitTextId",
         []
         {
             IdSet ids;
             for (int measurand = MEASURAND_TORQUE - 3; measurand <= MEASURAND_POWER + 3; ++measurand)
                 ids.merge(Sweep([measurand](int unit) { return S::GetUnitTextId(unit, measurand); }));
             return ids;
         }},
        {"GetSignTextId", [] { return Sweep(&S::GetSignTextId); }},
        {"GetAxisSourceTextId", [] { return Sweep(&S::GetAxisSourceTextId); }},
        {"GetTriggerStartSourceTextId", [] { return Sweep(&S::GetTriggerStartSourceTextId); }},
        {"GetTriggerStopSourceTextId", [] { return Sweep(&S::GetTriggerStopSourceTextId); }},
        {"GetTriggerDirectionTextId", [] { return Sweep(&S::GetTriggerDirectionTextId); }},
        // The parameter sets' names for the same two tables.
        {"RateIndexToTextId",
         [] { return Sweep([](int rate) { return static_cast<int>(RateIndexToTextId(rate)); }); }},
        {"UnitIndexToTextId",
         []
         {
             IdSet ids;
             for (int measurand = MEASURAND_TORQUE - 3; measurand <= MEASURAND_POWER + 3; ++measurand)
                 ids.merge(Sweep([measurand](int unit)
                                 { return static_cast<int>(UnitIndexToTextId(unit, measurand)); }));
             return ids;
         }},
        // The measured variables' codes are their names' text ids.
        {"MeasurandId", [] { return Range(MEASURAND_TORQUE, MEASURAND_POWER); }},
    };
    return tables;
}

IdSet DeclaredTableIds(const std::string& name)
{
    for (const DeclaredTable& t : DeclaredTables())
        if (name == t.name)
            return t.ids();
    return {};
}

// Files that hand a computed id to LangText or RawText, with every id they can hand over.
const std::map<std::string, IdSet>& DeclaredComputedIds()
{
    static const std::map<std::string, IdSet> files = {
        {"protocol/CThreadMsgDamagedPort.cpp", Range(5540, 5548)},
        // The user-data page's labels and messages; the sensor report's labels and messages.
        {"pages/sensor/CDlgUserData.cpp", {5501, 5502, 5503, 5504, 5974, 5975, 5976}},
        {"pages/sensor/CDlgSensorInformation.cpp",
         {5112, 5113, 5114, 5115, 5116, 5118, 5119, 5120, 5121, 5217, 5275,
          5370, 5501, 5530, 5565, 5566, 5567, 5570, 5580, 5977, 5978}},
        {"ports/PortOpenError.cpp", {13133, 13136}},
        // The reasons the system gives for a refused file or folder.
        {"platform/SystemErrorText.cpp",
         []
         {
             IdSet ids = Range(5640, 5649);
             ids.merge(Range(5660, 5674));
             return ids;
         }()},
        {"app/frame/CMainFrameCreate.cpp", {5080, 5081, 5082, 5083, 5337}},
        // The display buttons' TARE texts.
        {"app/frame/CMainFrameViews.cpp", {5087, 5088}},
        // The labels of the pages' fields a parameter set names when a text is too long for it.
        {"pages/settings/CDlgParameterSets.cpp",
         {5153, 5154, 5208, 5209, 5211, 5212, 5214, 5215, 5216, 5341, 5361, 5362}},
        // The menu's texts and the navigation tree's items.
        {"app/frame/CMainFrameMenu.cpp",
         []
         {
             IdSet ids = Range(5045, 5071);
             ids.merge(IdSet{5073, 5074, 5075, 5286, 5331});
             return ids;
         }()},
        {"app/frame/CMainFrameTree.cpp",
         []
         {
             IdSet ids = Range(5014, 5040);
             ids.erase(5027);
             ids.merge(IdSet{5042, 5043, 5044, 5139, 5331, 5501});
             return ids;
         }()},
        // The English texts a parameter set stores: rates, units, measurands, trigger sources and
        // directions (their ids are also swept through the tables above).
        {"storage/ParameterSetTexts.cpp",
         []
         {
             IdSet ids = Range(5030, 5033);
             ids.merge(Sweep(&S::GetMeasureRateTextId));
             for (int measurand = MEASURAND_TORQUE; measurand <= MEASURAND_POWER; ++measurand)
                 ids.merge(Sweep([measurand](int unit) { return S::GetUnitTextId(unit, measurand); }));
             ids.merge(IdSet{5129, 5159, 5160, 5161, 5162, 5163, 5188, 5189});
             return ids;
         }()},
        // The storage texts name the measured variables by their codes; their unit, rate and
        // trigger-source ids come from the declared tables.
        {"storage/CDocumentationStorageTexts.cpp", Range(MEASURAND_TORQUE, MEASURAND_POWER)},
        {"storage/StorageFormatRecord.cpp", DeclaredTableIds("GetUnitTextId")},
        // The measurement-settings page: its own texts, the code tables' texts and the unit
        // texts the frame keeps for the trigger labels.
        {"pages/settings/CDlgMeasureAdjust.cpp",
         []
         {
             IdSet ids{5023, 5136, 5137, 5138, 5139, 5149, 5150, 5151, 5152, 5153, 5154, 5155, 5156,
                       5157, 5167, 5193, 5201, 5247, 5248, 5249, 5255, 5287, 5288, 5312, 5313, 5322,
                       5331, 5333, 5334, 5343, 5344, 5361, 5362, 5506, 5531, 5532, 5551, 5552, 5590};
             ids.merge(Range(5030, 5033));
             ids.merge(Range(5140, 5143));
             ids.merge(Range(5190, 5192));
             for (const char* table : {"GetMeasureRateTextId", "GetUnitTextId", "GetSignTextId",
                                       "GetAxisSourceTextId", "GetTriggerStartSourceTextId",
                                       "GetTriggerStopSourceTextId", "GetTriggerDirectionTextId"})
                 ids.merge(DeclaredTableIds(table));
             return ids;
         }()},
        // The displays' units of the four measurands and their TARE texts.
        {"display/CAFormDisplay.cpp",
         []
         {
             IdSet ids = Range(5087, 5088);
             ids.merge(Range(5091, 5108));
             ids.merge(IdSet{5168, 5319, 5320, 5321});
             return ids;
         }()},
        // The diagram's axis labels carry the units of the settings.
        {"display/CAFormDiagram.cpp", DeclaredTableIds("GetUnitTextId")},
        {"pages/sensor/CDlgSensorCalibration.cpp", {5025, 5235, 5236, 5266, 5267, 5295}},
        {"pages/sensor/CDlgCalibMsg.cpp",
         {5025, 5237, 5238, 5239, 5240, 5241, 5242, 5243, 5244, 5245, 5246, 5262, 5263, 5264, 5265}},
        // The storage settings page: its fixed texts and the rows of its eight combo boxes.
        {"pages/settings/CDlgDocumentation.cpp",
         []
         {
             IdSet ids = Range(5202, 5228);
             ids.merge(Range(5230, 5232));
             ids.merge(Range(5281, 5285));
             ids.merge(IdSet{5014, 5024, 5139, 5341, 5506, 5562});
             return ids;
         }()},
        {"pages/settings/CDlgSaveMwMessage.cpp", {5044, 5238, 5309, 5310, 5311}},
        // The measurement page: its controls, messages and the sampling rate's text.
        {"pages/settings/CDlgMeasureDiagram.cpp",
         []
         {
             IdSet ids = Range(5194, 5200);
             ids.merge(Range(5323, 5327));
             ids.merge(IdSet{5026, 5113, 5118, 5151, 5261, 5268, 5278, 5279, 5280, 5499, 5506, 5600});
             ids.merge(DeclaredTableIds("GetMeasureRateTextId"));
             return ids;
         }()},
        {"pages/sensor/CDlgSensorConnection.cpp",
         {5021, 5115, 5116, 5118, 5125, 5126, 5127, 5128, 5129, 5130, 5131, 5132, 5133, 5135, 5301, 5346,
          5500, 5550}},
        {"pages/sensor/CDlgCalibInaccuracy.cpp",
         {5199, 5237, 5263, 5264, 5265, 5296, 5297, 5298, 5299, 5300}},
        // The information page's captions come from its table of controls.
        {"pages/sensor/CDlgSensorInformation.cpp",
         {5022, 5030, 5110, 5112, 5113, 5114, 5115, 5117, 5118, 5119, 5120, 5121, 5122, 5123, 5124, 5134,
          5217}},
    };
    return files;
}

// "id/offset" for each of German, English and French that the table lacks for the ids.
std::vector<std::string> MissingTexts(const CStringTable& table, const IdSet& ids)
{
    std::vector<std::string> missing;
    for (int id : ids)
        for (int offset : {LANG_GERMAN, LANG_ENGLISH, LANG_FRENCH})
            if (!table.Has(static_cast<UINT>(id + offset)))
                missing.push_back(std::to_string(id) + "/" + std::to_string(offset));
    return missing;
}

void ExpectLanguageTexts(const CStringTable& table, int id, const std::string& where)
{
    for (const std::string& m : MissingTexts(table, {id}))
        ADD_FAILURE() << where << ": no text at id/offset " << m;
}
} // namespace

// Every text id that the code names through LangText or RawText has its German, English and
// French texts (or, for RawText, its one text), unless it is listed in res/strings/absent.txt.
TEST(TextIds, EveryIdUsedInCodeHasItsTexts)
{
    const std::set<long> absent = ReadIdList(fs::path(TORMEDA_SOURCE_DIR) / "res/strings/absent.txt");
    const std::regex use(R"(\b(LangText|RawText)\s*\(\s*(\d+))");
    const CStringTable& table = CStringTable::Builtin();
    int checked = 0;
    ForEachSource(
        [&](const std::string& path, const std::string& text)
        {
            for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it)
            {
                long id = std::stol((*it)[2]);
                if (absent.count(id))
                    continue;
                ++checked;
                if ((*it)[1] == "RawText")
                    EXPECT_TRUE(table.Has(id)) << path << ": id " << id;
                else
                    ExpectLanguageTexts(table, static_cast<int>(id), path);
            }
        });
    RecordProperty("ids_checked", checked);
}

// Every id a declared table or computed lookup can give has its three texts.
TEST(TextIds, EveryIdOfADeclaredTableHasItsTexts)
{
    const CStringTable& table = CStringTable::Builtin();
    for (const DeclaredTable& t : DeclaredTables())
    {
        const IdSet ids = t.ids();
        EXPECT_FALSE(ids.empty()) << t.name;
        for (const std::string& m : MissingTexts(table, ids))
            ADD_FAILURE() << t.name << ": no text at id/offset " << m;
    }
    for (const auto& [file, ids] : DeclaredComputedIds())
        for (const std::string& m : MissingTexts(table, ids))
            ADD_FAILURE() << file << ": no text at id/offset " << m;
}

// The check names each language a table id lacks, the sweep reaches the fallback ids, and an
// empty text counts as present.
TEST(TextIds, CheckNamesEachMissingLanguage)
{
    CStringTable t;
    CString error;
    ASSERT_TRUE(t.AddFile("de.txt", "5162\tüber\n5163\tunter\n5129\tn.v.\n", LANG_GERMAN, error));
    ASSERT_TRUE(t.AddFile("en.txt", "5162\tover run\n5163\tunder run\n5129\t\n", LANG_ENGLISH, error));
    ASSERT_TRUE(t.AddFile("fr.txt", "5162\tdépassement\n", LANG_FRENCH, error));
    const IdSet directions = Sweep(&S::GetTriggerDirectionTextId);
    EXPECT_EQ(directions, (IdSet{5129, 5162, 5163}));
    EXPECT_EQ(MissingTexts(t, directions), (std::vector<std::string>{"5129/2000", "5163/2000"}));
    EXPECT_EQ(MissingTexts(t, {5161}), (std::vector<std::string>{"5161/0", "5161/1000", "5161/2000"}));
}

// The check above sees only what is declared, so a lookup of text ids by code (a function named
// ...TextId) and a LangText or RawText of a computed id must be declared, or this test fails.
TEST(TextIds, EveryTableLookupAndComputedIdIsDeclared)
{
    std::set<std::string> declared;
    for (const DeclaredTable& t : DeclaredTables())
        declared.insert(t.name);
    const std::regex lookup(R"(\b(\w+TextId)\s*\(\s*(int|UINT|DWORD|unsigned|BYTE)\b)");
    const std::regex computed(R"(\b(LangText|RawText)\s*\(\s*([^)\s,]+))");
    ForEachSource(
        [&](const std::string& path, const std::string& text)
        {
            for (std::sregex_iterator it(text.begin(), text.end(), lookup), end; it != end; ++it)
                EXPECT_TRUE(declared.count((*it)[1])) << path << ": " << (*it)[1] << " is not declared";
            if (path == "platform/CStringTable.h")
                return; // the two names themselves
            for (std::sregex_iterator it(text.begin(), text.end(), computed), end; it != end; ++it)
            {
                const std::string arg = (*it)[2];
                if (!std::isdigit(static_cast<unsigned char>(arg[0])))
                {
                    EXPECT_TRUE(DeclaredComputedIds().count(path))
                        << path << ": " << (*it)[1] << "(" << arg << ", ...) hands over ids not declared";
                }
            }
        });
}

// Parameter sets store the rate and unit texts in their English form by turning "sek" into "sec";
// so the German and French texts may differ from the English only there.
TEST(TextIds, RateAndUnitTextsDifferFromEnglishOnlyBySek)
{
    IdSet ids = Sweep(&S::GetMeasureRateTextId);
    for (int measurand = MEASURAND_TORQUE; measurand <= MEASURAND_POWER; ++measurand)
        ids.merge(Sweep([measurand](int unit) { return S::GetUnitTextId(unit, measurand); }));
    ASSERT_EQ(ids.size(), 20u + 22u); // 20 rates; 9 torque, 3 angle, 6 speed and 4 power units
    for (int id : ids)
    {
        const CString english = LangText(id, LANG_ENGLISH);
        for (int offset : {LANG_GERMAN, LANG_FRENCH})
        {
            CString text = LangText(id, offset);
            text.Replace(std::string_view("sek"), std::string_view("sec"));
            EXPECT_EQ(text, english) << "id " << id << " at offset " << offset;
        }
    }
}

// The folder pickers' texts, as the settings pages hand them to their browse controls.
TEST(TextIds, FolderPickerTextsReadAsTheSystemsOwn)
{
    const struct
    {
        int id;
        int offset;
        const char* text;
    } cases[] = {
        {5247, LANG_GERMAN, "Klicken um den Zielordner auszuwählen."},
        {5248, LANG_GERMAN, "Bitte wählen Sie einen Ordner in der Liste aus:"},
        {5249, LANG_GERMAN, "Ordner suchen"},
        {5247, LANG_ENGLISH, "Click to decide your target directory."},
        {5248, LANG_ENGLISH, "Please select a folder from the list:"},
        {5249, LANG_ENGLISH, "Search folder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LangText(c.id, c.offset), CString(c.text)) << c.id << " at offset " << c.offset;
}

// The diagram's time axis is labelled with the quantity the axis choice offers as "Time", in
// every language: elapsed seconds, not the time of day.
TEST(TextIds, TheTimeAxisNamesTheQuantityTheAxisChoiceOffers)
{
    for (int offset : {LANG_GERMAN, LANG_ENGLISH, LANG_FRENCH})
        EXPECT_EQ(LangText(5256, offset), LangText(5144, offset)) << "at offset " << offset;
}

// The adjustment and uncertainty warnings send the user to the page that deletes the user's
// adjustment: the way they name is the one the menu and the navigation tree show, and the button
// the one the page shows, in every language.
TEST(TextIds, TheAdjustmentWarningsNameTheMenuAsItIsShown)
{
    auto plain = [](int id, int offset)
    {
        CString text = LangText(id, offset);
        text.Replace(std::string_view("\\n"), std::string_view(" "));
        text.Replace(std::string_view("\n"), std::string_view(" "));
        text.Replace(std::string_view("&"), std::string_view(""));
        return text;
    };
    const struct
    {
        int offset;
        const char* name;
    } languages[] = {{LANG_GERMAN, "German"}, {LANG_ENGLISH, "English"}, {LANG_FRENCH, "French"}};
    for (const auto& language : languages)
    {
        const int L = language.offset;
        const CString menu = "'" + plain(5050, L) + "->" + plain(5051, L) + "->" + plain(5056, L) + "'";
        const CString tree = "'" + plain(5019, L) + "->" + plain(5020, L) + "->" + plain(5025, L) + "'";
        const CString button = "'" + plain(5236, L) + "'";
        EXPECT_EQ(menu, tree) << language.name;
        for (int id : {5262, 5299})
        {
            const CString warning = LangText(id, L);
            EXPECT_GE(warning.Find(menu.str()), 0)
                << language.name << " " << id << ": " << warning.GetString()
                << "\nthe menu: " << menu.GetString();
            EXPECT_GE(warning.Find(button.str()), 0)
                << language.name << " " << id << ": " << warning.GetString();
        }
    }
}

// A page has one name in every language: the navigation tree's, which the menu item, the item's
// tip and the parameter-set confirmations that list the pages repeat. So have the Help entries,
// the note's also the caption of the note box.
TEST(TextIds, APageHasTheTreesNameInTheMenuAndTheSetConfirmations)
{
    auto plain = [](CString text)
    {
        if (const int tab = text.Find("\t"); tab >= 0)
            text = text.Left(tab);
        text.Replace(std::string_view("&"), std::string_view(""));
        return text;
    };
    const struct
    {
        int tree;
        int menu;
        int command; // its status text ends in the tip after a line break
        bool listed; // named in the confirmations of saving and applying a parameter set
    } pages[] = {{5021, 5052, 10006, false}, {5022, 5053, 10007, false}, {5023, 5054, 10008, true},
                 {5024, 5055, 10009, true},  {5025, 5056, 10010, false}, {5026, 5057, 10011, true},
                 {5027, 5058, 10012, false}, // the mode's name, where the tree shows the user-data page
                 {5043, 5074, 10026, false}, {5044, 5075, 10027, false}};
    const struct
    {
        int offset;
        const char* name;
    } languages[] = {{LANG_GERMAN, "German"}, {LANG_ENGLISH, "English"}, {LANG_FRENCH, "French"}};
    for (const auto& language : languages)
    {
        const int L = language.offset;
        for (const auto& page : pages)
        {
            SCOPED_TRACE(std::string(language.name) + " " + std::to_string(page.tree));
            const CString name = LangText(page.tree, L);
            ASSERT_FALSE(name.IsEmpty());
            EXPECT_EQ(plain(LangText(page.menu, L)), name);
            const CString status = LangText(page.command, L);
            EXPECT_EQ(status.Mid(status.Find('\n') + 1), name) << status.GetString();
            for (int confirmation : {5517, 5520})
            {
                const CString text = LangText(confirmation, L);
                EXPECT_EQ(text.Find(("'" + name + "'").str()) >= 0, page.listed)
                    << confirmation << ": " << text.GetString();
            }
        }
    }
}

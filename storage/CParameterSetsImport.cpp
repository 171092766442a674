// The import of "ParameterSets.txt": the checks of its headlines, entry lines and values, the
// log of every problem and the closing report.

#include "CParameterSetsFile.h"

#include "ParameterSetTexts.h"
#include "app/SharedUtilities.h"
#include "pages/settings/records/MeasureAdjustStruct.h"
#include "platform/CClock.h"
#include "platform/CLocale.h"
#include "platform/CPrompt.h"
#include "platform/CSettingsStore.h"
#include "platform/CStringTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr int IMPORT_SLOT_COUNT = 50;
constexpr int LAST_ENTRY = PARAMSET_TEMPLATE_LINES - 1;
constexpr int SET_NAME_CHARACTERS = 20;
// Line ends belong to the set, so the trims also remove a CR or LF left at the end of a line that
// was read.
constexpr char WHITESPACE[] = " \t\r\n";
// The bullet that starts every message of the log.
constexpr char LOG_BULLET[] = "\xE2\x80\xA2";

// Text ids of the trigger sources as the measurement page lists them.
constexpr UINT START_OFF = 5188;
constexpr UINT START_SYSTEM_TIME = 5159;
constexpr UINT STOP_OFF = 5189;
constexpr UINT STOP_DURATION = 5160;
constexpr UINT STOP_COUNT = 5161;
// SourceId returns the text id and not the position, so the order in this list has no effect on
// the checks. The Measurand_ keys are checked against this list too.
constexpr UINT START_SOURCES[] = {START_OFF,       MEASURAND_TORQUE, MEASURAND_ANGLE,
                                  MEASURAND_SPEED, MEASURAND_POWER,  START_SYSTEM_TIME};
// Duration and count exist only here, as system time exists only among the start sources.
constexpr UINT STOP_SOURCES[] = {STOP_OFF,        MEASURAND_TORQUE, MEASURAND_ANGLE, MEASURAND_SPEED,
                                 MEASURAND_POWER, STOP_DURATION,    STOP_COUNT};
// Indexed by storageKinds - 1, so the order must follow the order of the KindOfStore lines within
// a set.
constexpr const char* DEFAULT_PREFIXES[] = {"TAB", "ERG", "DGM"};

// What the value checks remember of the lines before: the variant of the last KindOfThis, the
// storage kinds met since, whether the last one stores, and the last start and stop sources.
struct EntryCheckState
{
    // The first five letters in lower case, so "angle(endless)" is kept as "angle".
    // CheckEntryValue is static and keeps these fields between calls, so the lines of a set must
    // be checked in file order.
    CString variant;
    int storageKinds = 0;
    bool storingOn = false;
    int startSource = -1;
    int stopSource = -1;
} s_check;

// A plain range test works for the negative char values of UTF-8 bytes too, for which std::isdigit
// has no defined result.
bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

CString ImportTrimmed(CString text, const char* targets = WHITESPACE)
{
    text.Trim(targets);
    return text;
}

// A CR inside an Address or Comment breaks its line, as the export writes every CR and the
// documentation page shows one. It is kept as the break between two lines of the file is, one LF
// without blanks around it, so that an export of the set reads back the same.
CString CrAsLineBreaks(const CString& text)
{
    // Each piece between CRs is trimmed and empty ones are dropped: "a \r\r b" gives the pieces
    // "a", "" and "b" and comes back as "a" LF "b".
    CString lines;
    // The condition includes the length itself, so the piece after the last CR is handled as well.
    // With no further CR, end becomes the length and the next start lies beyond it, which ends the
    // loop.
    for (int start = 0, end = 0; start <= text.GetLength(); start = end + 1)
    {
        end = text.Find('\r', start);
        if (end < 0)
            end = text.GetLength();
        const CString line = ImportTrimmed(text.Mid(start, end - start));
        if (!line.IsEmpty())
            lines += (lines.IsEmpty() ? "" : "\n") + line;
    }
    return lines;
}

// The export writes a marker as the headline's last word, after the set's name and before the
// closing dashes; the same text inside a name marks nothing.
bool HeadlineMarked(const CString& line, const char* marker)
{
    // Works from the end: first the closing dashes go, then the blanks before them, and what is
    // left must end with the marker.
    CString text = ImportTrimmed(line);
    int end = text.GetLength();
    while (end > 0 && text[end - 1] == '-')
        --end;
    while (end > 0 && text[end - 1] == ' ')
        --end;
    // The blank in front makes the marker a word of its own, so a longer word that merely ends in
    // the same letters does not count.
    const CString tail = CString(" ") + marker;
    return end >= tail.GetLength() && text.Mid(end - tail.GetLength(), tail.GetLength()) == tail;
}

// The id of the source text among ids, exactly; -1 when it is none of them.
template <size_t N> int SourceId(const CString& text, const UINT (&ids)[N])
{
    // The comparison is with the English texts, so the file reads the same in whatever language
    // the program runs.
    for (UINT id : ids)
        if (text == LoadStringEnglish(id))
            return static_cast<int>(id);
    return -1;
}

// The measurand the variant lacks: speed for "angle", angle for "speed"; 0 for neither.
UINT LackingMeasurand()
{
    if (s_check.variant == PARAMSET_WORD_ANGLE)
        return MEASURAND_SPEED;
    if (s_check.variant == PARAMSET_WORD_SPEED)
        return MEASURAND_ANGLE;
    return 0;
}

// False while no KindOfThis line has given one of the two words. The level, direction and
// Measurand_ checks then accept their values, because there is no variant to judge them by.
bool IsAngleOrSpeed()
{
    return s_check.variant == PARAMSET_WORD_ANGLE || s_check.variant == PARAMSET_WORD_SPEED;
}

// The four display lines: one value per measurand, " : "-joined.
bool CheckDisplayValue(const CString& key, const CString& value)
{
    const bool speed = s_check.variant == PARAMSET_WORD_SPEED;
    std::vector<CString> parts;
    bool ok = false;
    // A speed set has three values (torque, speed, power), any other has two (torque, angle). A
    // different number of parts makes the line invalid.
    SplitColonList(speed ? 3 : 2, value, &parts, &ok);
    if (!ok)
        return false;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        CString part = parts[i];
        // The replacement serves this comparison alone; CheckEntryValue builds the corrected text
        // that gets stored.
        part.Replace(std::string_view("*"), std::string_view("\xC2\xB7"));
        const std::string& t = part.str();
        // At most three digits, which also keeps the later atoi far from overflow.
        const bool digits = !t.empty() && std::all_of(t.begin(), t.end(), IsAsciiDigit) && t.size() <= 3;
        if (key == "Decimal_places")
        {
            // The accepted values are 0 to 4, as one digit: "04" fails.
            if (!(t == "0" || (digits && t.size() == 1 && t[0] >= '1' && t[0] <= '4')))
                return false;
        }
        else if (key == "Units")
        {
            // Turns the position in the list into the slot whose units apply: first 0, third 3,
            // and second 2 for speed or 1 for angle. The same position thus accepts different
            // units in the two variants.
            const int slot = i == 0 ? 0 : i == 2 ? 3 : speed ? 2 : 1;
            if (ParameterTextToIndex(part, PARAMSET_TEXT_UNIT, nullptr, slot) < 0)
                return false;
        }
        else if (key == "Averages")
        {
            // A count must be a power of two that the table knows, without a leading zero: "08" is
            // refused although its value is 8. An empty part already fails on digits, so t[0] is
            // not read then.
            if (!digits || PowerOfTwoToIndex(std::atoi(t.c_str())) < 0 || t[0] == '0')
                return false;
        }
        else if (t != "+" && t != "-")
            return false;
    }
    return true;
}

// A start or stop source: not the measurand the variant lacks, else one of the source texts.
template <size_t N> bool CheckSource(const CString& value, const UINT (&ids)[N], int* remembered)
{
    // The lacking measurand is recognized in any letter case, while an accepted source must match
    // exactly. On failure -1 is remembered, so the lines after it do not work with the source of
    // an earlier set.
    const UINT lacking = LackingMeasurand();
    *remembered = lacking != 0 && EqualsStringTextNoCase(value, lacking) ? -1 : SourceId(value, ids);
    return *remembered >= 0;
}

// Direction and level of a trigger matter only for a level source of an angle or speed set.
bool IsLevelGate(int source)
{
    // Where this is false, CheckEntryValue accepts any text for direction and level, since the
    // trigger does not use them.
    return IsAngleOrSpeed() && IsLevelSource(source, s_check.variant);
}
} // namespace

// The state of one import. Import sets it up per headline, ReadEntries reports errors and a found
// headline through it, and EndOfSet decides from it whether the set is stored.
struct CParameterSetsFile::ImportRun
{
    // Slot numbers of the headlines read so far; ParseHeadline adds to it and finds repeats with
    // it.
    std::vector<int> seen;
    // The last headline's number, named in the log when a later line has no destination; -1 before
    // the first headline.
    int number = -1;
    CString name;
    bool empty = false;
    bool conserve = false;
    // Cleared at each headline, whereas anyError stays set to the end of the run and blocks all
    // further writing and emptying.
    bool setError = false;
    bool anyError = false;
    CString firstErrorSet;
    bool headlineSeen = false;
    int imported = 0, deleted = 0, bypassed = 0, corrected = 0;
    // A headline that ended the entries of the set before.
    CString nextLine;
    // The parsed result is handed over with the line because the headline must not be parsed
    // twice: its number is already in seen, so a second ParseHeadline would call it repeated.
    int nextNumber = -1;
    CString nextName;
    bool nextRepeated = false;
    // The last line read, raw.
    CString lastLine;
};

void CParameterSetsFile::Log(const CString& message)
{
    // The line break comes before the message, so messages stand on lines of their own without the
    // callers adding an end.
    m_fileLog.Write(CString("\n") + LOG_BULLET + " " + message);
}

void CParameterSetsFile::SetError(ImportRun& run, const CString& setName)
{
    run.setError = true;
    run.anyError = true;
    // Keeps the first name; later errors do not replace it, as the report names the set where the
    // trouble began.
    if (run.firstErrorSet.IsEmpty())
        run.firstErrorSet = setName;
}

// Each pass handles one set: it gets a headline from the file or from the one ReadEntries ran
// into, reads the body unless the headline is marked, and lets EndOfSet store, empty or count it.
// A line without a destination or a repeated number ends the whole run, but sets stored before
// that stay stored.
void CParameterSetsFile::Import(const CString& path, std::vector<CString>* names)
{
    using namespace ParameterSetHeaderStrings;
    // Cleared once per run. Within a set, StoreFieldText clears each field before filling it, and
    // a field that fails blocks the set, so texts of the set before are not stored with it.
    std::memset(m_abyRecord, 0, sizeof m_abyRecord);
    if (!m_fileImport.Open(path))
    {
        m_prompt.MessageBox("can't open file: \n\n" + path + "\n\n for import.", CString(), MB_OK);
        return;
    }
    // The log goes into the folder of the import file; a path without a slash gives the bare log
    // name.
    const int slash = path.ReverseFind('/');
    const CString logPath = (slash >= 0 ? path.Left(slash + 1) : CString()) + LOG_NAME;
    if (::access(logPath.GetString(), F_OK) == 0)
    {
        RemoveFileNoThrow(logPath, m_prompt);
        m_sleeper.Sleep(250);
    }
    // The finish step does not exist yet at this point, so the import file, already open, has to
    // be closed by hand.
    if (!m_fileLog.Open(logPath))
    {
        m_fileImport.Close();
        m_prompt.MessageBox("can't open file: \n\n" + logPath +
                                "\n\n for export.\n\nPlease check whether the specified directory exists.",
                            CString(), MB_OK);
        return;
    }
    m_fileLog.Write("Errors in import file\n");

    ImportRun run;
    // Shared by the early exits and the normal end, so each of them closes both files before the
    // report points the user to the log.
    auto finish = [&]
    {
        m_fileImport.Close();
        m_fileLog.Close();
        ShowImportReport(run.imported, run.deleted, run.bypassed, run.corrected, run.firstErrorSet, logPath);
    };
    bool marked = false;
    bool fromEntries = false;
    for (;;)
    {
        CString line;
        int number = -1;
        // Starts as the name of the set before, because ParseHeadline leaves name alone for a
        // repeated number. The log section is then headed by the last good set.
        CString name = run.name;
        bool repeated = false;
        if (fromEntries)
        {
            line = run.nextLine;
            number = run.nextNumber;
            name = run.nextRepeated ? CString() : run.nextName;
            repeated = run.nextRepeated;
        }
        else
        {
            // The end of the file between two sets is the normal way out of the loop.
            if (!m_fileImport.ReadString(run.lastLine))
            {
                run.lastLine.Empty();
                break;
            }
            line = ImportTrimmed(run.lastLine);
            if (line.IsEmpty())
                continue;
            // An indented line in a marked set's body continues its Address or Comment.
            if (marked && (run.lastLine[0] == ' ' || run.lastLine[0] == '\t'))
                continue;
            // Tried even within a marked set's body, since the next headline is what ends that
            // body.
            if (!ParseHeadline(line, &run.seen, &number, &name, &repeated))
            {
                // The body of a marked set is not read.
                if (marked)
                    continue;
                Log("can't define the destination for:\n< " + line + "\t" +
                    CString::Formatted("%d", run.number) + "> \nNo further analysis is possible.");
                finish();
                return;
            }
        }

        m_fileLog.Write("\n\n- - -  " + name + "  - - - \n");
        run.headlineSeen = true;
        if (repeated)
        {
            if (fromEntries)
                Log("the number of set in the headline\n" + line +
                    "\nwas yet detected ealier in the import file.\n\nNo further analysis is possible");
            else
                Log("the number of set in the headline\n< " + line +
                    " >\nwas yet detected ealier in the import file.\n\nNo further analysis is possible.");
            finish();
            return;
        }
        // Must be cleared here, or the same handed-over headline would be handled again; only a
        // body cut off by a headline sets it anew.
        fromEntries = false;
        run.number = number;
        run.empty = HeadlineMarked(line, EMPTY_MARKER);
        run.conserve = HeadlineMarked(line, CONSERVE_MARKER);
        run.setError = false;
        run.name = name;
        // For both markers the body is skipped and the name becomes that of an empty slot, such as
        // "07. -" for number 7.
        marked = run.empty || run.conserve;
        if (marked)
            run.name = name.Left(2) + EMPTY_SLOT_SUFFIX;
        else
        {
            // The dialog finds a set's value by the "NN." in front of its name, so a point or a
            // control character in the name would break that search.
            const CString own = name.Mid(4);
            // Mid(4) leaves out the "NN. " in front, whose own point is legal. The body is still
            // read after an illegal name, so its problems reach the log as well.
            if (std::any_of(own.str().begin(), own.str().end(),
                            [](char c)
                            { return c == '.' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7F; }))
            {
                Log("the illegal name of set in: " + line);
                SetError(run, run.name);
            }
            switch (ReadEntries(run))
            {
            case EntriesEnd::Complete:
                break;
            case EntriesEnd::CutShort:
                Log(CString::Formatted("not all of the %d entries have been found.",
                                       PARAMSET_TEMPLATE_LINES));
                SetError(run, run.name);
                break;
            case EntriesEnd::Headline:
                Log(CString::Formatted("not all of the %d entries have been found.",
                                       PARAMSET_TEMPLATE_LINES));
                SetError(run, run.name);
                // ReadEntries has already consumed the headline line, so the next pass must take
                // it from the run and not from the file.
                fromEntries = true;
                break;
            }
        }
        // Called for failed sets too; EndOfSet itself refuses to write after an error.
        EndOfSet(run, names);
    }

    // Without a headline the loop gets here only if the file held nothing but blank lines, because
    // any other first line ended the run above.
    if (!run.headlineSeen)
        m_prompt.MessageBox("can't interpret content of import file." + run.lastLine, CString(), MB_OK);
    finish();
}

// Reads the body in template order. Last is the entry the reader stands on, and a line must
// continue it, follow it or be logged. Errors do not stop the reading, so one pass finds the
// further problems of the set too.
CParameterSetsFile::EntriesEnd CParameterSetsFile::ReadEntries(ImportRun& run)
{
    // One before the first entry, so that number 0 is the next in sequence.
    int last = -1;
    // Once set it stays set for the rest of this set, and ParseEntryNumber then tolerates small
    // deviations in the numbering.
    bool sequenceBroken = false;
    // The Address or Comment read last, completed by its continuation lines.
    CString pending;
    // True only once a continuation line was added. The first line of a text is stored at once, so
    // a text without continuations needs no second store.
    bool pendingFlag = false;
    int pendingEntry = -1;
    CString pendingLine;

    // Stores the whole joined text over the first line stored before. It has to run before the
    // reader leaves the Address or Comment, and a text that became too long is logged with the
    // line that began it.
    auto storePending = [&]
    {
        if (!pendingFlag)
            return;
        int offset = 0, width = 0;
        ParameterSetFieldOf(pendingEntry, &offset, &width);
        if (!StoreFieldText(pendingEntry, pending, offset))
        {
            Log("the illegal value in: " + pendingLine);
            SetError(run, run.name);
        }
        pending.Empty();
        pendingFlag = false;
    };

    // Nothing is stored after the loop: entries 58 and 59 are the ones with continuations, and the
    // next entry accepted after them has already stored their text.
    while (last < LAST_ENTRY)
    {
        CString raw;
        if (!m_fileImport.ReadString(raw))
            return EntriesEnd::CutShort;
        run.lastLine = raw;
        const CString line = ImportTrimmed(raw);
        // An empty line also stands before each continuation of an Address or Comment.
        if (line.IsEmpty())
            continue;
        // Judged by the entry the reader stands on, not by the line just read.
        const bool multiLine = IsMultiLineEntry(last);
        // An indented line continues an Address or Comment, whatever it begins with, unless it
        // is the next entry itself; the export's own indent continues it always, so that a text
        // that reads as an entry line comes back as text.
        const bool exportIndent = raw.Left(6) == " \t\t\t  ";
        // After entry 58, a line indented by two blanks that reads "59." with that entry's key is
        // entry 59. The same line behind the export's full indent is text.
        if (multiLine &&
            (exportIndent || ((raw[0] == ' ' || raw[0] == '\t') && !IsNextEntryLine(line, last))))
        {
            // The trimmed line is joined with one LF, so the indent and the empty lines of the
            // file do not become part of the stored text.
            pending += "\n" + CrAsLineBreaks(line);
            pendingFlag = true;
            continue;
        }

        int entry = -1;
        CString text;
        const bool numbered = ParseEntryNumber(line, last, &entry, &text, &sequenceBroken, run.name);
        // A number without text. Last stays where it is, so the same entry is still expected from
        // the next line.
        if (!numbered && text.IsEmpty())
        {
            Log("can't define the destination for: " + line);
            SetError(run, run.name);
            continue;
        }
        if (!numbered)
        {
            int number = -1;
            CString name;
            bool repeated = false;
            // Only a line without an entry number gets here, so a headline is looked for before
            // the line is taken as more text of an Address or Comment.
            if (ParseHeadline(line, &run.seen, &number, &name, &repeated))
            {
                // Stored before the set is left, so a text that is too long is still logged under
                // its own set.
                storePending();
                run.nextLine = line;
                run.nextNumber = number;
                run.nextName = name;
                run.nextRepeated = repeated;
                return EntriesEnd::Headline;
            }
            // A line without number or indent also continues an Address or Comment, as a user may
            // have typed it at the left margin.
            if (multiLine)
            {
                pending += "\n" + CrAsLineBreaks(text);
                pendingFlag = true;
                continue;
            }
            SetError(run, run.name);
            Log("can't define the destination for: " + line);
            continue;
        }
        // ParseEntryNumber returns -(number + 1) for a broken sequence; the extra 1 keeps number 0
        // negative.
        if (entry < 0)
        {
            // The line's own number: the lines after it are read in their sequence again.
            run.anyError = true;
            // SetError is not called, so setError is left alone and a wrong key on the lines that
            // follow can still be logged.
            if (run.firstErrorSet.IsEmpty())
                run.firstErrorSet = run.name;
            // Undoes the coding: number 12 arrives as -13 and gives 12, so 13 is expected next. A
            // number such as 99 is held at the last entry, which ends the reading.
            last = std::min(-entry - 1, LAST_ENTRY);
            continue;
        }

        // The new entry ends the text before it, and last must still name that text's successor
        // only after it is stored.
        storePending();
        last = entry;
        if (!KeyMatchesTemplate(last, text))
        {
            // After a first error in the set, a key that fits the line before or after is taken as
            // a mere shift and not logged again. The set still counts as failed.
            if (!run.setError || (!KeyMatchesTemplate(last - 1, text) && !KeyMatchesTemplate(last + 1, text)))
                Log("can't interpret the content (false variable or its No.) in: " + line);
            SetError(run, run.name);
            continue;
        }
        CString key, value;
        bool ok = false;
        // Group lines and the closing ";" have no "=" and hold no value; matching the template was
        // their whole check.
        if (!SplitKeyValue(text, &key, &value, &ok))
            continue;
        CString corrected;
        const bool valid = CheckEntryValue(key, value, &corrected);
        // From here on the corrected text replaces the typed one, so it is what the length check
        // and the record see.
        if (valid && !corrected.IsEmpty())
            value = corrected;
        if (IsMultiLineEntry(last))
            value = CrAsLineBreaks(value);
        int offset = 0, width = 0;
        ParameterSetFieldOf(last, &offset, &width);
        // The order matters: an invalid value does not reach the record, and a valid one can still
        // fail because it is too long for its field.
        if (!valid || !StoreFieldText(last, value, offset))
        {
            Log("the illegal value in: " + line);
            SetError(run, run.name);
            continue;
        }
        // Counted only after the value was stored.
        if (!corrected.IsEmpty())
            ++run.corrected;
        // Kept as the beginning of a possible longer text; continuation lines are added to it and
        // storePending writes the sum.
        pending = value;
        pendingFlag = false;
        pendingEntry = last;
        pendingLine = line;
    }
    return EntriesEnd::Complete;
}

// Decides what becomes of a set that was read: a conserved one is counted, an empty one deleted,
// any other stored, with the dialog's names kept in step.
void CParameterSetsFile::EndOfSet(ImportRun& run, std::vector<CString>* names)
{
    using namespace ParameterSetHeaderStrings;
    // Comes before the error check, because leaving a slot as it is changes nothing and may be
    // counted even after an error.
    if (run.conserve)
    {
        ++run.bypassed;
        return;
    }
    // One error anywhere earlier in the file stops writing and emptying for all later sets, though
    // they are still checked.
    if (run.anyError)
        return;
    // Compares the "NN." in front, so the slot is found although the set stored there has another
    // name.
    const auto slot = std::find_if(names->begin(), names->end(),
                                   [&](const CString& name) { return name.Left(3) == run.name.Left(3); });
    if (run.empty)
    {
        // An emptied slot holds no value, as the dialog's own delete leaves it.
        if (slot != names->end())
        {
            // Must run before the list entry is overwritten, since the entry holds the name under
            // which the old value is stored.
            DeleteRegistryValue(*slot);
            *slot = run.name;
        }
        // Counts the headline as handled, also when the list had no such slot or there was no
        // value to delete.
        ++run.deleted;
        return;
    }
    // The new set is stored before the old one goes, so a failed write loses nothing.
    if (!m_store.WriteBinary(SECTION, run.name, m_abyRecord, sizeof m_abyRecord))
    {
        // SetError also sets anyError, so after a failed write no later set is written either.
        Log("the set could not be stored: " + run.name);
        SetError(run, run.name);
        return;
    }
    if (slot != names->end())
    {
        // A name that differs only in case is treated as the value just written, so it is not
        // deleted. Any other old name would leave a second set for the same slot.
        if (slot->CompareNoCase(run.name) != 0)
            DeleteRegistryValue(*slot);
        *slot = run.name;
    }
    ++run.imported;
}

bool CParameterSetsFile::IsNextEntryLine(const CString& line, int lastEntry) const
{
    // One or two digits followed at once by a point, as in "7." or "07."; 0 means that the line
    // has no entry number.
    const int digits =
        line.GetLength() >= 2 && IsAsciiDigit(line[0]) && line[1] == '.'                            ? 1
        : line.GetLength() >= 3 && IsAsciiDigit(line[0]) && IsAsciiDigit(line[1]) && line[2] == '.' ? 2
                                                                                                    : 0;
    // Number and key must both fit, so an address line that happens to begin with "59." does not
    // end the Address.
    return digits > 0 && std::atoi(line.Left(digits).GetString()) == lastEntry + 1 &&
           KeyMatchesTemplate(lastEntry + 1, ImportTrimmed(line.Mid(digits + 1)));
}

bool CParameterSetsFile::ParseHeadline(const CString& line, std::vector<int>* seen, int* number,
                                       CString* name, bool* repeated)
{
    *repeated = false;
    *number = -1;
    // A line that begins with a digit can be an entry line but not a headline; it is refused
    // without a message.
    if (line.IsEmpty() || IsAsciiDigit(line[0]))
        return false;
    CString text = line;
    text.TrimLeft(" -");
    text.TrimRight(' ');
    // The dash run that closes a headline, but not a dash that ends the set's name.
    int dashes = text.GetLength();
    // Finds where the closing dash run begins. The run is cut only if a blank stands before it:
    // "No. 3 Motor ----" loses its dashes, "No. 3 Motor-" keeps its own.
    while (dashes > 0 && text[dashes - 1] == '-')
        --dashes;
    if (dashes < text.GetLength() && dashes > 0 && text[dashes - 1] == ' ')
        text.Truncate(dashes);
    text.TrimRight(' ');
    CString head = text.Left(3);
    // Accepts "No.", "NO." and "no." alike.
    head.MakeLower();
    if (head != "no.")
        return false;
    CString rest = text.Mid(3);
    rest.TrimLeft(' ');
    int digits = 0;
    while (digits < rest.GetLength() && IsAsciiDigit(rest[digits]))
        ++digits;
    // Anything but one or two digits becomes 0 and fails below, so "No.123" is refused and not
    // read as 12.
    const int value = digits >= 1 && digits <= 2 ? std::atoi(rest.Left(digits).GetString()) : 0;
    // Slot numbers run from 1; a number 0 names no slot.
    if (value < 1)
    {
        m_prompt.MessageBox("can't define number of set in " + line + " or it is greater as allowed",
                            CString(), MB_OK);
        return false;
    }
    if (value > IMPORT_SLOT_COUNT)
    {
        m_prompt.MessageBox("Error: The number of set in " + line + " is greater as allowed", CString(),
                            MB_OK);
        return false;
    }
    // Returns true, since the line is a headline, but number stays -1 and the caller must look at
    // repeated first.
    if (std::find(seen->begin(), seen->end(), value) != seen->end())
    {
        *repeated = true;
        return true;
    }
    CString own = rest.Mid(digits);
    own.Trim(' ');
    // At most 20 characters, counted as characters of the UTF-8 text.
    int cut = 0;
    // UTF-8 continuation bytes are not counted, and the loop stops at the first byte of the 21st
    // character. The cut therefore does not split a character: 25 plain letters give a cut of 20.
    for (int count = 0; cut < own.GetLength(); ++cut)
        if ((own.bytes()[cut] & 0xC0) != 0x80 && count++ == SET_NAME_CHARACTERS)
            break;
    *number = value;
    *name = CString::Formatted("%02d. ", value) + own.Left(cut);
    // Joined only when the headline is fully accepted, so a refused line does not use up its
    // number.
    seen->push_back(value);
    return true;
}

// The results tell three cases apart by the return value and the text: false with text is an
// unnumbered line, false with empty text a bare number, and true an entry whose sign shows whether
// the sequence held.
bool CParameterSetsFile::ParseEntryNumber(const CString& line, int lastEntry, int* entry, CString* text,
                                          bool* sequenceBroken, const CString& /*setName*/)
{
    *entry = -1;
    text->Empty();
    const int length = line.GetLength();
    int digits = 0;
    if (length >= 2 && IsAsciiDigit(line[0]) && line[1] == '.')
        digits = 1;
    else if (length >= 3 && IsAsciiDigit(line[0]) && IsAsciiDigit(line[1]) && line[2] == '.')
        digits = 2;
    // The caller decides whether such a line is a headline, a continuation or an error, so nothing
    // is logged here.
    if (digits == 0)
    {
        *text = ImportTrimmed(line);
        *entry = lastEntry;
        return false;
    }
    const CString rest = ImportTrimmed(line.Mid(digits + 1));
    if (rest.IsEmpty())
    {
        Log("can't define the destination for: " + line);
        return false;
    }
    const int number = std::atoi(line.Left(digits).GetString());
    // After a break the numbers from one below to two above the last entry are accepted and
    // counted as the next one: with 12 last, 11 to 14 all become 13. KeyMatchesTemplate then
    // decides whether the line really belongs there.
    if (number == lastEntry + 1 || (*sequenceBroken && number >= lastEntry - 1 && number <= lastEntry + 2))
    {
        *entry = lastEntry + 1;
        *text = rest;
        return true;
    }
    // Logged here, so ReadEntries marks the run as failed without a message of its own.
    Log("can't define the destination (violation of numerical sequence) for: " + line);
    *sequenceBroken = true;
    *entry = -(number + 1);
    return true;
}

bool CParameterSetsFile::KeyMatchesTemplate(int entry, const CString& text) const
{
    // ReadEntries also asks for the neighbours of an entry, so -1 and one past the end do occur
    // and must simply not match.
    if (entry < 0 || entry >= PARAMSET_TEMPLATE_LINES)
        return false;
    // Skips the six characters of the number mark, which BodyLine turns into the "NN. " of the
    // file.
    CString expected = CString(m_apszTemplate[entry]).Mid(6);
    expected.TrimLeft(" \t");
    // BodyLine writes a template line "struct sName {" as "Name:", so both sides are reduced to
    // the bare name before they are compared.
    if (expected.Left(8) == "struct s")
    {
        expected = expected.Mid(8);
        expected.Replace(std::string_view(" {"), std::string_view(""));
        CString group = text;
        group.Remove(':');
        return group.Trim(WHITESPACE) == expected;
    }
    // The export writes the closing brace of a group as a single ";".
    if (expected.Left(1) == "}")
        return text == ";";
    const int eq = text.Find('=');
    if (eq < 0)
        return false;
    expected = expected.Mid(5); // "char "
    // The template gives the field's width in brackets behind its key; the key ends where the
    // bracket begins. The comparison is exact, including the letter case.
    expected = expected.Left(expected.Find('['));
    expected.Trim(" \t");
    return ImportTrimmed(text.Left(eq)) == expected;
}

bool CParameterSetsFile::SplitKeyValue(const CString& text, CString* key, CString* value, bool* ok)
{
    *ok = true;
    // The first "=" separates key and value, so "Comment = a=b" keeps "a=b" as its value.
    const int eq = text.Find('=');
    if (eq < 0)
        return false;
    *key = ImportTrimmed(text.Left(eq));
    *value = ImportTrimmed(text.Mid(eq + 1));
    int help = -1;
    if (text.Find("Start_Time") >= 0)
        help = value->Find(ParameterSetHeaderStrings::HELP_START_TIME);
    else if (text.Find("Decimal_places") >= 0 || text.Find("Units") >= 0 || text.Find("Averages") >= 0 ||
             text.Find("Signs") >= 0)
        help = value->Find("(help");
    // Cuts the help text the export puts behind the value, then the blanks and tabs that lined it
    // up.
    if (help >= 0)
    {
        value->Truncate(help);
        value->TrimRight(" \t");
    }
    return true;
}

// Expects the lines in template order, since KindOfThis sets the variant and the source and
// storage lines set what later keys are judged by. A key without a rule is accepted, and so is a
// value whose setting is switched off.
bool CParameterSetsFile::CheckEntryValue(const CString& key, const CString& rawValue, CString* corrected)
{
    corrected->Empty();
    const CString value = ImportTrimmed(rawValue);
    const auto startsWith = [&key](const char* head) { return key.str().starts_with(head); };

    if (key == "KindOfThis")
    {
        CString word = value;
        // Blanks are removed first, so "angle (endless)" passes as well as "angle(endless)".
        word.Remove(' ');
        word.Remove('\t');
        const bool valid = word == PARAMSET_WORD_SPEED || word == PARAMSET_WORD_ANGLE ||
                           word == CString(PARAMSET_WORD_ANGLE) + "(endless)";
        // Remembered even if the word is invalid, so the lines that follow are judged by this set
        // and not by the one before.
        s_check.variant = word.Left(5);
        s_check.variant.MakeLower();
        // Starts the count of KindOfStore lines anew for each set, on which the default prefixes
        // depend.
        s_check.storageKinds = 0;
        return valid;
    }
    if (key == "MeasureRate")
    {
        // The rate is stored as its English text, so it must equal one of the 18 texts exactly.
        for (int rate = 1; rate <= 18; ++rate)
            if (value == LoadStringEnglish(RateIndexToTextId(rate)))
                return true;
        return false;
    }
    if (key == "Decimal_places" || key == "Units" || key == "Averages" || key == "Signs")
    {
        if (!CheckDisplayValue(key, value))
            return false;
        // The unit texts hold '·', which a user may have typed as '*'.
        if (value.Find('*') >= 0)
        {
            *corrected = value;
            corrected->Replace(std::string_view("*"), std::string_view("\xC2\xB7"));
        }
        return true;
    }
    if (key == "Start_Source")
        return CheckSource(value, START_SOURCES, &s_check.startSource);
    if (key == "Start_Direction")
        return !IsLevelGate(s_check.startSource) || value == LoadStringEnglish(5162) ||
               value == LoadStringEnglish(5163);
    if (key == "Start_Value")
        return !IsLevelGate(s_check.startSource) || IsNumberText(value);
    if (key == "Start_Time")
    {
        // With the start trigger off the time has no effect, and any text is accepted.
        if (s_check.startSource == static_cast<int>(START_OFF))
            return true;
        // For a system time the first 19 characters are checked; what follows them does not matter
        // here.
        if (s_check.startSource == static_cast<int>(START_SYSTEM_TIME))
            return IsValidStartTimeText(value.Left(19));
        CString delay = value;
        // For every other source the value is a delay. A typed or changed help text is cut at "(",
        // else at "help", else at "[", so "10 s (note)" leaves "10 s".
        int cut = delay.Find('(');
        if (cut < 0)
            cut = delay.Find("help");
        if (cut < 0)
            cut = delay.Find('[');
        // A cut position below 2 would leave too little for a delay, so the text then goes to the
        // check whole.
        if (cut >= 2)
            delay.Truncate(cut);
        delay.Trim(WHITESPACE);
        if (!NormalizeStartDelay(&delay))
            return false;
        *corrected = delay;
        return true;
    }
    if (key == "Stop_Source")
        return CheckSource(value, STOP_SOURCES, &s_check.stopSource);
    if (key == "Stop_Direction")
        return !IsLevelGate(s_check.stopSource) || value == LoadStringEnglish(5162) ||
               value == LoadStringEnglish(5163);
    if (key == "Stop_Value")
        return !IsLevelGate(s_check.stopSource) || IsNumberText(value);
    if (key == "Stop_TimeOrCount")
    {
        // Only a duration or a count needs a number here; it must be above 0.
        if (s_check.stopSource != static_cast<int>(STOP_DURATION) &&
            s_check.stopSource != static_cast<int>(STOP_COUNT))
            return true;
        // Reads the leading number, so a unit behind it does no harm: "10 s" counts as 10. A text
        // without a number gives 0 and fails.
        return strtod_l(value.GetString(), nullptr, CCLocaleScope::Handle()) > 0;
    }
    if (startsWith("Measurand_"))
    {
        if (value.IsEmpty() || !IsAngleOrSpeed())
            return true;
        // Refuses speed in an angle set and angle in a speed set, in any letter case, before the
        // exact comparison with the list.
        if (EqualsStringTextNoCase(value, LackingMeasurand()))
            return false;
        return SourceId(value, START_SOURCES) >= 0;
    }
    if (startsWith("Cond_"))
        return IsNumberText(value);
    if (key == "AutorepeatTrigger" || key == "Start_SetAngleToZero" || key == "Stop_SetAngleToZero")
        return IsYesNoText(value);
    if (key == "KindOfStore")
    {
        // The first KindOfStore of a set gives 1, the next 2, and the cap of 3 keeps the index
        // within the three prefixes.
        s_check.storageKinds = std::min(s_check.storageKinds + 1, 3);
        // Also notes in storingOn whether this kind stores, which the Prefix line after it needs.
        return CheckStorageKindText(value, DEFAULT_PREFIXES[s_check.storageKinds - 1], &s_check.storingOn);
    }
    if (key == "Prefix")
    {
        // An empty prefix is replaced by the default of the storage kind read last: TAB after the
        // first KindOfStore, ERG after the second. The max keeps the index at 0 if none came
        // before.
        if (value.IsEmpty())
        {
            *corrected = DEFAULT_PREFIXES[std::max(s_check.storageKinds, 1) - 1];
            return true;
        }
        // The prefix of a kind that does not store is not checked.
        return !s_check.storingOn || IsValidPrefixText(value);
    }
    if (startsWith("Show"))
        return IsYesNoText(value);
    if (startsWith("Dir_"))
        return IsValidPathText(value);
    // Both may be left empty; a text must be a valid path.
    if (key == "OnStart" || key == "OnStop")
        return value.IsEmpty() || IsValidPathText(value);
    return true;
}

bool CParameterSetsFile::StoreFieldText(int entry, const CString& text, int offset)
{
    // The long fields begin at entry 54; the width must agree with the template's field sizes, or
    // neighbouring fields would be overwritten.
    const int width = entry >= 54 ? 256 : 32;
    // Counted as the record holds it: one byte a character of the file's code page.
    const std::string bytes = ParameterSetFieldBytes(text);
    // A text as long as the field fails too, because its NUL needs a byte: 31 bytes fit into 32,
    // 32 do not.
    if (offset < 0 || offset + width > PARAMSET_RECORD_SIZE || static_cast<int>(bytes.size()) >= width)
        return false;
    // Clearing the whole field supplies the NUL and removes the rest of a longer text from the set
    // before.
    std::memset(m_abyRecord + offset, 0, width);
    std::memcpy(m_abyRecord + offset, bytes.data(), bytes.size());
    return true;
}

bool CParameterSetsFile::DeleteRegistryValue(const CString& name)
{
    if (m_store.DeleteValue(ParameterSetHeaderStrings::SECTION, name))
        return true;
    // An empty slot's name, such as "07. -", has five characters and normally no stored value, so
    // a failed deletion is expected there and not told.
    if (!(name.GetLength() == 5 && name.Mid(2) == ParameterSetHeaderStrings::EMPTY_SLOT_SUFFIX))
        m_prompt.MessageBox("Error E2 by deletion of value ( " + name + " ) in registry.", CString(), MB_OK);
    return false;
}

void CParameterSetsFile::ShowImportReport(int imported, int deleted, int bypassed, int corrected,
                                          const CString& firstErrorSet, const CString& logPath)
{
    using namespace ParameterSetHeaderStrings;
    // Each slot counts in one of the three sums, so 50 means that the whole file was handled; 49
    // imported and 1 bypassed gives no report.
    if (imported + deleted + bypassed == IMPORT_SLOT_COUNT)
        return;
    const int slash = logPath.ReverseFind('/');
    const CString folder = slash >= 0 ? logPath.Left(slash) : CString();
    // Without an error there is no first one to name.
    const CString errorLine =
        firstErrorSet.IsEmpty()
            ? CString()
            : CString::Formatted("First error found in set:   \"%s\"\n\n", firstErrorSet.GetString());
    const CString text = CString::Formatted("Import report.\n\nSuccessfully  imported:  %2d\n"
                                            "Deleted:                            %2d\n"
                                            "Advisedly bypassed:       %2d\n"
                                            "Corrected values:       %2d\n\n"
                                            "%s"
                                            "See detailed error log \"%s\" in\n\"%s\"",
                                            imported, deleted, bypassed, corrected, errorLine.GetString(),
                                            LOG_NAME, folder.GetString());
    m_prompt.MessageBox(text, RawText(57344), MB_OK);
}

#pragma once
// The settings store, in place of the user's registry profile: one text file per application
// below $XDG_CONFIG_HOME (default ~/.config), "<company>/<application>.conf". Sections nest with
// a backslash ("AllViewState\Configs\WindowPos"); section and value names compare without case.
// Values are integers, strings or byte blocks; a byte block reads back with exactly the length
// that was written.
//
// Every change is written through at once and atomically (a new file renamed over the old one),
// unless a CSettingsBatch is open. Several instances (another window of the program, a borrower
// of the port) may share the file, and each value stands on its own as in a registry: a write
// locks the file ("<name>.lock" beside it), reads what is stored now, applies only this store's
// own changes since its last write, writes and unlocks. Reads keep this store's view until it
// writes; then the view is the file as written. A damaged or unreadable file never stops the program:
// every line that can still be read keeps its value, the others read as missing, a copy of the file
// is kept beside it as "<name>.damaged" when it is opened (where no copy can be written, the file
// itself is moved there before anything overwrites it), and the store's owner learns once what was
// lost and whether the copy was kept (TakeDamage) and tells the user in the user's language.

#include "CString.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class IPromptService;

// What a damaged settings file lost.
struct CSettingsDamage
{
    struct Lost
    {
        CString section; // empty when the line stood under no readable section
        CString name;    // empty when the line's name cannot be read either
    };
    CString path;            // the settings file
    CString keptAs;          // where a copy of the damaged file was written; empty when none could be
    int keepError = 0;       // why no copy could be written
    bool unreadable = false; // the file could not be read at all
    bool endMissing = false; // the file ends before its end marker: what came after is unknown
    std::vector<Lost> lost;  // the lines that could not be read
    // Entries kept although their section, name or text held bytes that are no UTF-8: each such
    // byte reads as U+FFFD, under which name the entry is found from now on.
    std::vector<Lost> mended;
};

class CSettingsStore
{
public:
    // Opens "<config>/<company>/<application>.conf".
    CSettingsStore(const CString& company, const CString& application, IPromptService* prompt);
    // Opens the given file; for tests and tools.
    explicit CSettingsStore(const CString& filePath, IPromptService* prompt = nullptr);
    ~CSettingsStore();
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    static CString ConfigHome();
    const CString& FilePath() const { return m_path; }
    bool WasDamaged() const { return m_damaged; }
    // What the file lost when it was opened; true once, for the one who tells the user.
    bool TakeDamage(CSettingsDamage& out);

    int GetInt(const CString& section, const CString& name, int defaultValue) const;
    bool WriteInt(const CString& section, const CString& name, int value);
    CString GetString(const CString& section, const CString& name,
                      const CString& defaultValue = CString()) const;
    bool WriteString(const CString& section, const CString& name, const CString& value);
    // False when the value is missing or not a byte block.
    bool GetBinary(const CString& section, const CString& name, std::vector<uint8_t>& out) const;
    bool WriteBinary(const CString& section, const CString& name, const void* data, size_t size);

    bool HasValue(const CString& section, const CString& name) const;
    std::vector<CString> EnumValues(const CString& section) const;
    // The direct subsections' own names (not their full paths).
    std::vector<CString> EnumSubkeys(const CString& section) const;
    bool DeleteValue(const CString& section, const CString& name);
    // Deletes the section, its values and every section below it.
    bool DeleteTree(const CString& section);

    // Writes the file now; false (and reported once) when it cannot be written.
    bool Flush();
    // The language the report of a failed write is given in (0 German, 1000 English, 2000 French).
    void SetLanguageOffset(int offset) { m_languageOffset = offset; }

private:
    friend class CSettingsBatch;
    enum class Type : uint8_t
    {
        Int,
        String,
        Binary
    };
    struct Value
    {
        CString name;
        Type type;
        int iValue = 0;
        CString data; // string text or the bytes of a block
    };
    struct Section
    {
        CString name;
        std::vector<Value> values;
    };

    // One change of this store, kept until it is written.
    struct Change
    {
        enum class Kind : uint8_t
        {
            Set,
            DeleteValue,
            DeleteTree
        } kind;
        CString section;
        Value value; // the value set, or the name of the value deleted
    };
    using Sections = std::vector<Section>;

    void Load();
    // False when the text is not a whole settings file; the values of every readable line are
    // in out all the same, and damage, where given, says what was not read.
    static bool Parse(const std::string& text, Sections& out, CSettingsDamage* damage = nullptr);
    static bool ParseValue(std::string_view line, Value& v);
    // Puts U+FFFD for each byte of the name, and of a text's value, that is no UTF-8; true when
    // there was one.
    static bool MendText(Value& v);
    static std::string Serialize(const Sections& sections);
    // Reads the file as stored now: false when it exists and cannot be read or parsed. Only
    // with damage given does out keep what could be read of a damaged file.
    bool ReadStored(Sections& out, CSettingsDamage* damage = nullptr) const;
    static void Apply(const Change& change, Sections& sections);
    bool Changed(Change change);
    bool Set(const CString& section, Value value);
    void Report(const CString& text);
    const Value* Find(const CString& section, const CString& name) const;
    static Section* FindSection(Sections& sections, const CString& section);
    Section* FindSection(const CString& section) { return FindSection(m_sections, section); }
    const Section* FindSection(const CString& section) const
    {
        return FindSection(const_cast<Sections&>(m_sections), section);
    }

    CString m_path;
    IPromptService* m_pPrompt;
    mutable std::recursive_mutex m_mutex;
    Sections m_sections;
    std::vector<Change> m_changes;
    bool m_damaged = false;
    bool m_damagedKept = false;
    bool m_damageUntold = false;
    CSettingsDamage m_damage;
    bool m_writeFailReported = false;
    std::atomic<int> m_languageOffset{1000};
    bool m_dirty = false;
    int m_batchDepth = 0;
};

// Defers writing the file until the outermost batch ends, for code that saves many values.
class CSettingsBatch
{
public:
    explicit CSettingsBatch(CSettingsStore& store);
    ~CSettingsBatch();
    CSettingsBatch(const CSettingsBatch&) = delete;
    CSettingsBatch& operator=(const CSettingsBatch&) = delete;

private:
    CSettingsStore& m_store;
};

#include "CSettingsStore.h"

#include "CPrompt.h"
#include "CStringTable.h"
#include "CodePage1252.h"
#include "SystemErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr const char* kHeader = "; TORMEDA settings, version 1";
constexpr const char* kEndMarker = "[[end]]";

bool SameName(const CString& a, const CString& b)
{
    return a.CompareNoCase(b) == 0;
}

// Names alike for SameName have one key: each byte lowered as CompareNoCase lowers it.
std::string NameKey(const CString& name)
{
    std::string key = name.str();
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::string Escape(std::string_view text)
{
    // The file holds UTF-8 only: a name or text given with other bytes (a system's user name, a
    // device's label) is written as the reader would mend it, so it never reads as damage.
    std::string mended(text);
    MendUtf8(mended);
    std::string_view s = mended;
    std::string out;
    // A line starting with ';' would read as a comment.
    if (!s.empty() && s.front() == ';')
    {
        out += "\\;";
        s.remove_prefix(1);
    }
    for (char c : s)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '=':
            out += "\\=";
            break;
        case '[':
            out += "\\[";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool Unescape(std::string_view s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] != '\\')
        {
            out += s[i];
            continue;
        }
        if (++i >= s.size())
            return false;
        switch (s[i])
        {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case '=':
            out += '=';
            break;
        case '[':
            out += '[';
            break;
        case ';':
            out += ';';
            break;
        case '0':
            out += '\0';
            break;
        default:
            return false;
        }
    }
    return true;
}

// The position of the first '=' that is not escaped, or npos.
size_t FindSeparator(std::string_view line)
{
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string_view::npos;
}

// Where a damaged file is kept: "<name>.damaged", or numbered when that is taken.
std::string FreeDamagedName(const std::string& path)
{
    std::string kept = path + ".damaged";
    for (int i = 1; access(kept.c_str(), F_OK) == 0; ++i)
        kept = path + ".damaged." + std::to_string(i);
    return kept;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Copies the file to a new file of the given name: 0, or why it could not be done (then no
// part of a copy is left).
int CopyToNewFile(const std::string& from, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno ? errno : EIO;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
    {
        const int error = errno ? errno : EIO;
        close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAll(out, std::string(buffer, static_cast<size_t>(n)))))
            error = errno ? errno : EIO;
        if (n <= 0 || error)
            break;
    }
    if (!error && fsync(out) != 0)
        error = errno ? errno : EIO;
    if (close(out) != 0 && !error)
        error = errno ? errno : EIO;
    close(in);
    if (error)
        unlink(to.c_str());
    return error;
}

// Holds the lock file beside the settings file while this store reads and writes it.
class CFileLock
{
public:
    explicit CFileLock(const std::string& path)
    {
        m_fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (m_fd >= 0 && flock(m_fd, LOCK_EX) != 0)
            if (errno != EINTR)
            {
                close(m_fd);
                m_fd = -1;
            }
    }
    ~CFileLock()
    {
        if (m_fd >= 0)
            close(m_fd); // releases the lock
    }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

bool MakeDirs(const std::string& dir)
{
    if (dir.empty())
        return true;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0)
    {
        if (!S_ISDIR(st.st_mode))
            errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    auto slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash)))
        return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}
} // namespace

CString CSettingsStore::ConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return CString(xdg);
    const char* home = std::getenv("HOME");
    return CString(home && *home ? home : "/tmp") + "/.config";
}

CSettingsStore::CSettingsStore(const CString& company, const CString& application, IPromptService* prompt)
    : CSettingsStore(ConfigHome() + "/" + company + "/" + application + ".conf", prompt)
{
}

CSettingsStore::CSettingsStore(const CString& filePath, IPromptService* prompt)
    : m_path(filePath), m_pPrompt(prompt)
{
    Load();
}

CSettingsStore::~CSettingsStore()
{
    if (m_dirty)
        Flush();
}

void CSettingsStore::Report(const CString& text)
{
    if (m_pPrompt)
        m_pPrompt->MessageBox(text, "TORMEDA", MB_OK | MB_ICONWARNING);
}

bool CSettingsStore::ReadStored(Sections& out, CSettingsDamage* damage) const
{
    out.clear();
    struct stat st;
    if (stat(m_path.GetString(), &st) != 0 && errno == ENOENT)
        return true; // nothing stored yet
    std::ifstream in(m_path.GetString(), std::ios::binary);
    std::ostringstream ss;
    if (in)
        ss << in.rdbuf();
    if (!in || in.bad())
    {
        if (damage)
            damage->unreadable = true;
        return false;
    }
    if (!Parse(ss.str(), out, damage))
    {
        if (!damage)
            out.clear();
        return false;
    }
    return true;
}

void CSettingsStore::Load()
{
    CSettingsDamage damage;
    m_damaged = !ReadStored(m_sections, &damage);
    if (m_damaged)
    {
        damage.path = m_path;
        // Kept now, before the user is told where: a write may come any time after. Where no
        // copy can be written (a full disk, a file the user may not read) a second name for the
        // same file costs no room and no read; the file itself stays where it is.
        const std::string kept = FreeDamagedName(m_path.str());
        damage.keepError = CopyToNewFile(m_path.str(), kept);
        if (damage.keepError != 0 && link(m_path.GetString(), kept.c_str()) == 0)
            damage.keepError = 0;
        if (damage.keepError == 0)
        {
            damage.keptAs = CString(kept.c_str());
            m_damagedKept = true;
        }
        m_damage = std::move(damage);
        m_damageUntold = true;
    }
}

bool CSettingsStore::TakeDamage(CSettingsDamage& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_damageUntold)
        return false;
    m_damageUntold = false;
    out = m_damage;
    return true;
}

bool CSettingsStore::Parse(const std::string& text, Sections& sections, CSettingsDamage* damage)
{
    bool whole = true;
    // Values of a line that cannot be read are lost: named where the name can still be read.
    CString sectionName;
    bool sectionMended = false;
    Section* current = nullptr;
    // The names each section holds (sections comes empty), so that a file of many values reads in
    // linear time.
    std::unordered_map<std::string, std::unordered_set<std::string>> namesOf;
    std::unordered_set<std::string>* names = nullptr;
    auto lose = [&](std::string_view line)
    {
        whole = false;
        if (!damage)
            return;
        std::string name;
        const size_t eq = FindSeparator(line);
        if (eq == std::string::npos || !Unescape(line.substr(0, eq), name))
            name.clear();
        MendUtf8(name);
        damage->lost.push_back({current ? sectionName : CString(), CString(name)});
    };
    bool ended = false;
    size_t from = 0;
    while (from < text.size())
    {
        const size_t newline = text.find('\n', from);
        std::string_view line(text.data() + from,
                              (newline == std::string::npos ? text.size() : newline) - from);
        from = newline == std::string::npos ? text.size() : newline + 1;
        if (ended)
            whole = false; // nothing may follow the end marker; what does is still read
        if (line.empty() || line[0] == ';')
            continue;
        if (line == kEndMarker)
        {
            ended = true;
            continue;
        }
        // A last line without its line end was cut: whatever it seems to hold may be cut short.
        if (newline == std::string::npos)
        {
            lose(line);
            continue;
        }
        if (line.front() == '[')
        {
            // "[]" is the section without a name.
            std::string name;
            if (line.back() != ']' || line.size() < 2 || !Unescape(line.substr(1, line.size() - 2), name))
            {
                // The values up to the next readable section have no known home.
                whole = false;
                current = nullptr;
                continue;
            }
            // A name that is no text is kept readable; its values are told as mended.
            sectionMended = MendUtf8(name);
            if (sectionMended)
                whole = false;
            // A section named again (a file edited by hand) goes on where its first part is, so
            // that every value of it is seen, as it is written back.
            sectionName = CString(name);
            current = FindSection(sections, sectionName);
            if (!current)
            {
                sections.push_back(Section{sectionName, {}});
                current = &sections.back();
            }
            names = &namesOf[NameKey(current->name)];
            continue;
        }
        Value v{CString(), Type::Int, 0, CString()};
        if (!current || !ParseValue(line, v))
        {
            lose(line);
            continue;
        }
        // A byte that is no UTF-8 (a hand edit, a stray write) costs the entry nothing but that
        // character: the rest of its name and value is kept, and the user is told.
        if (MendText(v) || sectionMended)
        {
            whole = false;
            if (damage)
                damage->mended.push_back({sectionName, v.name});
        }
        // Of values named alike the first is the one read; the others are dropped with the file's
        // next write rather than appearing once the first is deleted.
        if (names->insert(NameKey(v.name)).second)
            current->values.push_back(std::move(v));
    }
    // A file cut short (a crash of another writer, a full disk) lacks the end marker.
    if (!ended)
    {
        whole = false;
        if (damage)
            damage->endMissing = true;
    }
    return whole;
}

bool CSettingsStore::MendText(Value& v)
{
    std::string name = v.name.str();
    bool mended = MendUtf8(name);
    if (mended)
        v.name = CString(name);
    if (v.type == Type::String)
    {
        std::string data = v.data.str();
        if (MendUtf8(data))
        {
            v.data = CString(data);
            mended = true;
        }
    }
    return mended;
}

bool CSettingsStore::ParseValue(std::string_view line, Value& v)
{
    const size_t eq = FindSeparator(line);
    if (eq == std::string::npos || eq + 2 >= line.size() || line[eq + 2] != ':')
        return false;
    std::string name;
    if (!Unescape(line.substr(0, eq), name))
        return false;
    v = Value{CString(name), Type::Int, 0, CString()};
    const std::string_view payload = line.substr(eq + 3);
    switch (line[eq + 1])
    {
    case 'i':
    {
        long iv = 0;
        if (!ParseLongC(payload, iv, 10) || iv < INT32_MIN || iv > INT32_MAX)
            return false;
        v.iValue = static_cast<int>(iv);
        return true;
    }
    case 's':
    {
        std::string s;
        if (!Unescape(payload, s))
            return false;
        v.type = Type::String;
        v.data = CString(s);
        return true;
    }
    case 'b':
    {
        if (payload.size() % 2)
            return false;
        std::string bytes;
        bytes.reserve(payload.size() / 2);
        for (size_t i = 0; i < payload.size(); i += 2)
        {
            const int hi = HexDigit(payload[i]), lo = HexDigit(payload[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            bytes += static_cast<char>(hi * 16 + lo);
        }
        v.type = Type::Binary;
        v.data = CString(bytes);
        return true;
    }
    default:
        return false;
    }
}

std::string CSettingsStore::Serialize(const Sections& sections)
{
    static const char* hex = "0123456789abcdef";
    std::string out = std::string(kHeader) + "\n";
    for (auto& sec : sections)
    {
        if (sec.values.empty())
            continue;
        out += "\n[" + Escape(sec.name.str()) + "]\n";
        for (auto& v : sec.values)
        {
            out += Escape(v.name.str());
            switch (v.type)
            {
            case Type::Int:
                out += "=i:" + std::to_string(v.iValue);
                break;
            case Type::String:
                out += "=s:" + Escape(v.data.str());
                break;
            case Type::Binary:
                out += "=b:";
                for (unsigned char c : v.data.str())
                {
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
                break;
            }
            out += '\n';
        }
    }
    out += std::string(kEndMarker) + "\n";
    return out;
}

bool CSettingsStore::Flush()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string path = m_path.str();
    auto slash = path.find_last_of('/');
    // The first failure's reason is the one told.
    int error = 0;
    auto failed = [&error]()
    {
        if (error == 0)
            error = errno ? errno : EIO;
        return false;
    };
    bool ok = MakeDirs(slash == std::string::npos ? std::string() : path.substr(0, slash)) || failed();
    const CFileLock fileLock(ok ? path : std::string("/nonexistent/settings"));
    ok = ok && (fileLock.Held() || failed());
    // What is stored now, with this store's own changes on top; a damaged file gives way to
    // this store's view, which already holds them.
    Sections merged;
    const bool readable = ok && ReadStored(merged);
    if (ok && !readable)
        m_damaged = true;
    if (readable)
        for (const Change& c : m_changes)
            Apply(c, merged);
    else
        merged = m_sections;
    // The file in place is only moved away once its replacement is whole: a full disk keeps it.
    CString keptNow;
    bool movedAway = false;
    if (ok)
    {
        const std::string tmp = path + ".tmp." + std::to_string(getpid());
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ok = fd >= 0 || failed();
        if (ok)
        {
            ok = (WriteAll(fd, Serialize(merged)) && fsync(fd) == 0) || failed();
            ok = (close(fd) == 0 || failed()) && ok;
            if (ok && m_damaged && !m_damagedKept && access(path.c_str(), F_OK) == 0)
            {
                // Keep what was there before the replacement takes its name.
                const std::string kept = FreeDamagedName(path);
                const bool linked = link(path.c_str(), kept.c_str()) == 0;
                movedAway = !linked && rename(path.c_str(), kept.c_str()) == 0;
                if (linked || movedAway)
                    keptNow = CString(kept.c_str());
                else
                    ok = failed();
            }
            ok = ok && (rename(tmp.c_str(), path.c_str()) == 0 || failed());
            if (!ok)
            {
                unlink(tmp.c_str());
                // The file stays under its own name: the next write tries again.
                if (movedAway)
                    rename(keptNow.GetString(), path.c_str());
                else if (!keptNow.IsEmpty())
                    unlink(keptNow.GetString());
                keptNow.Empty();
            }
            else if (!keptNow.IsEmpty())
                m_damagedKept = true;
        }
    }
    // A language the store was not told of, or that has no texts, is English.
    const int given = m_languageOffset;
    const int L = given == 0 || given == 2000 ? given : 1000;
    if (ok)
    {
        m_dirty = false;
        m_changes.clear();
        m_sections = std::move(merged);
        // The user was told that no copy could be kept: where the file went is told now.
        if (!keptNow.IsEmpty())
            Report(CString::Formatted(LangText(5690, L).GetString(), path.c_str(), keptNow.GetString()));
    }
    else if (!m_writeFailReported)
    {
        m_writeFailReported = true;
        Report(CString::Formatted(LangText(5637, L).GetString(), path.c_str(),
                                  SystemErrorText(error ? error : EIO, L).GetString()));
    }
    return ok;
}

bool CSettingsStore::Changed(Change change)
{
    m_changes.push_back(std::move(change));
    m_dirty = true;
    return m_batchDepth > 0 || Flush();
}

void CSettingsStore::Apply(const Change& change, Sections& sections)
{
    switch (change.kind)
    {
    case Change::Kind::Set:
    {
        Section* s = FindSection(sections, change.section);
        if (!s)
        {
            sections.push_back(Section{change.section, {}});
            s = &sections.back();
        }
        for (auto& v : s->values)
            if (SameName(v.name, change.value.name))
            {
                v = change.value;
                return;
            }
        s->values.push_back(change.value);
        return;
    }
    case Change::Kind::DeleteValue:
        if (Section* s = FindSection(sections, change.section))
            std::erase_if(s->values, [&](const Value& v) { return SameName(v.name, change.value.name); });
        return;
    case Change::Kind::DeleteTree:
    {
        const CString prefix = change.section + "\\";
        std::erase_if(sections,
                      [&](const Section& s)
                      {
                          return SameName(s.name, change.section) ||
                                 (s.name.GetLength() > prefix.GetLength() &&
                                  s.name.Left(prefix.GetLength()).CompareNoCase(prefix) == 0);
                      });
        return;
    }
    }
}

CSettingsStore::Section* CSettingsStore::FindSection(Sections& sections, const CString& section)
{
    for (auto& s : sections)
        if (SameName(s.name, section))
            return &s;
    return nullptr;
}

const CSettingsStore::Value* CSettingsStore::Find(const CString& section, const CString& name) const
{
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    for (auto& v : s->values)
        if (SameName(v.name, name))
            return &v;
    return nullptr;
}

int CSettingsStore::GetInt(const CString& section, const CString& name, int defaultValue) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const Value* v = Find(section, name);
    return v && v->type == Type::Int ? v->iValue : defaultValue;
}

bool CSettingsStore::WriteInt(const CString& section, const CString& name, int value)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return Set(section, Value{name, Type::Int, value, CString()});
}

CString CSettingsStore::GetString(const CString& section, const CString& name,
                                  const CString& defaultValue) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const Value* v = Find(section, name);
    return v && v->type == Type::String ? v->data : defaultValue;
}

bool CSettingsStore::WriteString(const CString& section, const CString& name, const CString& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return Set(section, Value{name, Type::String, 0, value});
}

bool CSettingsStore::GetBinary(const CString& section, const CString& name, std::vector<uint8_t>& out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const Value* v = Find(section, name);
    if (!v || v->type != Type::Binary)
        return false;
    out.assign(v->data.bytes(), v->data.bytes() + v->data.GetLength());
    return true;
}

bool CSettingsStore::WriteBinary(const CString& section, const CString& name, const void* data, size_t size)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return Set(section,
               Value{name, Type::Binary, 0, CString(static_cast<const char*>(data), static_cast<int>(size))});
}

bool CSettingsStore::HasValue(const CString& section, const CString& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return Find(section, name) != nullptr;
}

std::vector<CString> CSettingsStore::EnumValues(const CString& section) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<CString> names;
    if (const Section* s = FindSection(section))
        for (auto& v : s->values)
            names.push_back(v.name);
    return names;
}

std::vector<CString> CSettingsStore::EnumSubkeys(const CString& section) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<CString> names;
    const CString prefix = section.IsEmpty() ? CString() : section + "\\";
    for (auto& s : m_sections)
    {
        if (s.values.empty() || s.name.GetLength() <= prefix.GetLength() ||
            s.name.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
            continue;
        CString rest = s.name.Mid(prefix.GetLength());
        int cut = rest.Find('\\');
        CString child = cut < 0 ? rest : rest.Left(cut);
        bool known = false;
        for (auto& n : names)
            known = known || SameName(n, child);
        if (!known && !child.IsEmpty())
            names.push_back(child);
    }
    return names;
}

bool CSettingsStore::Set(const CString& section, Value value)
{
    Change change{Change::Kind::Set, section, std::move(value)};
    Apply(change, m_sections);
    return Changed(std::move(change));
}

bool CSettingsStore::DeleteValue(const CString& section, const CString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!Find(section, name))
        return false;
    Change change{Change::Kind::DeleteValue, section, Value{name, Type::Int, 0, CString()}};
    Apply(change, m_sections);
    // False when the file could not be written: the value would come back at the next start.
    return Changed(std::move(change));
}

bool CSettingsStore::DeleteTree(const CString& section)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Change change{Change::Kind::DeleteTree, section, Value{CString(), Type::Int, 0, CString()}};
    const size_t before = m_sections.size();
    Apply(change, m_sections);
    if (m_sections.size() == before)
        return false;
    return Changed(std::move(change));
}

CSettingsBatch::CSettingsBatch(CSettingsStore& store) : m_store(store)
{
    std::lock_guard<std::recursive_mutex> lock(m_store.m_mutex);
    ++m_store.m_batchDepth;
}

CSettingsBatch::~CSettingsBatch()
{
    std::lock_guard<std::recursive_mutex> lock(m_store.m_mutex);
    if (--m_store.m_batchDepth == 0 && m_store.m_dirty)
        m_store.Flush();
}

/*
 * Warns the user about a port open that hangs, through a watchdog thread and a command file shown
 * by a separate process. ReportDamagedPort stores the port and a deadline; Run sleeps until that
 * deadline, and ShowMessageFile then writes the text from BuildCommandFile and hands its path to
 * the launch function. m_mutex guards the report's state and the generation counter, m_fileMutex
 * guards the file; where both are held, m_fileMutex is taken first. ViewerText undoes the quoting
 * that was applied while the file was built.
 */
#include "CThreadMsgDamagedPort.h"

#include "CStringTable.h"
#include "CTrace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr UINT kFirstText = 5540;
constexpr UINT kLastText = 5548;

// A port name as the message shows it: a control character could end the line and start a
// command of its own, and the command interpreter's metacharacters would act on the rest.
CString QuotePortName(const CString& name)
{
    CString out;
    for (int i = 0; i < name.GetLength(); ++i)
    {
        // Unsigned, so that bytes from 0x80 up do not turn negative and fall under the
        // control-character test.
        const unsigned char c = static_cast<unsigned char>(name.GetAt(i));
        if (c < 0x20 || c == 0x7F)
            out += '?';
        else if (c == '&' || c == '|' || c == '<' || c == '>' || c == '^')
        {
            out += '^';
            out += static_cast<char>(c);
        }
        else if (c == '%')
            out += "%%";
        else
            out += static_cast<char>(c);
    }
    // For example, "a&b%" comes out as "a^&b%%".
    return out;
}

// Appends "echo " and the text, its trailing line breaks as CR LF line ends (a text stored with
// two breaks leaves an empty line after it).
void AppendEchoLine(CString& file, const CString& text)
{
    CString body = text;
    int breaks = 0;
    while (!body.IsEmpty() &&
           (body.GetAt(body.GetLength() - 1) == '\n' || body.GetAt(body.GetLength() - 1) == '\r'))
    {
        if (body.GetAt(body.GetLength() - 1) == '\n')
            ++breaks;
        body = body.Left(body.GetLength() - 1);
    }
    file += "echo ";
    file += body;
    file += "\r\n";
    // The first break is the line end already written, so a text with two breaks adds one empty
    // line, and a text with none or one adds nothing.
    for (int i = 1; i < breaks; ++i)
        file += "\r\n";
}

CString TempFolder(const CString& configured)
{
    if (!configured.IsEmpty())
        return configured;
    const char* tmp = std::getenv("TMPDIR");
    return CString(tmp && *tmp ? tmp : "/tmp");
}

bool IsExecutable(const std::string& path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

std::string FindInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string all = path;
    size_t start = 0;
    // A trailing ':' leaves start equal to the size; substr still accepts that and yields an empty
    // entry, and the loop then ends at npos.
    while (start <= all.size())
    {
        const size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry is skipped, so the current directory is not searched in its place.
        if (!dir.empty() && IsExecutable(dir + "/" + program))
            return dir + "/" + program;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

std::string ViewerProgram()
{
    // Next to the program first, so that a build tree finds its own viewer.
    char self[4096] = {};
    // readlink writes no terminating zero, so the length it returns marks the end of the path.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0)
    {
        std::string dir(self, static_cast<size_t>(n));
        // "/opt/app/prog" becomes "/opt/app"; the second candidate then looks in
        // "/opt/app/../tools".
        dir = dir.substr(0, dir.rfind('/'));
        for (const char* sub : {"/tormeda-port-message", "/../tools/tormeda-port-message"})
            if (IsExecutable(dir + sub))
                return dir + sub;
    }
    return FindInPath("tormeda-port-message");
}

// Starts the program detached: the grandchild belongs to init, so nothing waits for it here.
bool SpawnDetached(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until execv has run in
    // the grandchild's copy.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        // A session of its own keeps the viewer away from signals sent to this program's terminal.
        setsid();
        if (fork() == 0)
        {
            execv(argv[0], argv.data());
            // _exit, not exit: the copied process must not run the parent's exit handlers or flush
            // its stdio buffers a second time.
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The first child exits at once, so this wait is short and leaves no zombie. The result speaks
    // for that child alone; a failed execv ends only the grandchild, with 127.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

CThreadMsgDamagedPort::CThreadMsgDamagedPort(DamagedPortSettings settings) : m_settings(std::move(settings))
{
    // The path is fixed here and does not change afterwards, so the threads read it without
    // m_mutex.
    const CString title = m_settings.appTitle.IsEmpty() ? RawText(57344) : m_settings.appTitle;
    m_strFilePath = TempFolder(m_settings.tempFolder) + "/" + title + ".cmd";
    // After this, launch is set, and ShowMessageFile can call it without a test.
    if (!m_settings.launch)
        m_settings.launch = &CThreadMsgDamagedPort::LaunchViewer;
}

CThreadMsgDamagedPort::~CThreadMsgDamagedPort()
{
    ExitInstance();
}

bool CThreadMsgDamagedPort::Start()
{
    if (m_thread.joinable())
        return true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CThreadMsgDamagedPort::PauseForReady()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CThreadMsgDamagedPort::Run()
{
    // The lowest priority: the thread only waits, and must not compete with the GUI thread.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19) != 0)
        Trace(TraceLevel::Info, "Port watchdog keeps its priority: %s", std::strerror(errno));
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bWndCreated = 1;
    while (!m_bQuit)
    {
        if (!m_bArmed)
        {
            // The predicate is checked before sleeping, so a report made before the thread got
            // here is not lost.
            m_cv.wait(lock, [this] { return m_bQuit || m_bArmed; });
            continue;
        }
        const auto due = m_due;
        // False means that the deadline passed with nothing changed. A second report 1000 ms after
        // the first moves a 3000 ms deadline to 4000 ms; m_due then differs and the loop starts
        // again with the new value.
        if (m_cv.wait_until(lock, due, [this, due] { return m_bQuit || !m_bArmed || m_due != due; }))
            continue;
        // The open still hangs.
        m_bArmed = false;
        const CString port = m_strPortName;
        const int offset = m_iLanguageOffset;
        const uint64_t generation = m_uGeneration;
        // ShowMessageFile locks m_mutex itself, and reports must not wait for the disk, so the
        // thread works on copies and the generation tells whether they are still current.
        lock.unlock();
        ShowMessageFile(port, offset, generation);
        lock.lock();
    }
}

void CThreadMsgDamagedPort::ReportDamagedPort(const CString& portName, int languageOffset)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strPortName = portName;
        // French shows the English texts.
        m_iLanguageOffset = languageOffset > 1000 ? 1000 : languageOffset;
        m_bArmed = true;
        ++m_uGeneration;
        m_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.reportDelayMs);
    }
    m_cv.notify_all();
}

void CThreadMsgDamagedPort::CancelDamagedPort()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bArmed = false;
        // Raised before RemoveFile asks for m_fileMutex: a writer that comes later sees the new
        // number and gives up, and one that is already past its check finishes first, so its file
        // is removed here.
        ++m_uGeneration;
    }
    m_cv.notify_all();
    RemoveFile();
}

int CThreadMsgDamagedPort::ExitInstance()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
        m_bArmed = false;
    }
    m_cv.notify_all();
    if (m_thread.joinable())
    {
        // Joined before the file is removed, since no write can follow once the thread has ended.
        // A second call, such as the destructor's, finds nothing to join.
        m_thread.join();
        RemoveFile();
    }
    m_bWndCreated = 0;
    return 0;
}

void CThreadMsgDamagedPort::RemoveFile()
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    // A missing file is the normal case when the open came back before the deadline.
    if (std::remove(m_strFilePath.GetString()) != 0 && errno != ENOENT)
        Trace(TraceLevel::Warning, "Damaged-port message %s not removed: %s", m_strFilePath.GetString(),
              std::strerror(errno));
}

void CThreadMsgDamagedPort::ShowMessageFile(const CString& portName, int languageOffset, uint64_t generation)
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    // A cancel or a new report that came meanwhile has the last word.
    {
        std::lock_guard<std::mutex> state(m_mutex);
        if (m_uGeneration != generation || m_bQuit)
            return;
    }
    const CString content = BuildCommandFile(portName, languageOffset);
    const int fd = open(m_strFilePath.GetString(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        Trace(TraceLevel::Error, "Port %s does not open; the message file %s cannot be written: %s",
              portName.GetString(), m_strFilePath.GetString(), std::strerror(errno));
        return;
    }
    const ssize_t written = write(fd, content.bytes(), static_cast<size_t>(content.GetLength()));
    close(fd);
    if (written != content.GetLength())
    {
        Trace(TraceLevel::Error, "Message file %s written short", m_strFilePath.GetString());
        return;
    }
    Trace(TraceLevel::Warning, "Port %s does not open: message shown from %s", portName.GetString(),
          m_strFilePath.GetString());
    // Runs on the watchdog thread with m_fileMutex held, so a cancel waits until it returns. A
    // launch function must not call CancelDamagedPort or ExitInstance: the first would lock the
    // same mutex again, the second would join its own thread.
    if (!m_settings.launch(m_strFilePath))
        Trace(TraceLevel::Error, "The message of port %s could not be shown", portName.GetString());
}

CString CThreadMsgDamagedPort::BuildCommandFile(const CString& portName, int languageOffset)
{
    const int offset = languageOffset > 1000 ? 1000 : languageOffset;
    auto text = [offset](UINT id) { return LangText(id, offset); };
    CString portLine = text(5541);
    // Only the name is quoted, before it goes in; the stored text around it stays as it is.
    portLine.Replace(std::string_view("%s"), QuotePortName(portName).str());
    CString file = "echo off\r\nCLS\r\ncolor 70\r\n";
    AppendEchoLine(file, text(5540));
    // The colon matters: a bare "echo" would print whether echoing is on, not an empty line.
    file += "echo:\r\n";
    AppendEchoLine(file, portLine);
    AppendEchoLine(file, text(5542));
    file += "echo:\r\n";
    AppendEchoLine(file, text(5543));
    AppendEchoLine(file, text(5544));
    file += "echo:\r\n";
    AppendEchoLine(file, text(5545));
    AppendEchoLine(file, text(5546));
    file += "echo:\r\n";
    AppendEchoLine(file, text(5547));
    AppendEchoLine(file, text(5548));
    file += "echo:\r\necho:\r\n\r\npause\r\n";
    // Nine texts, 5540 to 5548, are written above; moving either limit stops the build here.
    static_assert(kLastText - kFirstText == 8);
    return file;
}

CString CThreadMsgDamagedPort::ViewerText(const CString& commandFile)
{
    CString out;
    int start = 0;
    const int length = commandFile.GetLength();
    while (start < length)
    {
        int end = commandFile.Find('\n', start);
        // A last line without a line feed still counts.
        if (end < 0)
            end = length;
        CString line = commandFile.Mid(start, end - start);
        start = end + 1;
        line.TrimRight("\r");
        if (line == "pause")
            break;
        if (line == "echo:")
            out += "\n";
        else if (line.GetLength() >= 5 && line.Left(5) == "echo " && line != "echo off")
        {
            const CString rest = line.Mid(5);
            for (int i = 0; i < rest.GetLength(); ++i)
            {
                char c = rest.GetAt(i);
                // The character after '^' is taken literally and "%%" shrinks to one '%', so
                // "a^&b%%" reads "a&b%" again. A '^' at the very end stays.
                if (c == '^' && i + 1 < rest.GetLength())
                    c = rest.GetAt(++i);
                else if (c == '%' && i + 1 < rest.GetLength() && rest.GetAt(i + 1) == '%')
                    ++i;
                out += c;
            }
            out += "\n";
        }
    }
    return out;
}

bool CThreadMsgDamagedPort::LaunchViewer(const CString& path)
{
    const std::string viewer = ViewerProgram();
    if (viewer.empty())
        return false;
    struct Terminal
    {
        const char* program;
        const char* execFlag;
    };
    static const Terminal kTerminals[] = {{"x-terminal-emulator", "-e"},
                                          {"xterm", "-e"},
                                          {"konsole", "-e"},
                                          {"xfce4-terminal", "-x"},
                                          {"gnome-terminal", "--"}};
    // The first terminal found in PATH is used, and its result is final; later entries are not
    // tried if it fails to start. Each argument is passed on separately, so spaces in the path
    // need no quoting.
    for (const Terminal& t : kTerminals)
    {
        const std::string terminal = FindInPath(t.program);
        if (!terminal.empty())
            return SpawnDetached({terminal, t.execFlag, viewer, path.str()});
    }
    // No terminal: the viewer shows the message in a window of its own.
    return SpawnDetached({viewer, "--window", path.str()});
}

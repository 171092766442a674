// tormeda-sensor-sim: plays the torque sensor on a pseudo-terminal until it is stopped.
//
// The first line on stdout is the terminal's path (with --link PATH also a symlink there). Lines
// on stdin switch faults while it runs; each is answered with "ok ..." or "error ..." on stdout
// ("reconnect" prints the new terminal's path first):
//   silent on|off, checksum on|off, drop N, cut N (the next reply's first N bytes, then silent
//   until "silent off"), nack CODE (0 = off), overflow on|off, torque-step N (the torque moves in
//   steps of N counts, 0 = off), torque-offset N (a steady load of N counts, negative too, that
//   the torque swings around; 0 = none),
//   restart-answer ack-at|together|at, split CMD:OFFSET:DELAY, drop-stream-ack, disconnect,
//   reconnect, stats (answers "ok stats records N dropped M lost K": stream records sent, stream
//   records dropped because the line could not carry them, and bytes lost because the program
//   did not read its terminal),
//   mode (answers "ok mode N": the angle/speed mode byte the sensor holds, 3 speed, 4 angle,
//   7 endless angle), block N (answers "ok block N" and the block's bytes as hex),
//   journal (answers "ok journal" and the last events on the terminal, each "| MS event" with the
//   monotonic millisecond, for a test that failed to say what the sensor saw), quit
// With --record-log PATH every stream record put on the wire, and every raw-value answer (counter
// 0), is written there as a line "counter torque second" (raw counts); "stats" flushes it. With --wire-limit
// a stream runs as fast as the line carries its records, whatever rate the program asked for. The sensor
// hears and answers only while the program's end runs at the sensor's baud rate, and its bytes come out paced
// by the line time, as from a UART behind a USB adapter.

#include "CClock.h"
#include "CSensorSim.h"
#include "PtySpeed.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{
std::FILE* g_recordLog = nullptr;

// The last events on the terminal: what came in (and whether the sensor could hear it), what
// went out, what was lost and when the loop itself was held up. Kept small and always on, so that
// a test that failed on a loaded machine can tell a sensor that did not hear from one that did
// not answer, or answered late.
class CJournal
{
public:
    static constexpr size_t kEvents = 48;

    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        m_events[m_next % kEvents] = {CSystemClock::Instance().MonotonicMs(), text};
        ++m_next;
    }
    void NoteBytes(const char* what, const BYTE* data, ssize_t count, unsigned speed)
    {
        std::string hex;
        for (ssize_t i = 0; i < count && i < 8; ++i)
        {
            char digits[4];
            std::snprintf(digits, sizeof digits, "%02x", data[i]);
            hex += digits;
        }
        Note("%s %zd bytes at %u baud: %s%s", what, count, speed, hex.c_str(), count > 8 ? ".." : "");
    }
    std::string Text() const
    {
        std::string text;
        const size_t first = m_next > kEvents ? m_next - kEvents : 0;
        for (size_t i = first; i < m_next; ++i)
        {
            const auto& [ms, what] = m_events[i % kEvents];
            text += " | " + std::to_string(ms) + " " + what;
        }
        return text;
    }

private:
    std::array<std::pair<uint64_t, std::string>, kEvents> m_events;
    size_t m_next = 0;
};
CJournal g_journal;

// What held the loop up, as the kernel accounts for this thread: time spent runnable but waiting
// for a core, the times another task took its core, and page faults that read from disk. A hold
// without any of them was not the scheduler's inside this machine.
class CHoldAccount
{
public:
    CHoldAccount() : m_schedstat(open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~CHoldAccount()
    {
        if (m_schedstat >= 0)
            close(m_schedstat);
    }
    CHoldAccount(const CHoldAccount&) = delete;
    CHoldAccount& operator=(const CHoldAccount&) = delete;

    struct Sample
    {
        uint64_t runDelayNs = 0;
        long preempted = 0;
        long faultsFromDisk = 0;
    };
    Sample Take() const
    {
        Sample sample;
        rusage usage = {};
        if (getrusage(RUSAGE_THREAD, &usage) == 0)
        {
            sample.preempted = usage.ru_nivcsw;
            sample.faultsFromDisk = usage.ru_majflt;
        }
        char text[96] = {};
        unsigned long long onCpu = 0, runDelay = 0;
        if (m_schedstat >= 0 && pread(m_schedstat, text, sizeof text - 1, 0) > 0 &&
            std::sscanf(text, "%llu %llu", &onCpu, &runDelay) == 2)
            sample.runDelayNs = runDelay;
        return sample;
    }

private:
    int m_schedstat;
};

// A sensor answers within milliseconds whatever else the machine does; a simulator the scheduler
// held up for half a second (seen on two busy cores) answered a probe after the program had rightly
// given up on it. So it asks for the priority the program's receive thread gets, as far as the
// system lets it (root, or RLIMIT_NICE), and otherwise runs as it was started.
int RaisePriority()
{
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, 0);
    if (now == -1 && errno != 0)
        return 0;
    for (int nice = -20; nice < now; nice += 5)
        if (setpriority(PRIO_PROCESS, 0, nice) == 0)
            return nice;
    return now;
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: tormeda-sensor-sim [--link PATH] [--baud RATE] [--address N] [--stator TYPE:REV]\n"
                 "         [--rotor TYPE:REV] [--stator-serial N] [--rotor-serial N] [--stator-model N]\n"
                 "         [--rotor-model N] [--range CNM] [--pulses N] [--span COUNTS] [--calib 1|2|3]\n"
                 "         [--mode angle|speed] [--amx] [--digital-input] [--user-data TEXT]\n"
                 "         [--restart-delay MS] [--restart-answer ack-at|together|at]\n"
                 "         [--silent] [--corrupt-checksum] [--nack CODE] [--angle-overflow]\n"
                 "         [--split CMD:OFFSET:DELAY] [--drop-stream-ack] [--record-log PATH]\n"
                 "         [--wire-limit] [--torque-offset COUNTS]\n");
}

bool ParseUnsigned(const char* text, unsigned long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 0);
    return errno == 0 && end && *end == '\0' && end != text;
}

// A steady load in counts, either sign, within the torque's 16-bit range.
bool ParseTorqueOffset(const char* text, int& counts)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 0);
    if (errno != 0 || !end || *end != '\0' || end == text || value < -32767 || value > 32767)
        return false;
    counts = static_cast<int>(value);
    return true;
}

bool ParsePair(const char* text, BYTE& a, BYTE& b)
{
    unsigned x = 0;
    unsigned y = 0;
    if (std::sscanf(text, "%u:%u", &x, &y) != 2 || x > 255 || y > 255)
        return false;
    a = static_cast<BYTE>(x);
    b = static_cast<BYTE>(y);
    return true;
}

// "CMD:OFFSET:DELAY": replies of command CMD, or to requests of CMD (0 = all), split at OFFSET, the
// rest DELAY ms later.
bool ParseSplit(const char* text, CSensorSim& sim)
{
    int cmd = 0;
    unsigned offset = 0;
    unsigned delay = 0;
    if (std::sscanf(text, "%i:%u:%u", &cmd, &offset, &delay) != 3 || cmd < 0 || cmd > 255 || offset > 300 ||
        delay > 60000)
        return false;
    sim.SetSplitReplies(static_cast<BYTE>(cmd), static_cast<int>(offset), delay);
    return true;
}

bool ParseRestartAnswer(const std::string& text, CSensorSim::RestartAnswer& answer)
{
    if (text == "ack-at")
        answer = CSensorSim::RestartAnswer::AckThenAnnounce;
    else if (text == "together")
        answer = CSensorSim::RestartAnswer::AckAndAnnounceTogether;
    else if (text == "at")
        answer = CSensorSim::RestartAnswer::AnnounceOnly;
    else
        return false;
    return true;
}

// One pseudo-terminal: the master we play the sensor on, and a slave we keep open ourselves so
// that the master does not report a hang-up while the program has its end closed.
struct Pty
{
    int master = -1;
    int slave = -1;
    std::string path;

    bool Open()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        const char* name = ptsname(master);
        if (!name)
            return false;
        path = name;
        slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
        // Raw from the start: no echo and no line editing may touch the sensor's bytes.
        termios tio = {};
        if (slave >= 0 && tcgetattr(slave, &tio) == 0)
        {
            cfmakeraw(&tio);
            tcsetattr(slave, TCSANOW, &tio);
        }
        return true;
    }

    void Close()
    {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
        slave = master = -1;
    }
};

bool MakeLink(const std::string& link, const std::string& target)
{
    struct stat st = {};
    if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        unlink(link.c_str());
    return symlink(target.c_str(), link.c_str()) == 0;
}

bool Announce(Pty& pty, const std::string& link)
{
    if (!pty.Open())
    {
        std::fprintf(stderr, "tormeda-sensor-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return false;
    }
    if (!link.empty() && !MakeLink(link, pty.path))
    {
        std::fprintf(stderr, "tormeda-sensor-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    std::printf("%s\n", pty.path.c_str());
    std::fflush(stdout);
    return true;
}

void Answer(const char* format, const std::string& text)
{
    std::printf(format, text.c_str());
    std::fflush(stdout);
}

// The bytes on their way to the program's end of the terminal. A simulator the machine held up
// writes its backlog at once, more than the terminal holds (about 20 KB, under a second at
// 5000/s); a program that reads on time would have taken those bytes as they came, so what does
// not fit waits here and follows as the program reads. Only a program that takes nothing for
// kUnreadMs loses what waits, as bytes are lost on the wire when nobody reads them.
class CTerminalOut
{
public:
    static constexpr int64_t kUnreadMs = 500;

    void Add(const CString& bytes)
    {
        m_waiting.append(reinterpret_cast<const char*>(bytes.bytes()),
                         static_cast<size_t>(bytes.GetLength()));
    }
    bool Waiting() const { return !m_waiting.empty(); }
    uint64_t Lost() const { return m_uLost; }
    // A new terminal (a reconnection) starts with nothing on its way.
    void Clear() { m_waiting.clear(); }

    // Writes what the terminal takes now; drops what waits once the program has taken nothing
    // for kUnreadMs.
    void Flush(int fd)
    {
        const auto now = static_cast<int64_t>(CSystemClock::Instance().MonotonicMs());
        if (m_waiting.empty())
        {
            m_lastTakenMs = now;
            return;
        }
        const ssize_t put = ::write(fd, m_waiting.data(), m_waiting.size());
        if (put > 0)
        {
            m_waiting.erase(0, static_cast<size_t>(put));
            m_lastTakenMs = now;
        }
        else if (now - m_lastTakenMs >= kUnreadMs)
        {
            g_journal.Note("lost %zu bytes nobody read", m_waiting.size());
            m_uLost += m_waiting.size();
            m_waiting.clear();
            m_lastTakenMs = now;
        }
    }

private:
    std::string m_waiting;
    int64_t m_lastTakenMs = 0;
    uint64_t m_uLost = 0;
};

// Returns false for "quit".
bool Command(const std::string& line, CSensorSim& sim, Pty& pty, const std::string& link,
             const CTerminalOut& out)
{
    char word[32] = {};
    char arg[32] = {};
    const int fields = std::sscanf(line.c_str(), "%31s %31s", word, arg);
    if (fields < 1)
        return true;
    const std::string w = word;
    const std::string a = fields > 1 ? arg : "";
    unsigned long value = 0;
    CSensorSim::RestartAnswer answer;
    int offset = 0;
    if (w == "quit")
        return false;
    if (w == "stats")
    {
        if (g_recordLog)
            std::fflush(g_recordLog);
        std::printf("ok stats records %llu dropped %llu lost %llu\n",
                    static_cast<unsigned long long>(sim.StreamedRecords()),
                    static_cast<unsigned long long>(sim.DroppedRecords()),
                    static_cast<unsigned long long>(out.Lost()));
        std::fflush(stdout);
        return true;
    }
    if (w == "block" && ParseUnsigned(a.c_str(), value) && value < 256)
    {
        // The bytes the sensor holds in a block, as hex: what a write left there.
        const CString bytes = sim.Block(static_cast<BYTE>(value));
        if (bytes.IsEmpty())
        {
            Answer("error %s\n", line);
            return true;
        }
        std::string hex;
        for (int i = 0; i < bytes.GetLength(); ++i)
        {
            char digits[4];
            std::snprintf(digits, sizeof digits, " %02x", static_cast<BYTE>(bytes.GetAt(i)));
            hex += digits;
        }
        std::printf("ok block %s%s\n", a.c_str(), hex.c_str());
        std::fflush(stdout);
        return true;
    }
    if (w == "journal")
    {
        std::printf("ok journal%s\n", g_journal.Text().c_str());
        std::fflush(stdout);
        return true;
    }
    if (w == "mode")
    {
        std::printf("ok mode %u\n", static_cast<unsigned>(sim.AngleSpeedMode()));
        std::fflush(stdout);
        return true;
    }
    if (w == "silent" && (a == "on" || a == "off"))
        sim.SetSilent(a == "on");
    else if (w == "checksum" && (a == "on" || a == "off"))
        sim.SetCorruptChecksum(a == "on");
    else if (w == "overflow" && (a == "on" || a == "off"))
        sim.SetAngleOverflow(a == "on");
    else if (w == "torque-step" && ParseUnsigned(a.c_str(), value) && value <= 32767)
        sim.SetTorqueStep(static_cast<int>(value));
    else if (w == "torque-offset" && ParseTorqueOffset(a.c_str(), offset))
        sim.SetTorqueOffset(offset);
    else if (w == "drop" && ParseUnsigned(a.c_str(), value))
        sim.DropNextReplies(static_cast<int>(value));
    else if (w == "cut" && ParseUnsigned(a.c_str(), value) && value > 0 && value <= 300)
        sim.CutNextReply(static_cast<int>(value));
    else if (w == "nack" && ParseUnsigned(a.c_str(), value) && value < 256)
        sim.SetForcedNack(static_cast<BYTE>(value));
    else if (w == "restart-answer" && ParseRestartAnswer(a, answer))
        sim.SetRestartAnswer(answer);
    else if (w == "split" && ParseSplit(a.c_str(), sim))
    {
    }
    else if (w == "drop-stream-ack")
        sim.DropNextStreamAck();
    else if (w == "disconnect")
    {
        sim.SetDisconnected(true);
        pty.Close();
        if (!link.empty())
            unlink(link.c_str());
    }
    else if (w == "reconnect" && pty.master < 0)
    {
        sim.SetDisconnected(false);
        if (!Announce(pty, link))
            return false;
    }
    else
    {
        Answer("error %s\n", line);
        return true;
    }
    Answer("ok %s\n", line);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    SensorSimIdentity id;
    std::string link;
    unsigned long restartDelay = 800;
    CSensorSim::RestartAnswer answer = CSensorSim::RestartAnswer::AckThenAnnounce;
    bool silent = false;
    bool corrupt = false;
    bool overflow = false;
    unsigned long nack = 0;
    bool dropStreamAck = false;
    bool wireLimit = false;
    std::string split;
    std::string recordLog;
    int torqueOffset = 0;

    for (int i = 1; i < argc; ++i)
    {
        const std::string opt = argv[i];
        const char* val = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long v = 0;
        bool ok = true;
        bool takesValue = true;
        if (opt == "--help" || opt == "-h")
        {
            Usage();
            return 0;
        }
        else if (opt == "--amx")
        {
            id.deviceKind = 1;
            takesValue = false;
        }
        else if (opt == "--digital-input")
        {
            id.noDigitalInput = 0;
            takesValue = false;
        }
        else if (opt == "--drop-stream-ack" || opt == "--wire-limit")
        {
            (opt == "--wire-limit" ? wireLimit : dropStreamAck) = true;
            takesValue = false;
        }
        else if (opt == "--silent" || opt == "--corrupt-checksum" || opt == "--angle-overflow")
        {
            (opt == "--silent" ? silent : opt == "--corrupt-checksum" ? corrupt : overflow) = true;
            takesValue = false;
        }
        else if (!val)
            ok = false;
        else if (opt == "--link")
            link = val;
        else if (opt == "--record-log")
            recordLog = val;
        else if (opt == "--torque-offset")
            ok = ParseTorqueOffset(val, torqueOffset);
        else if (opt == "--baud")
            ok = ParseUnsigned(val, v) && CSensorSim::BaudRateOfCode(CSensorSim::CodeOfBaudRate(v), 6) == v &&
                 (id.baudRate = static_cast<DWORD>(v), true);
        else if (opt == "--address")
            ok = ParseUnsigned(val, v) && v < 255 && (id.busAddress = static_cast<BYTE>(v), true);
        else if (opt == "--stator")
            ok = ParsePair(val, id.statorType, id.statorRev);
        else if (opt == "--rotor")
            ok = ParsePair(val, id.rotorType, id.rotorRev);
        else if (opt == "--stator-serial")
            ok = ParseUnsigned(val, v) && (id.statorSerialNr = static_cast<DWORD>(v), true);
        else if (opt == "--rotor-serial")
            ok = ParseUnsigned(val, v) && (id.rotorSerialNr = static_cast<DWORD>(v), true);
        else if (opt == "--stator-model")
            ok = ParseUnsigned(val, v) && v < (1u << 24) && (id.statorModelNr = static_cast<DWORD>(v), true);
        else if (opt == "--rotor-model")
            ok = ParseUnsigned(val, v) && v < (1u << 24) && (id.rotorModelNr = static_cast<DWORD>(v), true);
        else if (opt == "--range")
            ok = ParseUnsigned(val, v) && (id.rangeCode = CSensorSim::EncodeCodedDecimal(double(v)), true);
        else if (opt == "--pulses")
            ok = ParseUnsigned(val, v) && (id.pulsesPerRev = static_cast<DWORD>(v), true);
        else if (opt == "--span")
            ok = ParseUnsigned(val, v) && v > 0 && v < 32768 && (id.span = static_cast<DWORD>(v), true);
        else if (opt == "--calib")
            ok = ParseUnsigned(val, v) && v >= 1 && v <= 3 && (id.calibState = static_cast<BYTE>(v), true);
        else if (opt == "--mode")
            ok = (std::string(val) == "angle" || std::string(val) == "speed") &&
                 (id.angleSpeedMode = std::string(val) == "angle" ? 4 : 3, true);
        else if (opt == "--user-data")
        {
            id.userData.fill(0);
            for (size_t k = 0; val[k] && k < id.userData.size(); ++k)
                id.userData[k] = static_cast<BYTE>(val[k]);
        }
        else if (opt == "--restart-delay")
            ok = ParseUnsigned(val, restartDelay) && restartDelay < 60000;
        else if (opt == "--restart-answer")
            ok = ParseRestartAnswer(val, answer);
        else if (opt == "--nack")
            ok = ParseUnsigned(val, nack) && nack < 256;
        else if (opt == "--split")
        {
            CSensorSim probe(CSystemClock::Instance());
            ok = ParseSplit(val, probe);
            split = val;
        }
        else
            ok = false;
        if (!ok)
        {
            std::fprintf(stderr, "tormeda-sensor-sim: bad option %s%s%s\n", opt.c_str(), val ? " " : "",
                         val ? val : "");
            Usage();
            return 2;
        }
        if (takesValue)
            ++i;
    }

    // The stop signals are read from a descriptor in the loop's poll, not taken by a handler:
    // ThreadSanitizer defers a handler's signal and was seen to drop a SIGTERM, which left the
    // test that sent it waiting for an end that never came.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signo : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stopSignals, signo);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stopFd < 0)
    {
        std::fprintf(stderr, "tormeda-sensor-sim: cannot receive stop signals: %s\n", std::strerror(errno));
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    g_journal.Note("runs at nice %d", RaisePriority());

    CSystemClock& clock = CSystemClock::Instance();
    CSensorSim sim(clock, id);
    sim.SetRestartDelayMs(static_cast<unsigned>(restartDelay));
    sim.SetRestartAnswer(answer);
    sim.SetSilent(silent);
    sim.SetCorruptChecksum(corrupt);
    sim.SetAngleOverflow(overflow);
    sim.SetTorqueOffset(torqueOffset);
    sim.SetForcedNack(static_cast<BYTE>(nack));
    sim.SetPacedOutput(true);
    if (!split.empty())
        ParseSplit(split.c_str(), sim);
    if (dropStreamAck)
        sim.DropNextStreamAck();
    sim.SetWireLimitStream(wireLimit);
    if (!recordLog.empty())
    {
        g_recordLog = std::fopen(recordLog.c_str(), "w");
        if (!g_recordLog)
        {
            std::fprintf(stderr, "tormeda-sensor-sim: cannot write %s: %s\n", recordLog.c_str(),
                         std::strerror(errno));
            return 1;
        }
        sim.SetRecordSink([](BYTE counter, int torque, uint16_t second)
                          { std::fprintf(g_recordLog, "%u %d %u\n", counter, torque, second); });
    }

    Pty pty;
    if (!Announce(pty, link))
        return 1;

    bool stdinOpen = true;
    std::string pending;
    CTerminalOut out;
    const CHoldAccount holds;
    bool stop = false;
    while (!stop)
    {
        const short ptyEvents = out.Waiting() ? POLLIN | POLLOUT : POLLIN;
        pollfd fds[3] = {
            {pty.master, ptyEvents, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int64_t due = sim.MsUntilDue();
        // While bytes wait for room, a look every few milliseconds also sees the unread limit.
        const int most = out.Waiting() ? 5 : 50;
        const int timeout = due < 0 ? most : static_cast<int>(std::min<int64_t>(due, most));
        const uint64_t pollFrom = clock.MonotonicMs();
        const CHoldAccount::Sample before = holds.Take();
        if (poll(fds, 3, timeout) < 0 && errno != EINTR)
            break;
        if (fds[2].revents & POLLIN)
            break;
        if (const uint64_t tookMs = clock.MonotonicMs() - pollFrom;
            tookMs > static_cast<uint64_t>(timeout) + 100)
        {
            const CHoldAccount::Sample after = holds.Take();
            g_journal.Note("held %llu ms in a wait of %d ms (%llu ms runnable without a core, preempted %ld "
                           "times, %ld faults from disk)",
                           static_cast<unsigned long long>(tookMs), timeout,
                           static_cast<unsigned long long>((after.runDelayNs - before.runDelayNs) / 1000000),
                           after.preempted - before.preempted, after.faultsFromDisk - before.faultsFromDisk);
        }

        // The sensor hears the program only when both ends run at the sensor's baud rate.
        const unsigned speed = pty.master >= 0 ? PtyLineSpeed(pty.master) : 0;
        const bool inTune = pty.master >= 0 && speed == sim.BaudRate();
        if (pty.master >= 0 && (fds[0].revents & POLLIN))
        {
            BYTE buf[512];
            const ssize_t got = read(pty.master, buf, sizeof buf);
            if (got > 0)
                g_journal.NoteBytes(inTune ? "heard" : "unheard", buf, got, speed);
            if (got > 0 && inTune)
                sim.Receive(buf, static_cast<int>(got));
        }
        for (const CString& write : sim.TakeOutput())
        {
            // At any other rate the bytes would arrive as garbage; a real sensor's go unheard.
            if (!inTune || pty.master < 0)
            {
                g_journal.Note("%d bytes not sent: the line runs at %u baud", write.GetLength(), speed);
                continue;
            }
            // Stream records (five bytes each) are too many to note one by one: only the replies.
            if (!sim.IsStreaming() || write.GetLength() != 5)
                g_journal.NoteBytes("sent", write.bytes(), write.GetLength(), speed);
            out.Add(write);
        }
        if (pty.master >= 0)
            out.Flush(pty.master);

        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP)))
        {
            char buf[256];
            const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
            if (got <= 0)
                stdinOpen = false; // a background start has no commands to give
            else
                pending.append(buf, static_cast<size_t>(got));
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos;)
            {
                const std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                const int master = pty.master;
                if (!Command(line, sim, pty, link, out))
                    stop = true;
                if (pty.master != master)
                    out.Clear();
            }
        }
    }

    pty.Close();
    if (!link.empty())
        unlink(link.c_str());
    if (g_recordLog)
        std::fclose(g_recordLog);
    return 0;
}

/*
 * Passes small fixed-size messages between processes through Unix datagram sockets that lie as
 * files in one folder. A channel settles the folder and turns an endpoint handle into a socket
 * path; an endpoint binds a socket at such a path and receives from it. Broadcast goes the other
 * way and reads the handles back from the file names. An empty folder string marks a channel that
 * cannot be used, and sending and path building check for it. Sockets do not block, so a message
 * that cannot be delivered at once is dropped and reported as false.
 */
#include "CInterProcChannel.h"

#include "platform/CSystemFacts.h"
#include "platform/CTrace.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kHandleDigits = 16;

// The path must be shorter than sun_path, so that the zeroed rest of the field ends it.
bool FillAddress(const CString& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.IsEmpty() || static_cast<size_t>(path.GetLength()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.GetString(), static_cast<size_t>(path.GetLength()));
    return true;
}

// Endpoint names are exactly 16 lower-case hex digits; everything else in the folder is not ours.
bool ParseHandle(const char* name, uint64_t& value)
{
    // The length test also drops the folder's "." and ".." entries.
    if (std::strlen(name) != kHandleDigits)
        return false;
    value = 0;
    for (int i = 0; i < kHandleDigits; ++i)
    {
        const char c = name[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    // Zero is refused because a null handle means no endpoint.
    return value != 0;
}
} // namespace

CInterProcChannel::CInterProcChannel(const CString& name, const CString& baseFolder) : m_strName(name)
{
    // The name becomes one path component.
    if (name.IsEmpty() || name.Find('/') >= 0 || name == "." || name == "..")
        return;
    // Each early return from here on leaves m_strFolder empty, which turns the channel off.
    std::string base = baseFolder.str();
    if (base.empty())
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime)
            base = runtime;
        else
        {
            std::error_code ec;
            // The temporary folder is shared between users, so the effective user id keeps their
            // folders apart.
            base = (std::filesystem::temp_directory_path(ec) / ("tormeda-" + std::to_string(geteuid())))
                       .string();
            if (ec || !MakePrivateFolder(CString(base)))
            {
                Trace(TraceLevel::Warning, "ports: no private folder for port lending at %s", base.c_str());
                return;
            }
        }
    }
    const std::string folder = base + "/" + name.str();
    if (!MakePrivateFolder(CString(folder)))
    {
        Trace(TraceLevel::Warning, "ports: no folder for port lending at %s", folder.c_str());
        return;
    }
    // Set last, so a non-empty value means that MakePrivateFolder has accepted the folder.
    m_strFolder = folder;
}

CString CInterProcChannel::PathOf(HWND endpoint) const
{
    if (m_strFolder.IsEmpty() || !endpoint)
        return CString();
    // Must match what ParseHandle accepts: process id 0x1234 with running number 1 gives
    // "0000123400000001".
    CString path;
    path.Format("%s/%016llx", m_strFolder.GetString(),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(endpoint)));
    return path;
}

bool CInterProcChannel::SendTo(const CString& path, const CString& message, WPARAM wParam,
                               LPARAM lParam) const
{
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return false;
    CInterProcDatagram d{};
    // The longest name is 63 characters; the last byte stays zero from the initialiser, and
    // Receive drops a datagram without that terminator.
    if (static_cast<size_t>(message.GetLength()) >= sizeof d.szMessage)
        return false;
    std::memcpy(d.szMessage, message.GetString(), static_cast<size_t>(message.GetLength()));
    d.wParam = wParam;
    d.lParam = lParam;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ssize_t n;
    do
        n = sendto(fd, &d, sizeof d, 0, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (n < 0 && errno == EINTR);
    // Saved before close, which may change errno.
    const int err = errno;
    close(fd);
    if (n == static_cast<ssize_t>(sizeof d))
        return true;
    // Nobody listens there any more: the process ended without removing its endpoint.
    if (err == ECONNREFUSED)
        unlink(path.GetString());
    else if (err != ENOENT)
        Trace(TraceLevel::Warning, "ports: lending message to %s not sent: %s", path.GetString(),
              std::strerror(err));
    return false;
}

bool CInterProcChannel::Post(HWND endpoint, const CString& message, WPARAM wParam, LPARAM lParam) const
{
    const CString path = PathOf(endpoint);
    return !path.IsEmpty() && SendTo(path, message, wParam, lParam);
}

int CInterProcChannel::Broadcast(const CString& message, WPARAM wParam, LPARAM lParam) const
{
    if (m_strFolder.IsEmpty())
        return 0;
    DIR* dir = opendir(m_strFolder.GetString());
    if (!dir)
        return 0;
    // The handles are gathered and the folder closed before anything is sent, because sending can
    // remove dead entries from that same folder.
    std::vector<HWND> endpoints;
    while (dirent* e = readdir(dir))
    {
        uint64_t handle;
        if (ParseHandle(e->d_name, handle))
            endpoints.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)));
    }
    closedir(dir);
    int reached = 0;
    // A refused or full endpoint is just not counted; the others still get the message.
    for (HWND h : endpoints)
        if (Post(h, message, wParam, lParam))
            ++reached;
    return reached;
}

CInterProcEndpoint::CInterProcEndpoint(const CInterProcChannel& channel)
{
    static std::atomic<uint32_t> s_next{1};
    // The process id separates processes, and the atomic counter separates endpoints within one
    // process, also when threads create them at the same time. The handle needs 64-bit pointers to
    // keep its upper half.
    const uint64_t handle = static_cast<uint64_t>(getpid()) << 32 | s_next.fetch_add(1);
    const HWND hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
    const CString path = channel.PathOf(hWnd);
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return;
    m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return;
    // A socket left by an earlier process with the same id has no listener any more.
    unlink(path.GetString());
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    {
        Trace(TraceLevel::Warning, "ports: no lending endpoint at %s: %s", path.GetString(),
              std::strerror(errno));
        close(m_fd);
        m_fd = -1;
        return;
    }
    // Handle and path are set only after bind succeeded, so nobody is given a handle at which no
    // socket listens.
    m_hWnd = hWnd;
    m_strPath = path;
}

CInterProcEndpoint::~CInterProcEndpoint()
{
    if (m_fd < 0)
        return;
    // A sender that comes between the two calls is refused and may remove the file itself; the
    // second unlink then fails without harm.
    close(m_fd);
    unlink(m_strPath.GetString());
}

bool CInterProcEndpoint::Receive(CString& message, WPARAM& wParam, LPARAM& lParam)
{
    if (m_fd < 0)
        return false;
    for (;;)
    {
        // One byte more than a message, so that an oversized datagram shows as such.
        unsigned char buf[sizeof(CInterProcDatagram) + 1];
        const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // An empty queue and a real error look the same to the caller.
            return false;
        }
        // A datagram of the wrong size is skipped and the next one tried, so one stray datagram
        // does not hide the messages behind it.
        if (n != static_cast<ssize_t>(sizeof(CInterProcDatagram)))
            continue;
        CInterProcDatagram d;
        std::memcpy(&d, buf, sizeof d);
        // The terminator must lie inside the field before the name is read as a C string, or the
        // read would run on into the bytes behind it. An empty name is dropped too.
        const void* end = std::memchr(d.szMessage, 0, sizeof d.szMessage);
        if (!end || end == d.szMessage)
            continue;
        message = CString(d.szMessage);
        wParam = static_cast<WPARAM>(d.wParam);
        lParam = static_cast<LPARAM>(d.lParam);
        return true;
    }
}

/*
 * Hands a port name from one process to another through a shared memory block and announces it
 * with channel messages. The constructor opens or creates the block and maps it only after
 * checking owner, mode and size; m_pView stays null otherwise, and ReadName and WriteName then
 * return false. A returning process writes the name first and broadcasts afterwards, so the
 * receiver finds it in place. RecordBorrowed keeps the name of a borrowed port until
 * ReturnBorrowed gives it back. The mutex orders the threads of this process only, not other
 * processes.
 */
#include "CInterProcCommPortBorrow.h"

#include "CInterProcChannel.h"

#include "platform/CTrace.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

CInterProcCommPortBorrow::CInterProcCommPortBorrow() : CInterProcMsg(CInterProcChannel::kDefaultName) {}

// The base class is built before m_pChannel, so the channel's name is read before the pointer is
// moved away.
CInterProcCommPortBorrow::CInterProcCommPortBorrow(std::shared_ptr<const CInterProcChannel> channel)
    : CInterProcMsg(channel ? channel->Name() : CString(CInterProcChannel::kDefaultName)),
      m_pChannel(std::move(channel))
{
    if (!m_pChannel)
        return;
    const CString name = BlockName(m_pChannel->Name());
    // A block of another user under our name (planted before we came) is never used: through it
    // that user could read or rewrite the names we lend.
    bool created = true;
    // O_EXCL shows whether this process made the block. If it exists, the second open does not
    // create, so a block that vanishes in between makes the open fail and leaves lending off.
    m_hMapping = shm_open(name.GetString(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_hMapping < 0 && errno == EEXIST)
    {
        created = false;
        m_hMapping = shm_open(name.GetString(), O_RDWR | O_CLOEXEC, 0);
    }
    if (m_hMapping < 0)
    {
        Trace(TraceLevel::Warning, "ports: no shared block %s: %s", name.GetString(), std::strerror(errno));
        return;
    }
    struct stat st;
    // No permission bit for group or others may be set. The fchmod applies only to a block made
    // here and gives it mode 0600 whatever the umask took away.
    if (fstat(m_hMapping, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0 ||
        (created && fchmod(m_hMapping, 0600) != 0))
    {
        Trace(TraceLevel::Warning, "ports: shared block %s is not this user's own; lending is off",
              name.GetString());
        close(m_hMapping);
        m_hMapping = -1;
        return;
    }
    // Every process of the channel maps the one block; the first one gives it its size. A block
    // of another size (not made by us) is not used.
    if ((st.st_size == 0 && ftruncate(m_hMapping, static_cast<off_t>(kBlockSize)) != 0) ||
        (st.st_size != 0 && st.st_size != static_cast<off_t>(kBlockSize)))
    {
        Trace(TraceLevel::Warning, "ports: shared block %s not usable", name.GetString());
        return;
    }
    void* view = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_hMapping, 0);
    if (view == MAP_FAILED)
        return;
    m_pView = static_cast<unsigned char*>(view);
    m_nViewSize = kBlockSize;
}

CString CInterProcCommPortBorrow::BlockName(const CString& channel)
{
    // The user id gives each user a separate block for the same channel.
    return CString::Formatted("/MapFile_%s-%u", channel.GetString(), static_cast<unsigned>(geteuid()));
}

CInterProcCommPortBorrow::~CInterProcCommPortBorrow()
{
    // Only this process's mapping and descriptor go; the block stays under its name for the other
    // processes.
    if (m_pView)
        munmap(m_pView, m_nViewSize);
    if (m_hMapping >= 0)
        close(m_hMapping);
}

bool CInterProcCommPortBorrow::ReadName(CString& out)
{
    out.Empty();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pView)
        return false;
    // The block is shared with other processes: copy first, then look for the terminator, and
    // never past the block when another writer left none.
    unsigned char bytes[kBlockSize];
    std::memcpy(bytes, m_pView, sizeof bytes);
    char16_t units[kMaxNameUnits];
    size_t n = 0;
    // Joins two bytes into one unit, low byte first: 0x43 0x00 becomes "C". The bound is tested
    // before the unit is read, and n leaves out the terminator.
    while (n < kMaxNameUnits && (units[n] = static_cast<char16_t>(bytes[2 * n] | bytes[2 * n + 1] << 8)) != 0)
        ++n;
    out = CString::FromQString(QString::fromUtf16(units, static_cast<qsizetype>(n)));
    return true;
}

bool CInterProcCommPortBorrow::WriteName(const CString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pView)
        return false;
    const QString text = name.ToQString();
    // One unit is kept free for the terminator, so at most 511 are copied.
    const size_t n = std::min(static_cast<size_t>(text.size()), kMaxNameUnits - 1);
    // The pointer belongs to text, which must stay alive and unchanged while units is in use.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    // Little-endian, as every reader of the block expects it.
    unsigned char bytes[kBlockSize] = {};
    for (size_t i = 0; i < n; ++i)
    {
        bytes[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    // Copies the name and its terminator only: "COM3" takes (4 + 1) * 2 = 10 bytes, and whatever
    // an earlier name left behind them stays.
    std::memcpy(m_pView, bytes, (n + 1) * 2);
    return true;
}

void CInterProcCommPortBorrow::WriteNameAndReturn(HWND window, const CString& name)
{
    WriteName(name);
    // Goes to the whole channel, since this class does not keep the handle of the process that
    // lent the port.
    if (m_pChannel)
        m_pChannel->Broadcast("Return_" + m_strChannel, reinterpret_cast<WPARAM>(window), 0);
}

void CInterProcCommPortBorrow::ReturnBorrowed()
{
    CString name;
    HWND window;
    {
        // Name and window are taken and the name cleared in one locked step, so of two threads
        // only one gives the port back. The lock must end before WriteNameAndReturn, because
        // WriteName locks the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_strBorrowed.IsEmpty())
            return;
        name = m_strBorrowed;
        window = m_hWindow;
        m_strBorrowed.Empty();
    }
    WriteNameAndReturn(window, name);
}

void CInterProcCommPortBorrow::RecordBorrowed(const CString& name)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strBorrowed = name;
    }
    // Set after the name is stored, so a woken waiter finds it with BorrowedName.
    m_evReply.Set();
}

void CInterProcCommPortBorrow::Reply(HWND asker, LPARAM param)
{
    // Window() takes m_mutex, so Reply must not be called with that lock held.
    if (m_pChannel)
        m_pChannel->Post(asker, "Reply_" + m_strChannel, reinterpret_cast<WPARAM>(Window()), param);
}

void CInterProcCommPortBorrow::Attach(HWND window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hWindow = window;
}

HWND CInterProcCommPortBorrow::Window() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hWindow;
}

CString CInterProcCommPortBorrow::BorrowedName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strBorrowed;
}

/*
 * Appends bytes to one file through a raw descriptor and keeps the first error, which blocks later
 * writes and makes the close report failure. Open sets the descriptor, a handle on the folder and
 * two sizes: all bytes taken, and bytes up to the last whole line. Write moves both sizes on
 * through Taken and, when it fails, uses them to cut off a half-written line. Close and Discard
 * reach the file through the folder handle, so a folder renamed meanwhile does not mislead them.
 */
#include "CStorageFile.h"

#include "platform/CodePage1252.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

CStorageFile::~CStorageFile()
{
    Close();
}

// For "/data/run.csv" this gives "/data/.~lock.run.csv#"; a path without a slash gives a name in
// the current directory.
CString CStorageFile::OfficeLockFileOf(const CString& path)
{
    const std::string& p = path.str();
    const size_t slash = p.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    return CString((dir + ".~lock." + name + "#").c_str());
}

bool CStorageFile::IsLockedElsewhere(const CString& path)
{
    if (access(OfficeLockFileOf(path).GetString(), F_OK) == 0)
        return true;
    const int fd = open(path.GetString(), O_RDONLY | O_CLOEXEC);
    // A file that is missing or cannot be read counts as not locked.
    if (fd < 0)
        return false;
    // An flock is held per open file description: our own test open competes like a stranger.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

CStorageFile::OpenResult CStorageFile::Open(const CString& path, bool exclusive, bool createNew)
{
    Close();
    m_iError = 0;
    m_bLost = false;
    m_strPath = path;
    // Checked before the open, because O_CREAT would otherwise leave a new empty file behind a
    // refusal.
    if (exclusive && access(OfficeLockFileOf(path).GetString(), F_OK) == 0)
        return OPEN_IN_USE;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (createNew ? O_EXCL : 0);
    const int fd = open(path.GetString(), flags, 0666);
    if (fd < 0)
    {
        m_iError = errno;
        return OPEN_FAILED;
    }
    if (exclusive && flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        // errno is read before the close below, which may overwrite it.
        const bool busy = errno == EWOULDBLOCK;
        m_iError = errno;
        close(fd);
        return busy ? OPEN_IN_USE : OPEN_FAILED;
    }
    // Without O_APPEND the position starts at 0, and the first write would overwrite existing
    // rows.
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0)
    {
        m_iError = errno;
        close(fd);
        return OPEN_FAILED;
    }
    m_fd = fd;
    m_iSize = m_iWholeSize = static_cast<int64_t>(end);
    const std::string& p = path.str();
    const size_t slash = p.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? "/"
                                                          : p.substr(0, slash);
    // A failure here is no error of the open: Close and Discard then go by the full path.
    m_dirFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return OPEN_OK;
}

const char* CStorageFile::BaseName() const
{
    const char* path = m_strPath.GetString();
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void CStorageFile::CloseFolder()
{
    if (m_dirFd >= 0)
        close(m_dirFd);
    m_dirFd = -1;
}

void CStorageFile::Taken(const char* data, size_t taken)
{
    if (!m_strLineEnd.empty())
    {
        // With size 100, line end CR LF and the 7 bytes "1;2", CR LF, "3;", the match is at 3: the
        // whole size becomes 105 and the size 107. A failed write would cut back to 105.
        const size_t at = std::string_view(data, taken).rfind(m_strLineEnd);
        if (at != std::string_view::npos)
            m_iWholeSize = m_iSize + static_cast<int64_t>(at + m_strLineEnd.size());
    }
    m_iSize += static_cast<int64_t>(taken);
}

bool CStorageFile::Write(const char* data, size_t length)
{
    if (m_fd < 0 || m_iError != 0)
        return false;
    size_t taken = 0;
    while (taken < length)
    {
        const ssize_t n = write(m_fd, data + taken, length - taken);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            m_iError = n < 0 ? errno : EIO;
            // Must precede the cut, since the part taken may itself hold line ends that move the
            // whole size on.
            Taken(data, taken);
            // A full disk takes part of a row: the file keeps its whole lines only.
            if (!m_strLineEnd.empty() && m_iWholeSize < m_iSize)
                Truncate(m_iWholeSize);
            return false;
        }
        taken += static_cast<size_t>(n);
    }
    Taken(data, length);
    return true;
}

bool CStorageFile::Write(const CString& text)
{
    const std::string bytes = FileBytesOf(text.str());
    return Write(bytes.data(), bytes.size());
}

bool CStorageFile::Close()
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    m_fd = -1;
    // A file whose folder went meanwhile took every write and closes fine, but nobody can find
    // it any more: it counts as lost.
    struct stat opened
    {
    };
    struct stat named
    {
    };
    // It is looked for in its folder, wherever that folder has gone: a renamed folder still holds
    // it complete. Also after a failed write, so that no message names a file that is gone.
    const int lookup =
        m_dirFd >= 0 ? fstatat(m_dirFd, BaseName(), &named, 0) : stat(m_strPath.GetString(), &named);
    // Inode and device are compared too, so another file put under the same name also counts as
    // lost.
    m_bLost = fstat(fd, &opened) == 0 && (opened.st_nlink == 0 || lookup != 0 ||
                                          named.st_ino != opened.st_ino || named.st_dev != opened.st_dev);
    if (m_bLost && m_iError == 0)
        m_iError = ENOENT;
    if (close(fd) != 0 && m_iError == 0)
        m_iError = errno;
    CloseFolder();
    return m_iError == 0;
}

void CStorageFile::Discard()
{
    // After a Close the folder handle is gone, so the name is removed by its path.
    if (m_dirFd >= 0)
        unlinkat(m_dirFd, BaseName(), 0);
    else
        unlink(m_strPath.GetString());
    CloseFolder();
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;
    try
    {
        std::thread([fd] { close(fd); }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread could be started, so the caller waits for the close itself.
        close(fd);
    }
}

int64_t CStorageFile::Size() const
{
    struct stat st
    {
    };
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool CStorageFile::Truncate(int64_t size)
{
    // ftruncate leaves the write position alone; without the seek the next write would leave a gap
    // of zero bytes.
    if (m_fd < 0 || ftruncate(m_fd, static_cast<off_t>(size)) != 0 || lseek(m_fd, size, SEEK_SET) < 0)
        return false;
    m_iSize = size;
    m_iWholeSize = std::min(m_iWholeSize, size);
    return true;
}

bool CStorageFile::Sync()
{
    if (m_fd < 0)
        return false;
    if (fdatasync(m_fd) != 0)
    {
        // The kept error also stops every later Write until the next Open.
        if (m_iError == 0)
            m_iError = errno;
        return false;
    }
    return true;
}

int CreateStorageDirectory(const CString& directory)
{
    if (mkdir(directory.GetString(), 0777) == 0)
        return 0;
    switch (errno)
    {
    case EEXIST:
        // mkdir reports EEXIST for a plain file of that name too, so 183 does not prove that a
        // folder is there.
        return 183;
    case ENOENT:
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    default:
        return errno;
    }
}

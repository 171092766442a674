#pragma once
// One storage file, opened for writing without truncation and appended to. "Exclusive" is an
// advisory lock: a lock held by another process, or the lock file a spreadsheet leaves beside a
// document it has open (".~lock.<name>#"), counts as "in use". Writes are looped over short
// writes; the first failure is kept, so that the close can tell whether the file is complete.
// With a line end set, what a failed write left half written is cut back to the last whole line,
// so that a program reading the file meets no cut row.

#include "platform/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CStorageFile
{
public:
    enum OpenResult
    {
        OPEN_OK = 0,
        OPEN_IN_USE = 1, // locked elsewhere
        OPEN_FAILED = 2  // could not be created or opened (errno in LastError)
    };

    CStorageFile() = default;
    ~CStorageFile();
    CStorageFile(const CStorageFile&) = delete;
    CStorageFile& operator=(const CStorageFile&) = delete;

    // Opens or creates path for writing and moves to its end. exclusive: take the lock.
    // createNew: fail when the file exists already.
    OpenResult Open(const CString& path, bool exclusive, bool createNew = false);
    bool IsOpen() const { return m_fd >= 0; }
    // The line end of the file's rows (kept over opens). A line end split over two writes is not
    // seen: each write should end its lines.
    void SetLineEnd(const CString& lineEnd) { m_strLineEnd = lineEnd.str(); }
    // False once any write failed; nothing is written after a failure. With a line end set, the
    // file then ends with the last line end written since the open (or where the open found it).
    bool Write(const char* data, size_t length);
    // A text goes to the file in code page 1252, as the programs reading these files expect.
    bool Write(const CString& text);
    // Closes; false when a write or the close itself failed, or the file no longer stands under
    // its name in its folder (ENOENT): a folder renamed meanwhile still holds it under its name,
    // one deleted does not. Without an open file: true.
    bool Close();
    // The last close found the file gone from its folder, whatever else failed before.
    bool Lost() const { return m_bLost; }
    // Removes the file from its folder, also where that folder has moved meanwhile: its name goes
    // at once, its space when a thread of its own has closed it (the system gives a long file's
    // blocks back slowly).
    void Discard();
    // Size on disk; -1 without an open file.
    int64_t Size() const;
    // Cuts the open file to size bytes; a write goes on from there.
    bool Truncate(int64_t size);
    // Flushes to the disk.
    bool Sync();
    const CString& Path() const { return m_strPath; }
    // The first errno that failed a write or the close; 0 while all went well.
    int LastError() const { return m_iError; }
    bool Failed() const { return m_iError != 0; }

    // True when another process holds the file's lock or a lock file stands beside it.
    static bool IsLockedElsewhere(const CString& path);
    // The lock file an office suite writes beside a document it has open.
    static CString OfficeLockFileOf(const CString& path);

private:
    // The open file's name inside its folder, and the folder itself, which keeps it when the
    // folder is renamed.
    const char* BaseName() const;
    void CloseFolder();
    // Counts taken bytes of data as written; the last line end among them marks the file whole
    // up to there.
    void Taken(const char* data, size_t taken);

    int m_fd = -1;
    int m_dirFd = -1;
    int m_iError = 0;
    bool m_bLost = false;
    CString m_strPath;
    std::string m_strLineEnd;
    // The file's size as our writes left it, and the size up to which it holds whole lines.
    int64_t m_iSize = 0;
    int64_t m_iWholeSize = 0;
};

// Creates one folder level: 0 when created, else the system error the storage reports: 183 when it
// exists already, 3 when its parent is missing or no folder, 5 when access is denied, any other
// errno as it is.
int CreateStorageDirectory(const CString& directory);

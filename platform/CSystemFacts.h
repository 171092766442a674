#pragma once
// Facts about the machine and the user that the program reports and derives defaults from,
// behind a seam so that tests can describe any machine.

#include "CString.h"

class ISystemFacts
{
public:
    virtual ~ISystemFacts() = default;
    // False when the variable is not set.
    virtual bool GetVariable(const char* name, CString& value) const = 0;
    // Empty when unknown.
    virtual CString HostName() const = 0;
    // Full path of the running program file; empty when unknown.
    virtual CString ExecutablePath() const = 0;
    // The user's documents folder (XDG); empty when unknown.
    virtual CString DocumentsFolder() const = 0;
    // The decimal separator of the user's locale, which may differ from the process's (the
    // process stays in the C locale); empty when the user's locale cannot be loaded.
    virtual CString UserDecimalSeparator() const = 0;
    // Kernel name, release and machine (uname); false when unknown.
    virtual bool KernelInfo(CString& sysname, CString& release, CString& machine) const = 0;
    // The text of /etc/os-release; empty when missing.
    virtual CString OsReleaseText() const = 0;
    virtual int ProcessorCount() const = 0;
};

class CSystemFacts : public ISystemFacts
{
public:
    bool GetVariable(const char* name, CString& value) const override;
    CString HostName() const override;
    CString ExecutablePath() const override;
    CString DocumentsFolder() const override;
    CString UserDecimalSeparator() const override;
    bool KernelInfo(CString& sysname, CString& release, CString& machine) const override;
    CString OsReleaseText() const override;
    int ProcessorCount() const override;

    static CSystemFacts& Instance();
};

// Makes the folder with mode 0700 unless it exists; true only when it is a real directory (not
// a link) of this user that no one else may enter, so a folder another user prepared in a
// shared place is never used.
bool MakePrivateFolder(const CString& path);

#pragma once
// Why a port could not be opened, in words the user can act on. A permission failure names the
// device, the group that may open it and the command that puts the account into that group.

#include "platform/CString.h"
#include "platform/WinTypes.h"

// The text of a port the account may not open (German id; the language blocks follow it). It has
// placeholders: PortOpenFailureText fills them in.
constexpr UINT PORT_TEXT_NO_PERMISSION = 13148;

bool IsPermissionErrno(int openErrno);
// An errno of a read or write that says the device is no longer there.
bool IsDeviceGoneErrno(int ioErrno);
// The group that owns a device node ("dialout" when it cannot be read) and the account's name.
CString DeviceGroupName(const CString& devicePath);
CString CurrentUserName();
// The text for an open that failed with openErrno: the permission text filled in, the busy text
// for EBUSY, otherwise the plain "could not be opened".
CString PortOpenFailureText(int openErrno, const CString& devicePath, int languageOffset);

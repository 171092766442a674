#pragma once
// The one table of registered message numbers in the process: window messages registered by
// name and the port library's inter-process messages draw from it, so two names never share a
// number. Numbers run from 0xC000, where the framework's registered messages lay, to 0xFFFF.

#include "CString.h"
#include "WinTypes.h"

constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;

// The number of a message name, the same for every caller; 0 for an empty name or a full table.
UINT RegisterMessageName(const CString& name);
// The name a number was registered for; empty when it was not.
CString RegisteredMessageName(UINT id);

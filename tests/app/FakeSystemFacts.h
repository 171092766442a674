/*
 * Answers ISystemFacts from public fields, so code under test can be shown a chosen machine
 * without touching the real one. The fields are read at the time of the call, so a test may change
 * one between two calls. No environment variable is set to begin with.
 */
#pragma once
// A machine described by the test.

#include "platform/CSystemFacts.h"

#include <map>
#include <string>

class CFakeSystemFacts : public ISystemFacts
{
public:
    std::map<std::string, std::string> variables;
    CString hostName = "bench-pc";
    CString executable = "/opt/tormeda/bin/tormeda";
    CString documents = "/home/anna/Dokumente";
    CString decimalSeparator = ",";
    bool hasKernel = true;
    CString sysname = "Linux", release = "6.1.0-18-amd64", machine = "x86_64";
    CString osRelease = "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
    int processors = 8;

    // An unset name leaves value alone; a variable set to an empty text counts as found.
    bool GetVariable(const char* name, CString& value) const override
    {
        auto it = variables.find(name);
        if (it == variables.end())
            return false;
        value = it->second;
        return true;
    }
    CString HostName() const override { return hostName; }
    CString ExecutablePath() const override { return executable; }
    CString DocumentsFolder() const override { return documents; }
    CString UserDecimalSeparator() const override { return decimalSeparator; }
    // The texts are filled in even when the answer is false, so a caller has to go by the result.
    bool KernelInfo(CString& s, CString& r, CString& m) const override
    {
        s = sysname;
        r = release;
        m = machine;
        return hasKernel;
    }
    CString OsReleaseText() const override { return osRelease; }
    int ProcessorCount() const override { return processors; }
};

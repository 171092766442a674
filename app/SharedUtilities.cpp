#include "SharedUtilities.h"

#include "platform/CPrompt.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <unistd.h>

CString GetUsbPortTypeName(const CString& portName)
{
    if (portName.Find("varnholt usb") >= 0)
        return CString("varnholt usb");
    return CString("(!)ERROR UNKNOWN PORT! THIS IS IMPOSSIBLE");
}

CString GetPortIndexFromName(const CString& portName, bool report, IPromptService* prompt)
{
    CString rest = portName;
    const int bracket = rest.Find('[');
    if (bracket >= 0)
        rest.Delete(0, bracket + 1);
    CString index;
    if (rest.Left(3) == "COM")
        index = rest.Mid(3).SpanIncluding("0123456789");
    if (report && index.IsEmpty() && prompt)
        prompt->MessageBox("can't define port ( index number ) for <" + portName + ">", CString(), 0);
    return index;
}

void FormatDeviceTypeName(int number, int languageOffset, CString& typeName)
{
    const bool knownLanguage =
        languageOffset == 0 || languageOffset == 1000 || languageOffset == 2000 || languageOffset == 3000;
    if (knownLanguage && typeName == "KV-USB")
        typeName = CString::Formatted("KV-%d", number);
}

void RemoveFileNoThrow(const CString& path, IPromptService& prompt)
{
    if (::unlink(path.GetString()) == 0 || errno == ENOENT)
        return;
    prompt.MessageBox(CString::Formatted("File %20s cannot be removed\n", path.GetString()), CString(), 0);
}

bool IsSingleChar(const CString& text, char c)
{
    return text.GetLength() == 1 && text[0] == c;
}

namespace
{
// |x| truncated to a 32-bit integer. What does not fit truncates to INT_MIN, whose magnitude stays
// INT_MIN and so counts as small: the reset state of the angle hold (-2147483649.0) is small.
int Magnitude(double x)
{
    const double t = std::trunc(x);
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return INT_MIN;
    const int v = static_cast<int>(t);
    return v == INT_MIN ? INT_MIN : (v < 0 ? -v : v);
}
} // namespace

// After a reset every value above 2500 answers true until a small value was stored; from then on
// only a jump from a stored small value to one of at least 5000 answers true, and after such a
// jump a small value must be stored again before the next one.
bool DetectValueJump(bool enabled, double value, double limit, double* stored)
{
    bool jump = false;
    if (enabled)
    {
        const int m = Magnitude(value);
        if (m >= 5000)
        {
            jump = Magnitude(*stored) <= 2500;
            *stored = 2147483647.0;
        }
        else if (m <= 2500)
            *stored = value;
    }
    return limit >= *stored || jump;
}

bool ZeroAngleOnJump(bool enabled, double value, double limit, double* stored, IAngleZeroing& protocol)
{
    if (!enabled || !DetectValueJump(enabled, value, limit, stored))
        return false;
    if (protocol.IsStreamingMode())
        protocol.COM_ZMCOMConfgSetAngleToZeroSOSM();
    else
        protocol.COM_ZMCOMConfgSetAngleToZero();
    return true;
}

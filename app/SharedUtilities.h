#pragma once
// Small functions that the protocol, the frame, the pages and the storage share.

#include "platform/CString.h"

class IPromptService;

// What the angle zeroing needs of the protocol.
class IAngleZeroing
{
public:
    virtual ~IAngleZeroing() = default;
    // Whether the sensor streams its values (else the program polls them).
    virtual bool IsStreamingMode() const = 0;
    virtual void COM_ZMCOMConfgSetAngleToZero() = 0;
    virtual void COM_ZMCOMConfgSetAngleToZeroSOSM() = 0;
};

// "varnholt usb" for a port of the maker's USB adapter (case-sensitive), else an error text.
CString GetUsbPortTypeName(const CString& portName);
// The digits of "COMn" after the first '[' of the name (or at its start without one); empty
// when there are none. With report set, an empty result is told through the prompt service.
CString GetPortIndexFromName(const CString& portName, bool report, IPromptService* prompt = nullptr);
// "KV-USB" becomes "KV-" and the number, for the four languages.
void FormatDeviceTypeName(int number, int languageOffset, CString& typeName);
// Deletes a file; every failure but a missing file is told through the prompt service.
void RemoveFileNoThrow(const CString& path, IPromptService& prompt);
bool IsSingleChar(const CString& text, char c);

// Watches a value for a jump from small (magnitude at most 2500) to large (at least 5000); see
// the definition for the exact rule. stored keeps the state between calls.
bool DetectValueJump(bool enabled, double value, double limit, double* stored);
// Zeros the angle through the protocol when DetectValueJump answers true.
bool ZeroAngleOnJump(bool enabled, double value, double limit, double* stored, IAngleZeroing& protocol);

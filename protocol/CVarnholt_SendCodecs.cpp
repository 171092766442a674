// The field codecs of CVarnholt_Send: big-endian integers, coded decimals, code tables, dates,
// six-bit characters and the device names by stator type.

#include "CVarnholt_Send.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace
{
// The position in this string is the six-bit code: 0 to 25 are lower case, 26 to 51 upper case, 52
// to 61 digits, 62 a blank and 63 a question mark. Reordering it would change every decoded text.
const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ?";

struct AccuracyRow
{
    BYTE code;
    double value;
    const char* text;
};
// The row number is handed out as the index by VarnSend_DecodeAccuracyClass, so moving a row
// changes what callers receive.
const AccuracyRow kAccuracy[] = {
    {40, 3.0, "3.0"},    {60, 2.0, "2.0"},  {80, 1.0, "1.0"},    {100, 0.5, "0.5"}, {120, 0.3, "0.3"},
    {140, 0.25, "0.25"}, {160, 0.2, "0.2"}, {180, 0.15, "0.15"}, {200, 0.1, "0.1"}, {220, 0.05, "0.05"}};

struct PulsesRow
{
    BYTE code;
    DWORD pulses;
};
// The codes jump from 8 to 20 for the 1000-pulse wheel.
const PulsesRow kPulses[] = {{1, 6},   {2, 30},  {3, 60},  {4, 90},   {5, 120},
                             {6, 180}, {7, 360}, {8, 720}, {20, 1000}};
} // namespace

// High byte first: 1000 is 0x03E8 and gives 0x03 and 0xE8. A value above 65535 returns false but
// still sets the bytes, to 0x8000, which a calibration gain reads back as 1.0. Only the result
// tells a replaced value from a real 32768.
bool CVarnholt_Send::VarnSend_EncodeU16(DWORD value, BYTE& high, BYTE& low)
{
    if (value > 65535)
    {
        high = 0x80;
        low = 0x00;
        return false;
    }
    high = static_cast<BYTE>(value >> 8);
    low = static_cast<BYTE>(value & 0xFF);
    return true;
}

// Two's complement, high byte first: -2 gives 0xFF and 0xFE. The range is symmetric, so -32768 is
// refused too. On refusal both outputs stay untouched, unlike in VarnSend_EncodeU16, and WriteS16
// relies on that.
bool CVarnholt_Send::VarnSend_EncodeS16(int value, BYTE& high, BYTE& low)
{
    if (value < -32767 || value > 32767)
        return false;
    const auto word = static_cast<uint16_t>(static_cast<int16_t>(value));
    high = static_cast<BYTE>(word >> 8);
    low = static_cast<BYTE>(word & 0xFF);
    return true;
}

// A null pointer skips its byte. Bits above 31 are dropped without notice.
void CVarnholt_Send::VarnSend_SplitU32(uint64_t value, BYTE* b31_24, BYTE* b23_16, BYTE* b15_8, BYTE* b7_0)
{
    if (b31_24)
        *b31_24 = static_cast<BYTE>((value >> 24) & 0xFF);
    if (b23_16)
        *b23_16 = static_cast<BYTE>((value >> 16) & 0xFF);
    if (b15_8)
        *b15_8 = static_cast<BYTE>((value >> 8) & 0xFF);
    if (b7_0)
        *b7_0 = static_cast<BYTE>(value & 0xFF);
}

// The result is the three-digit mantissa times ten to the power of the first digit minus 2. 0x0125
// gives "1.25", 0x1250 gives "25.0" and then "25", 0x3500 gives "5000.0" and then "5000", 0x4500
// gives "50000". From 0xFFFF upwards the text is empty, which also keeps the hex form at exactly
// four digits.
CString CVarnholt_Send::VarnSend_DecodeCodedDecimal(CString& out, DWORD value)
{
    out.Empty();
    if (value >= 0xFFFF)
        return out;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(value));
    // The first digit places the decimal point, the other three are the mantissa, as characters.
    const int p = (hex[0] <= '9') ? hex[0] - '0' : hex[0] - 'a' + 10;
    const std::string m(hex + 1, 3);
    std::string t;
    switch (p)
    {
    case 0:
        t = m.substr(0, 1) + "." + m.substr(1);
        break;
    case 1:
        t = m.substr(0, 2) + "." + m.substr(2);
        break;
    case 2:
        t = m + ".0";
        break;
    case 3:
        t = m + "0.0";
        break;
    default:
        t = m + std::string(static_cast<size_t>(p - 2), '0');
        break;
    }
    // Leading zeros go first, which may leave the point in front: "0.50" becomes ".50" and gets
    // one zero back. An all-zero text without a point, as from 0x4000, ends up empty.
    const size_t firstNonZero = t.find_first_not_of('0');
    t = (firstNonZero == std::string::npos) ? std::string() : t.substr(firstNonZero);
    if (!t.empty() && t[0] == '.')
        t.insert(t.begin(), '0');
    // Trailing zeros are cut only behind a decimal point; without this test "50000" would shrink
    // to "5".
    if (t.find('.') != std::string::npos)
    {
        while (!t.empty() && t.back() == '0')
            t.pop_back();
        if (!t.empty() && t.back() == '.')
            t.pop_back();
    }
    out = CString(t);
    return out;
}

// An empty or unparsable text yields 0.0, so the result alone cannot tell a missing value from a
// coded zero.
double CVarnholt_Send::VarnSend_CodedDecimalValue(DWORD value)
{
    CString text;
    VarnSend_DecodeCodedDecimal(text, value);
    double d = 0.0;
    if (text.IsEmpty() || !ParseDoubleC(text.str(), d))
        return 0.0;
    return d;
}

// An unknown code gives index -1, the value 3.0 and the text "(def) 3.0". Code 40 has the same
// value but index 0 and the plain text "3.0".
CString CVarnholt_Send::VarnSend_DecodeAccuracyClass(CString& out, BYTE code, int* index, double* classValue)
{
    int idx = -1;
    double value = 3.0;
    out = "(def) 3.0";
    for (int i = 0; i < static_cast<int>(std::size(kAccuracy)); ++i)
    {
        if (kAccuracy[i].code == code)
        {
            idx = i;
            value = kAccuracy[i].value;
            out = kAccuracy[i].text;
            break;
        }
    }
    if (index)
        *index = idx;
    if (classValue)
        *classValue = value;
    return out;
}

CString CVarnholt_Send::VarnSend_DecodeAccuracyClass(BYTE code, int* index, double* classValue)
{
    CString text;
    return VarnSend_DecodeAccuracyClass(text, code, index, classValue);
}

// An unknown code falls back to 60 pulses, the same number and text as code 3. Only the index
// separates them: -2 for the fallback, 2 for the real row.
CString CVarnholt_Send::VarnSend_DecodePulsesPerRev(CString& out, BYTE code, int* index, DWORD* pulses)
{
    int idx = -2;
    DWORD value = 60;
    for (int i = 0; i < static_cast<int>(std::size(kPulses)); ++i)
    {
        if (kPulses[i].code == code)
        {
            idx = i;
            value = kPulses[i].pulses;
            break;
        }
    }
    out.Format("%u", static_cast<unsigned>(value));
    if (index)
        *index = idx;
    if (pulses)
        *pulses = value;
    return out;
}

// The seconds stand high byte first in block bytes 1 to 4, which are frame bytes 7 to 10. They are
// unsigned, so an erased date of four 0xFF bytes becomes a time in 2106, not -1.
void CVarnholt_Send::VarnSend_DecodeDate(const CString& reply, int64_t* date, std::tm* tmDate, DWORD* seconds)
{
    const CString f = VarnSend_PadFrame(reply);
    const unsigned char* p = f.bytes();
    const DWORD s = (DWORD(p[7]) << 24) | (DWORD(p[8]) << 16) | (DWORD(p[9]) << 8) | DWORD(p[10]);
    if (date)
        *date = static_cast<int64_t>(s);
    if (seconds)
        *seconds = s;
    if (tmDate)
    {
        const time_t t = static_cast<time_t>(s);
        std::tm local = {};
        if (!localtime_r(&t, &local))
            local = {};
        // The month is stored as 1 to 12 and the year in full, so the structure must not go to
        // mktime or strftime without undoing this.
        local.tm_mon += 1;
        local.tm_year += 1900;
        *tmDate = local;
    }
}

char CVarnholt_Send::VarnSend_FilterTextChar(int code)
{
    return (code >= 0 && code < 64) ? kAlphabet[code] : '?';
}

// The revision and the digital input matter only for stator type 5 with a nonzero deviceKind:
// revision 5 without the input gives "AMX-USB", revision 6 "AMX-USB2". The flag is inverted, so 0
// means that the input exists and adds the suffix.
CString CVarnholt_Send::VarnSend_GetDeviceName(CString& out, BYTE statorType, BYTE statorRev, BYTE deviceKind,
                                               BYTE noDigitalInput, int languageOffset)
{
    // German serves the offsets 0, 2000 and 3000, English every other one.
    const bool german = languageOffset == 0 || languageOffset == 2000 || languageOffset == 3000;
    switch (statorType)
    {
    case 1:
    case 2:
        out = german ? "unbekannt" : "unknown";
        break;
    case 3:
        out = "KV-XF";
        break;
    case 4:
        out = "KV-RS485";
        break;
    case 5:
        if (deviceKind == 0)
            out = "PQ-USB";
        else
        {
            out = statorRev < 6 ? "AMX-USB" : "AMX-USB2";
            if (noDigitalInput == 0)
                out += german ? " mit Digitaleingang" : " with digital input";
        }
        break;
    case 6:
        out = "KVE-DSP";
        break;
    case 7:
        out = "KV-USB";
        break;
    case 8:
        out = german ? "RS485 Speicher" : "RS485 memory";
        break;
    default:
        if (german)
            out.Format("n.a. [Stator Typ %d|Rev %d]322421234434", statorType, statorRev);
        else
            out.Format("n.a. [Stator Typ %d|Rev %d]322421234435", statorType, statorRev);
        break;
    }
    return out;
}

CString CVarnholt_Send::VarnSend_GetDeviceName(BYTE statorType, BYTE statorRev, BYTE deviceKind,
                                               BYTE noDigitalInput, int languageOffset)
{
    CString text;
    return VarnSend_GetDeviceName(text, statorType, statorRev, deviceKind, noDigitalInput, languageOffset);
}

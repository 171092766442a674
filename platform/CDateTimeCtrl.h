#pragma once
// Date and time picker (QDateTimeEdit, no calendar popup). SetFormat takes the Windows picture
// strings, quoted literals included; Set/GetTime exchange a 64-bit time (seconds since 1970)
// shown as local time. Every change the user makes reports DTN_DATETIMECHANGE; SetTime does
// not, so code that sets a time and then calls its handler runs it once.

#include "CWnd.h"

#include <cstdint>

constexpr DWORD DTS_UPDOWN = 0x1;
constexpr DWORD DTS_RIGHTALIGN = 0x20;
constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);
constexpr DWORD GDT_VALID = 0;

struct SYSTEMTIME
{
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

struct NMDATETIMECHANGE
{
    NMHDR nmhdr;
    DWORD dwFlags = GDT_VALID;
    SYSTEMTIME st;
};

// A Windows date/time picture ("dd'.'MM'.'yyyy HH':'mm") as Qt's display format.
QString QtDateTimeFormat(const char* picture);

class CDateTimeCtrl : public CWnd
{
public:
    CDateTimeCtrl() = default;

    BOOL Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create("SysDateTimePick32", "", style, rect, parent, id);
    }
    using CWnd::Create;

    BOOL SetFormat(const char* picture);
    BOOL SetTime(int64_t time);
    BOOL SetTime(const SYSTEMTIME& st);
    // Returns GDT_VALID with time set.
    DWORD GetTime(int64_t& time) const;
    DWORD GetTime(SYSTEMTIME& st) const;

    CString GetWindowText() const override;
    using CWnd::GetWindowText;

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
};

#pragma once
// The record of one owner-drawn menu item: its text (UTF-16, with "&" mnemonics and an
// optional tab before the accelerator text) and where its image lies.

#include "platform/CString.h"
#include "platform/WinDefs.h"

#include <string>

class ODMenuData
{
public:
    // Text in and out as UTF-8, the program's narrow encoding.
    void SetAnsiString(const char* text);
    CString GetString() const;
    void SetWideString(const char16_t* text);
    const std::u16string& GetWideString() const { return m_pszText; }

    std::u16string m_pszText;
    int m_nXOffset = -1;
    int m_nGlobalOffset = -1;
    int m_nIconNormal = -1;
    UINT m_nFlags = 0;
    uintptr_t m_nID = 0;
    BOOL m_bSynced = FALSE;
};

/*
 * Keeps an item count of its own beside the control's list: ResetItems clears it, AddItem raises
 * it, and FindItemData searches only that many items, so one added without AddItem can be missed.
 */
#include "CKombiBox.h"

void CKombiBox::ResetItems()
{
    m_nCount = 0;
    ResetContent();
}

int CKombiBox::AddItem(const CString& text, DWORD data)
{
    ++m_nCount;
    const int index = AddString(text);
    return SetItemData(index, data);
}

int CKombiBox::FindItemData(DWORD value) const
{
    int found = -1;
    int matches = 0;
    DWORD last = 0;
    for (UINT i = 0; i < m_nCount && last != static_cast<DWORD>(CB_ERR); ++i)
    {
        last = static_cast<DWORD>(GetItemData(static_cast<int>(i)));
        if (last == value)
        {
            found = static_cast<int>(i);
            ++matches;
        }
    }
    return matches == 1 ? found : -1;
}

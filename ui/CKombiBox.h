#pragma once
// A combo box whose items carry a value, selected by value.

#include "platform/CComboBox.h"

class CKombiBox : public CComboBox
{
public:
    CKombiBox() = default;

    void ResetItems();
    // Counts the item even when the add fails; returns the result of setting the data.
    int AddItem(const CString& text, DWORD data);
    // The index of the one item carrying value; -1 when none or several do. The search ends
    // after an item whose data reads as CB_ERR.
    int FindItemData(DWORD value) const;

protected:
    UINT m_nCount = 0;
};

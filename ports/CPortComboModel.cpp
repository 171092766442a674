/*
 * Keeps a combo box's entries and selection in memory, with CB_ERR standing for no selection or no
 * match.
 */
#include "IPortComboBox.h"

void CPortComboModel::ResetContent()
{
    m_items.clear();
    m_iCurSel = CB_ERR;
}

int CPortComboModel::AddString(const CString& text)
{
    size_t at = m_items.size();
    if (m_bSorted)
    {
        at = 0;
        // Passing equal entries too puts a duplicate after those already there.
        while (at < m_items.size() && m_items[at].CompareNoCase(text) <= 0)
            ++at;
    }
    m_items.insert(m_items.begin() + static_cast<long>(at), text);
    // Keeps the same entry selected: with index 1 selected, an insertion at 1 moves the selection
    // to 2.
    if (m_iCurSel >= static_cast<int>(at))
        ++m_iCurSel;
    return static_cast<int>(at);
}

int CPortComboModel::FindString(int start, const CString& prefix) const
{
    const int count = GetCount();
    if (count == 0)
        return CB_ERR;
    // The search starts after start and wraps round, ending with start itself: of 3 entries, start
    // 1 tries 2, 0, 1.
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int k = 0; k < count; ++k)
    {
        const int i = (first + k) % count;
        if (m_items[i].Left(prefix.GetLength()).CompareNoCase(prefix) == 0)
            return i;
    }
    return CB_ERR;
}

int CPortComboModel::SetCurSel(int index)
{
    if (index < 0 || index >= GetCount())
    {
        m_iCurSel = CB_ERR;
        return CB_ERR;
    }
    return m_iCurSel = index;
}

int CPortComboModel::SelectString(int start, const CString& prefix)
{
    int i = FindString(start, prefix);
    if (i != CB_ERR)
        m_iCurSel = i;
    return i;
}

CString CPortComboModel::GetLBText(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[index] : CString();
}

#pragma once
// What the port library needs of a combobox, with the framework combobox's rules: a sorted box
// inserts in case-insensitive order, FindString looks for a case-insensitive prefix after the
// start index (wrapping round; -1 searches from the top), and indexes are -1 (CB_ERR) on failure.
// The pages put a real combobox behind it; CPortComboModel keeps the entries itself.

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <vector>

class IPortComboBox
{
public:
    virtual ~IPortComboBox() = default;
    virtual void ResetContent() = 0;
    virtual int AddString(const CString& text) = 0;
    virtual int FindString(int start, const CString& prefix) const = 0;
    virtual int SetCurSel(int index) = 0;
    virtual int SelectString(int start, const CString& prefix) = 0;
    virtual int GetCount() const = 0;
    virtual int GetCurSel() const = 0;
    virtual CString GetLBText(int index) const = 0;
};

class CPortComboModel : public IPortComboBox
{
public:
    explicit CPortComboModel(bool sorted = true) : m_bSorted(sorted) {}
    void ResetContent() override;
    int AddString(const CString& text) override;
    int FindString(int start, const CString& prefix) const override;
    int SetCurSel(int index) override;
    int SelectString(int start, const CString& prefix) override;
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    int GetCurSel() const override { return m_iCurSel; }
    CString GetLBText(int index) const override;

private:
    bool m_bSorted;
    std::vector<CString> m_items;
    int m_iCurSel = CB_ERR;
};

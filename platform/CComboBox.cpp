/*
 * Drives a QComboBox through the Windows combo calls and messages. WindowProc unpacks the CB_
 * messages it handles and passes them to the methods, which work on the Qt widget directly, so
 * items, selection and item data live there and not in this object. Methods that change the items,
 * the selection or the edit text block the widget's signals, so the handler connected in
 * CreateHost does not run for them. Without a host the calls do nothing or give CB_ERR, 0 or an
 * empty string.
 */
#include "CComboBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVariant>
#include <cstring>

namespace
{
// The height of the selection field; the template's height is the drop-down's.
constexpr int kFieldHeight = 21;
constexpr int kComboRowHeight = 15;
constexpr int kComboDataRole = Qt::UserRole + 1;

// Bytes outside A-Z pass through unchanged, so the bytes of a multi-byte UTF-8 character are
// compared as they are.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// With prefixOnly, a may be longer than b: "COM10" matches "com1", and an empty b matches any a.
// The length test comes first so that the loop never reads past the end of a.
bool EqualNoCase(const CString& a, const CString& b, bool prefixOnly)
{
    if (prefixOnly ? a.GetLength() < b.GetLength() : a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < b.GetLength(); ++i)
        if (FoldAscii(a.GetAt(i)) != FoldAscii(b.GetAt(i)))
            return false;
    return true;
}
} // namespace

int CompareAsciiNoCase(const CString& a, const CString& b)
{
    const int n = std::min(a.GetLength(), b.GetLength());
    for (int i = 0; i < n; ++i)
    {
        // Unsigned, so that UTF-8 bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        const auto x = static_cast<unsigned char>(FoldAscii(a.GetAt(i)));
        const auto y = static_cast<unsigned char>(FoldAscii(b.GetAt(i)));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With the common part equal, the shorter text comes first: "COM1" before "com10". "com10" and
    // "COM2" are settled earlier, at '1' against '2'.
    return a.GetLength() == b.GetLength() ? 0 : (a.GetLength() < b.GetLength() ? -1 : 1);
}

QWidget* CComboBox::CreateHost(QWidget* parent, DWORD style)
{
    auto* host = new CHost<QComboBox>(parent);
    const DWORD type = style & CBS_TYPEMASK;
    host->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
    // Enter in the edit field must not add the typed text to the list, as Qt does by default.
    host->setInsertPolicy(QComboBox::NoInsert);
    // Only a user's pick gets here: every programmatic change blocks the signals.
    QObject::connect(host, &QComboBox::currentIndexChanged, host,
                     [host](int)
                     {
                         if (CWnd* w = CWnd::FromWidget(host))
                             w->NotifyParent(CBN_SELCHANGE);
                     });
    return host;
}

// Needs the widget still at the template's height, which gives the row count before the resize
// cuts it to the field. A height of 96 gives (96 - 21) / 15 = 5 rows; a height under 51 gives 1,
// the least allowed.
void CComboBox::OnHostAttached()
{
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    if (!cb)
        return;
    const int dropHeight = cb->height();
    cb->setMaxVisibleItems(std::max(1, (dropHeight - kFieldHeight) / kComboRowHeight));
    cb->resize(cb->width(), kFieldHeight);
}

void CComboBox::ResetContent()
{
    ASSERT_GUI_THREAD();
    if (auto* cb = qobject_cast<QComboBox*>(m_host.data()))
    {
        const QSignalBlocker block(cb);
        cb->clear();
        if (cb->isEditable())
            cb->setEditText(QString());
    }
}

int CComboBox::AddString(const char* text)
{
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    if (!cb)
        return CB_ERR;
    int at = cb->count();
    if (m_dwStyle & CBS_SORT)
    {
        const CString s(text ? text : "");
        at = 0;
        // Passing over equal texts (<= 0) puts a new string after those it ties with. The scan
        // stops at the first greater item, so it finds the right place only while the list is in
        // order, which InsertString can break.
        while (at < cb->count() && CompareAsciiNoCase(GetLBText(at), s) <= 0)
            ++at;
    }
    return InsertString(at, text);
}

int CComboBox::InsertString(int index, const char* text)
{
    ASSERT_GUI_THREAD();
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    if (!cb || index > cb->count())
        return CB_ERR;
    if (index < 0)
        index = cb->count();
    const QSignalBlocker block(cb);
    const int current = cb->currentIndex();
    cb->insertItem(index, CString(text ? text : "").ToQString(), QVariant::fromValue<qulonglong>(0));
    // Qt selects the first item put into an empty combo; a Windows combo selects nothing.
    if (current < 0 && cb->currentIndex() >= 0)
        cb->setCurrentIndex(-1);
    return index;
}

int CComboBox::DeleteString(UINT index)
{
    ASSERT_GUI_THREAD();
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    if (!cb || static_cast<int>(index) >= cb->count())
        return CB_ERR;
    const QSignalBlocker block(cb);
    const int current = cb->currentIndex();
    cb->removeItem(static_cast<int>(index));
    // After the selected item is removed Qt would select a neighbour; here the selection is
    // cleared instead. When another item goes, Qt keeps the selected one and shifts its index if
    // needed.
    if (current == static_cast<int>(index))
        cb->setCurrentIndex(-1);
    return cb->count();
}

int CComboBox::GetCount() const
{
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    return cb ? cb->count() : 0;
}

int CComboBox::GetCurSel() const
{
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    return cb ? cb->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    ASSERT_GUI_THREAD();
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    if (!cb)
        return CB_ERR;
    const QSignalBlocker block(cb);
    if (index < 0 || index >= cb->count())
    {
        cb->setCurrentIndex(-1);
        return CB_ERR;
    }
    cb->setCurrentIndex(index);
    return index;
}

// On CB_ERR out keeps its old value, which is why the overload returning a CString gives an empty
// string for a bad index.
int CComboBox::GetLBText(int index, CString& out) const
{
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    if (!cb || index < 0 || index >= cb->count())
        return CB_ERR;
    out = CString::FromQString(cb->itemText(index));
    return out.GetLength();
}

CString CComboBox::GetLBText(int index) const
{
    CString s;
    GetLBText(index, s);
    return s;
}

int CComboBox::GetLBTextLen(int index) const
{
    CString s;
    return GetLBText(index, s);
}

int CComboBox::FindStringExact(int start, const char* text) const
{
    const int n = GetCount();
    const CString s(text ? text : "");
    // The search begins after start and wraps, so start itself is tried last: with 4 items and
    // start 2 the order is 3, 0, 1, 2. If start is the last index, first equals n and the modulo
    // brings it to 0. With no items the loop, and so the modulo, never runs.
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k)
    {
        const int i = (first + k) % n;
        if (EqualNoCase(GetLBText(i), s, false))
            return i;
    }
    return CB_ERR;
}

int CComboBox::SelectString(int start, const char* text)
{
    const int n = GetCount();
    const CString s(text ? text : "");
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k)
    {
        const int i = (first + k) % n;
        if (EqualNoCase(GetLBText(i), s, true))
            return SetCurSel(i);
    }
    return CB_ERR;
}

uintptr_t CComboBox::GetItemData(int index) const
{
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    if (!cb || index < 0 || index >= cb->count())
        return static_cast<uintptr_t>(CB_ERR);
    // An item whose data was never set reads as 0, since an invalid QVariant converts to 0.
    return static_cast<uintptr_t>(cb->itemData(index, kComboDataRole).toULongLong());
}

int CComboBox::SetItemData(int index, uintptr_t data)
{
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    if (!cb || index < 0 || index >= cb->count())
        return CB_ERR;
    cb->setItemData(index, QVariant::fromValue<qulonglong>(data), kComboDataRole);
    return 0;
}

void CComboBox::SetWindowText(const CString& text)
{
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    if (cb && cb->isEditable())
    {
        const QSignalBlocker block(cb);
        cb->setEditText(text.ToQString());
    }
}

CString CComboBox::GetWindowText() const
{
    auto* cb = qobject_cast<QComboBox*>(m_host.data());
    return cb ? CString::FromQString(cb->currentText()) : CString();
}

LRESULT CComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case CB_ADDSTRING:
        return AddString(reinterpret_cast<const char*>(lParam));
    case CB_INSERTSTRING:
        return InsertString(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    case CB_DELETESTRING:
        return DeleteString(static_cast<UINT>(wParam));
    case CB_RESETCONTENT:
        ResetContent();
        return 0;
    case CB_GETCOUNT:
        return GetCount();
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SETCURSEL:
        return SetCurSel(static_cast<int>(wParam));
    case CB_GETLBTEXTLEN:
        return GetLBTextLen(static_cast<int>(wParam));
    case CB_GETLBTEXT:
    {
        CString s;
        const int n = GetLBText(static_cast<int>(wParam), s);
        // Copies n + 1 bytes to take the terminator along, so the caller's buffer needs one byte
        // more than CB_GETLBTEXTLEN gives.
        if (n >= 0 && lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), s.bytes(), static_cast<size_t>(n) + 1);
        return n;
    }
    case CB_GETITEMDATA:
        return static_cast<LRESULT>(GetItemData(static_cast<int>(wParam)));
    case CB_SETITEMDATA:
        return SetItemData(static_cast<int>(wParam), static_cast<uintptr_t>(lParam));
    case CB_FINDSTRINGEXACT:
        return FindStringExact(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    case CB_SELECTSTRING:
        return SelectString(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

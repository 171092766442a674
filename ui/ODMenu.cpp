/*
 * Draws menu items itself, with icons, check marks and shortcut text, in a flat look or a classic
 * one. Each item has an ODMenuData record in m_MenuList, and the menu item carries the record's
 * address as its item data, which MeasureItem and DrawItem cast back. Menus are built from a
 * binary template or by appending; SynchronizeMenu brings records and items back in step after the
 * menu was changed from outside. Icons live in one global list shared by all menus, in groups of
 * four slots per command. The bitmap helpers at the end produce the disabled look for icons
 * without derived images.
 */
#include "ODMenu.h"

#include "ODMenuMemDC.h"

#include "platform/CDC.h"
#include "platform/CGdiObject.h"
#include "platform/CSysInfo.h"

#include <QString>
#include <algorithm>
#include <optional>

// Consulted for grayed icons in the classic look when embossing is off: TRUE picks DitherBlt3,
// FALSE DitherBlt2.
BOOL ODMenu::s_bHiColorBitmaps = FALSE;
// Popups attached through AppendODMenu, kept so that IsMenu can recognise one by its address.
// DestroyMenu takes the entries out again.
std::vector<HMENU> ODMenu::s_hMenuList;
// Command id of each slot in the global image list. An id stands in four consecutive slots, and
// the first of them is the offset an item record stores.
std::vector<int> ODMenu::s_GlobalImageIds;
// When set, this function replaces text measuring through a device context altogether.
ODMenu::TextWidthFn ODMenu::s_textWidth;

namespace
{
// The gap beside the image: 7 with the derived (raised) images of the flat look.
constexpr int kGap = 7;
// The bar's own items go without MF_OWNERDRAW, so the system draws them as plain text.
constexpr UINT kTopPopupFlags = MF_BYPOSITION | MF_POPUP;
constexpr UINT kTopCommandFlags = MF_BYPOSITION;

// ModifyMenu and AppendMenu take the item data of an owner-drawn item in their text parameter,
// hence the cast from record to text pointer.
const char* AsData(ODMenuData* record)
{
    return reinterpret_cast<const char*>(record);
}

// Copies of the global list's pictures, index for index. AddToGlobalImageList extends this vector,
// the image list and s_GlobalImageIds together; an addition to one alone would shift the offsets
// stored in item records.
std::vector<QImage>& GlobalImages()
{
    static std::vector<QImage> images;
    return images;
}
} // namespace

ODMenu::~ODMenu()
{
    DestroyMenu();
}

BOOL ODMenu::DestroyMenu()
{
    // Addresses leave the global list before the popups are destroyed, so IsMenu cannot match a
    // popup that is gone.
    auto drop = [](HMENU h) { std::erase(s_hMenuList, h); };
    drop(this);
    for (auto it = m_SubMenus.rbegin(); it != m_SubMenus.rend(); ++it)
        drop(*it);
    m_SubMenus.clear();
    // The items own their popups, which clean up after themselves when the items go.
    CMenu::DestroyMenu();
    // Cleared after CMenu::DestroyMenu because the items hold raw pointers to these records until
    // then.
    m_MenuList.clear();
    m_bLoaded = FALSE;
    return TRUE;
}

BOOL ODMenu::LoadMenu(UINT id)
{
    std::vector<BYTE> t;
    if (!LoadMenuTemplate(id, t))
        return FALSE;
    return LoadMenuIndirect(t);
}

// Builds the whole menu tree from a template in memory. A template shorter than its four-byte
// header is refused before the present menu is touched; one that ends in the middle of an item
// returns FALSE after the old menu was destroyed, with m_bLoaded still FALSE.
BOOL ODMenu::LoadMenuIndirect(const std::vector<BYTE>& t)
{
    if (t.size() < 4)
        return FALSE;
    DestroyMenu();
    CreateMenu();
    // The second header word gives the extra bytes between the header and the first item. With
    // t[2] = 4 and t[3] = 0 the items begin at byte 8.
    size_t at = 4 + static_cast<size_t>(t[2] | (t[3] << 8));
    // Reads one little-endian word and advances; false when fewer than two bytes are left. Each
    // read of the parser goes through it, so a truncated template ends the loop instead of running
    // past the buffer.
    auto word = [&](WORD& w)
    {
        if (at + 2 > t.size())
            return false;
        w = static_cast<WORD>(t[at] | (t[at + 1] << 8));
        at += 2;
        return true;
    };
    struct Level
    {
        ODMenu* menu;
        bool ended;
    };
    // The popups still open, the bar at the bottom. An item belongs to the level on top, and a
    // level is closed once its last item and that item's whole subtree have been read.
    std::vector<Level> stack{{this, false}};
    while (!stack.empty())
    {
        WORD flags = 0, itemId = 0;
        if (!word(flags))
            return FALSE;
        // A popup entry has no id word in the template, so reading one here would take the first
        // character of its text.
        const bool popup = flags & MF_POPUP;
        if (!popup && !word(itemId))
            return FALSE;
        std::u16string text;
        for (WORD c = 0;;)
        {
            if (!word(c))
                return FALSE;
            if (!c)
                break;
            text.push_back(static_cast<char16_t>(c));
        }
        const bool last = flags & MF_END;
        // MF_END describes the template's structure and not the item, so it must not reach the
        // menu or the record.
        flags &= static_cast<WORD>(~MF_END);
        if (popup)
        {
            // The parent is marked as ended now but stays on the stack, since the popup's children
            // follow first. It is popped together with the popup after the last child.
            if (last)
                stack.back().ended = true;
            auto* sub = new ODMenu;
            sub->CreatePopupMenu();
            stack.back().menu->AppendODMenu(text.c_str(), flags, reinterpret_cast<uintptr_t>(sub), -1);
            stack.push_back({sub, false});
        }
        else
        {
            stack.back().menu->AppendODMenu(text.c_str(), flags, itemId, -1);
            if (last)
                stack.back().ended = true;
            // One last item can close several levels. For a bar with File (New, Exit) and Help
            // (About), Exit closes File alone; Help has already marked the bar as ended, so About
            // closes Help and then the bar, which empties the stack and ends the parse.
            while (!stack.empty() && stack.back().ended)
            {
                stack.back().menu->InsertSpaces();
                stack.pop_back();
            }
        }
    }
    // The bar's own items stay plain text items.
    for (int pos = 0; pos < static_cast<int>(m_MenuList.size()) && pos < GetMenuItemCount(); ++pos)
    {
        ODMenuData* r = m_MenuList[static_cast<size_t>(pos)].get();
        const CString text = r->GetString();
        if (CMenu* sub = GetSubMenu(pos))
        {
            ModifyMenu(pos, kTopPopupFlags | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text);
            r->m_nFlags = kTopPopupFlags;
        }
        else
        {
            ModifyMenu(pos, kTopCommandFlags | MF_STRING, r->m_nID, text);
            r->m_nFlags = kTopCommandFlags;
        }
    }
    m_bLoaded = TRUE;
    return TRUE;
}

// Appends an owner-drawn item and its record. An id of 0 without MF_POPUP makes a separator; with
// MF_POPUP the id is the address of the popup, which is also noted in both popup lists.
BOOL ODMenu::AppendODMenu(const char16_t* text, UINT flags, uintptr_t id, int imageId)
{
    if (!id && !(flags & MF_POPUP))
        flags = MF_SEPARATOR | MF_OWNERDRAW | (flags & MF_BYPOSITION);
    else
        flags |= MF_OWNERDRAW;
    if (flags & MF_POPUP)
    {
        s_hMenuList.push_back(reinterpret_cast<HMENU>(id));
        m_SubMenus.push_back(reinterpret_cast<HMENU>(id));
    }
    auto record = std::make_unique<ODMenuData>();
    record->SetWideString(text);
    // Images from toolbar resources have no source in this program: an item takes the image
    // an earlier call registered for its command.
    if (imageId == -1)
        record->m_nGlobalOffset = GlobalImageListOffset(static_cast<UINT>(id));
    record->m_nFlags = flags;
    record->m_nID = id;
    // The raw pointer outlives the move: the vector may reallocate, but the record stays at its
    // own heap address, which the menu item keeps as its data.
    ODMenuData* r = record.get();
    m_MenuList.push_back(std::move(record));
    const BOOL result = AppendMenu(flags, id, AsData(r));
    // On a bar that is already loaded, a popup just appended as owner-drawn is turned back into a
    // plain text item like its neighbours.
    if (m_bLoaded)
        SynchronizeTopPopups();
    return result;
}

// Finds how many foreign items precede the bar's own ones, by looking for the first menu text that
// matches a record. With the menu holding an extra item, File and Edit, and the records File and
// Edit, File is found at position 1 and record 0, so the start is 1. Without a match, or on a menu
// not yet loaded, it is 0.
int ODMenu::GetMenuStart()
{
    if (!m_bLoaded)
        return 0;
    for (int pos = 0; pos < GetMenuItemCount(); ++pos)
    {
        CString narrow;
        GetMenuString(static_cast<UINT>(pos), narrow, MF_BYPOSITION);
        const std::u16string text = QString::fromUtf8(narrow.GetString()).toStdU16String();
        for (size_t j = 0; j < m_MenuList.size(); ++j)
        {
            if (m_MenuList[j]->m_pszText == text)
                return pos >= static_cast<int>(j) ? pos - static_cast<int>(j) : 0;
        }
    }
    return 0;
}

void ODMenu::SynchronizeTopPopups()
{
    const int start = GetMenuStart();
    for (int pos = start; pos < GetMenuItemCount(); ++pos)
    {
        // Records know nothing of the foreign items in front, so the position is reduced by their
        // number to get the record's index.
        const size_t index = static_cast<size_t>(pos - start);
        CMenu* sub = GetSubMenu(pos);
        if (!sub || index >= m_MenuList.size())
            continue;
        ODMenuData* r = m_MenuList[index].get();
        r->m_nFlags = kTopPopupFlags;
        ModifyMenu(static_cast<UINT>(pos), kTopPopupFlags | MF_STRING, reinterpret_cast<UINT_PTR>(sub),
                   r->GetString());
    }
}

// By position the id indexes the records directly, not the menu's items, so the two must be in
// step. By command the popups are searched as well. On failure the text is left unchanged.
BOOL ODMenu::GetMenuText(UINT id, CString& text, UINT flags)
{
    if (flags & MF_BYPOSITION)
    {
        if (id >= m_MenuList.size())
            return FALSE;
        text = m_MenuList[id]->GetString();
        return TRUE;
    }
    int pos = -1;
    ODMenu* menu = FindMenuOption(id, pos);
    if (!menu || pos < 0 || pos >= static_cast<int>(menu->m_MenuList.size()))
        return FALSE;
    text = menu->m_MenuList[static_cast<size_t>(pos)]->GetString();
    return TRUE;
}

// A null text is passed on as null, which keeps the item's present text; an empty string would
// replace it.
BOOL ODMenu::ModifyODMenuA(const char* text, UINT id, CImageList* images, int imageIndex)
{
    if (!text)
        return ModifyODMenuW(nullptr, id, images, imageIndex);
    const std::u16string wide = QString::fromUtf8(text).toStdU16String();
    return ModifyODMenuW(wide.c_str(), id, images, imageIndex);
}

// Changes text and image of the items with this command throughout the menu tree. Null text or
// null images leave that part of the record alone. The result is that of the last occurrence
// modified.
BOOL ODMenu::ModifyODMenuW(const char16_t* text, UINT id, CImageList* images, int imageIndex)
{
    int pos = -1;
    ODMenu* menu = FindMenuOption(id, pos);
    std::vector<std::pair<ODMenu*, int>> found;
    ODMenuData* record = nullptr;
    BOOL result = FALSE;
    do
    {
        if (menu && pos >= 0 && pos < static_cast<int>(menu->m_MenuList.size()))
            record = menu->m_MenuList[static_cast<size_t>(pos)].get();
        else
        {
            // No item holds the id: the record stands for none and the modify call fails.
            m_MenuList.push_back(std::make_unique<ODMenuData>());
            record = m_MenuList.back().get();
        }
        if (text)
            record->SetWideString(text);
        // Both fields must be negative for the drawing code to use m_nGlobalOffset as the item's
        // image.
        record->m_nIconNormal = -1;
        record->m_nXOffset = -1;
        if (images)
            record->m_nGlobalOffset = AddToGlobalImageList(images, imageIndex, id);
        // The position flag is kept out of the record because the call without a found menu
        // addresses the item by command; the call for a found item adds the flag itself.
        record->m_nFlags = (record->m_nFlags & ~MF_BYPOSITION) | MF_OWNERDRAW;
        record->m_nID = id;
        if (!menu)
            return ModifyMenu(id, record->m_nFlags, id, AsData(record));
        // Each occurrence is modified in its own popup with its own record: a single modify by
        // command would hand the first item the last popup's record, which that popup may
        // drop when it resynchronises.
        result =
            menu->ModifyMenu(static_cast<UINT>(pos), MF_BYPOSITION | record->m_nFlags, id, AsData(record));
        // Remembering menu and position makes the next search skip this item. It would otherwise
        // return the same one again and the loop would not end.
        found.emplace_back(menu, pos);
        menu = FindAnotherMenuOption(id, pos, found);
    } while (menu);
    return result;
}

ODMenu* ODMenu::FindMenuOption(UINT id, int& pos)
{
    return FindAnotherMenuOption(id, pos, {});
}

// Depth-first search for an item with the id that is not yet listed in found. Popups are descended
// into and not compared themselves. pos is relative to the returned menu, not to the one the
// search began in, and is -1 when null is returned.
ODMenu* ODMenu::FindAnotherMenuOption(UINT id, int& pos, const std::vector<std::pair<ODMenu*, int>>& found)
{
    for (int i = 0; i < GetMenuItemCount(); ++i)
    {
        if (auto* sub = dynamic_cast<ODMenu*>(GetSubMenu(i)))
        {
            if (ODMenu* m = sub->FindAnotherMenuOption(id, pos, found))
                return m;
        }
        else if (GetMenuItemID(i) == id &&
                 std::find(found.begin(), found.end(), std::pair<ODMenu*, int>(this, i)) == found.end())
        {
            pos = i;
            return this;
        }
    }
    pos = -1;
    return nullptr;
}

// Width of a text in pixels: from the measuring function if one is set, else from the given device
// context, else from a temporary one with the menu font.
int ODMenu::TextWidth(const std::u16string& text, CDC* dc)
{
    if (s_textWidth)
        return s_textWidth(text);
    const CString narrow(QString::fromStdU16String(text).toUtf8().constData());
    if (dc)
        return dc->GetTextExtent(narrow).cx;
    // The menu font, the font the items are drawn with.
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CFont font;
    font.CreateFontIndirect(&GetSystemLook().menuFont);
    CFont* old = mem.SelectObject(&font);
    const int cx = mem.GetTextExtent(narrow).cx;
    // The font is declared after the memory DC and so is destroyed before it; it has to be
    // deselected first.
    mem.SelectObject(old);
    return cx;
}

void ODMenu::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    const auto* r = reinterpret_cast<const ODMenuData*>(mis->itemData);
    if (!r)
        return;
    if (r->m_nFlags & MF_SEPARATOR)
    {
        mis->itemWidth = 0;
        mis->itemHeight = 3;
        return;
    }
    // The DC handed in has the menu font selected, the font the item is drawn with.
    const int text = TextWidth(r->m_pszText, mis->hDC);
    // These figures mirror DrawItemXP, where the text starts 8 beyond the image column of s_nIconX
    // + 7. A text 100 wide thus asks for s_nIconX + 115. Change both places together.
    mis->itemWidth = static_cast<UINT>(s_nIconX + kGap + text + 8);
    mis->itemHeight = static_cast<UINT>(std::max(GetSystemMetrics(SM_CYMENU), s_nIconY + kGap));
}

// Pads the labels in front of their tabs with blanks to a common width. If each character were 6
// wide, "Save as" plus one blank would give 48, and "Open" would grow to eight characters. Labels
// without a tab count towards the widest but are not padded. LoadMenuIndirect calls it once per
// level, when the level's items are complete.
void ODMenu::InsertSpaces()
{
    int widest = 0;
    for (const auto& r : m_MenuList)
    {
        const auto tab = r->m_pszText.find(u'\t');
        widest = std::max(widest, TextWidth(r->m_pszText.substr(0, tab) + u" ", nullptr));
    }
    for (const auto& r : m_MenuList)
    {
        const auto tab = r->m_pszText.find(u'\t');
        if (tab == std::u16string::npos)
            continue;
        std::u16string label = r->m_pszText.substr(0, tab);
        // Bounded: every blank adds width, and the label cannot need more blanks than pixels.
        for (int i = 0; i < widest && TextWidth(label, nullptr) < widest; ++i)
            label.push_back(u' ');
        r->m_pszText = label + r->m_pszText.substr(tab);
    }
}

// Claims the first record with this id that the current pass has not used yet. Marking it matters
// for ids that occur more than once: separators share id 0, and each of them must end up with its
// own record.
ODMenuData* ODMenu::FindMenuList(uintptr_t id)
{
    for (auto& r : m_MenuList)
    {
        if (r->m_nID == id && !r->m_bSynced)
        {
            r->m_bSynced = TRUE;
            return r.get();
        }
    }
    return nullptr;
}

// Makes a record for an item that has none and ties the two together through ModifyMenu. It counts
// as claimed from the start, so that a later item with the same id in the same pass does not
// receive it too.
ODMenuData* ODMenu::NewODMenu(int pos, UINT flags, uintptr_t id, const std::u16string& text)
{
    auto record = std::make_unique<ODMenuData>();
    record->m_pszText = text;
    record->m_nFlags = flags;
    record->m_nID = id;
    record->m_bSynced = TRUE;
    ODMenuData* r = record.get();
    m_MenuList.push_back(std::move(record));
    ModifyMenu(static_cast<UINT>(pos), flags, id, (flags & MF_OWNERDRAW) ? AsData(r) : nullptr);
    return r;
}

// Rebuilds the records to match the menu's present items: each position claims a record with its
// id or gets a new one. Texts read from the menu replace the record's text unless they are empty,
// so an item that reports no text keeps its label.
void ODMenu::SynchronizeMenu()
{
    for (auto& r : m_MenuList)
        r->m_bSynced = FALSE;
    std::vector<ODMenuData*> order;
    for (int pos = 0; pos < GetMenuItemCount(); ++pos)
    {
        const UINT state = GetMenuState(static_cast<UINT>(pos), MF_BYPOSITION);
        CString narrow;
        GetMenuString(static_cast<UINT>(pos), narrow, MF_BYPOSITION);
        const std::u16string text = QString::fromUtf8(narrow.GetString()).toStdU16String();
        ODMenuData* r = nullptr;
        if (CMenu* sub = GetSubMenu(pos))
        {
            const auto id = reinterpret_cast<uintptr_t>(sub);
            r = FindMenuList(id);
            if (!r)
                r = NewODMenu(pos, (state & 0xFF) | MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP, id, text);
            else if (!text.empty())
                r->m_pszText = text;
        }
        else if (state & MF_SEPARATOR)
        {
            r = FindMenuList(0);
            if (!r)
                r = NewODMenu(pos, state | MF_BYPOSITION | MF_OWNERDRAW | MF_SEPARATOR, 0, {});
            else
                ModifyMenu(static_cast<UINT>(pos), r->m_nFlags | MF_BYPOSITION, 0, AsData(r));
        }
        else
        {
            const UINT id = GetMenuItemID(pos);
            r = FindMenuList(id);
            if (!r)
                r = NewODMenu(pos, state | MF_BYPOSITION | MF_OWNERDRAW, id, text);
            else
            {
                r->m_nFlags = state | MF_BYPOSITION | MF_OWNERDRAW;
                if (!text.empty())
                    r->m_pszText = text;
                ModifyMenu(static_cast<UINT>(pos), r->m_nFlags, id, AsData(r));
            }
        }
        order.push_back(r);
    }
    // Records of items that are gone are dropped; the rest follow the menu's order.
    std::vector<std::unique_ptr<ODMenuData>> kept;
    for (ODMenuData* r : order)
    {
        // The search always succeeds, since each pointer in order came from this list and was
        // claimed once. Entries already moved out are null and do not match again.
        auto it =
            std::find_if(m_MenuList.begin(), m_MenuList.end(), [r](const auto& p) { return p.get() == r; });
        kept.push_back(std::move(*it));
    }
    m_MenuList = std::move(kept);
}

// Compares addresses without dereferencing the menu, so the pointer need not refer to a living
// object.
bool ODMenu::IsMenu(CMenu* menu)
{
    return menu && std::find(s_hMenuList.begin(), s_hMenuList.end(), menu) != s_hMenuList.end();
}

// Answers a typed letter with the position of the first item whose text has that letter after an
// ampersand, regardless of case. For 'S' and an item "&Save" at index 2, the low word is 2 and the
// high word MNC_EXECUTE. It returns 0 when nothing matches, the menu is no ODMenu, or the flags do
// not name a popup.
LRESULT ODMenu::FindKeyboardShortcut(UINT ch, UINT flags, CMenu* menu)
{
    auto* od = dynamic_cast<ODMenu*>(menu);
    if (!od || !(flags & MF_POPUP))
        return 0;
    const QString key = QStringLiteral("&") + QChar(static_cast<char16_t>(ch & 0xFF)).toLower();
    // The index returned comes from the records, so they are brought in step when their number
    // differs from that of the items.
    if (od->GetMenuItemCount() != static_cast<int>(od->m_MenuList.size()))
        od->SynchronizeMenu();
    for (size_t i = 0; i < od->m_MenuList.size(); ++i)
    {
        if (QString::fromStdU16String(od->m_MenuList[i]->m_pszText).toLower().contains(key))
            return MAKELRESULT(static_cast<UINT>(i), MNC_EXECUTE);
    }
    return 0;
}

void ODMenu::UpdateMenu(CMenu* menu)
{
    if (auto* od = dynamic_cast<ODMenu*>(menu))
        od->SynchronizeMenu();
}

CImageList& ODMenu::GlobalImageList()
{
    static CImageList list;
    // The static variable exists for its initialiser, which creates the list once, on the first
    // call.
    static bool created = list.Create(s_nIconX, s_nIconY, ILC_COLOR32 | ILC_MASK, 1, 1);
    (void)created;
    return list;
}

QImage ODMenu::GlobalImage(int index)
{
    const auto& images = GlobalImages();
    return index >= 0 && index < static_cast<int>(images.size()) ? images[static_cast<size_t>(index)]
                                                                 : QImage();
}

// Returns the first slot of the command's group, the unaltered picture, or -1 for a command
// without an image.
int ODMenu::GlobalImageListOffset(UINT id)
{
    for (size_t i = 0; i < s_GlobalImageIds.size(); ++i)
    {
        if (s_GlobalImageIds[i] == static_cast<int>(id))
            return static_cast<int>(i);
    }
    return -1;
}

// Registers a command's picture with its three derived forms and returns the group's first slot.
// The order is fixed: +0 the picture, +1 faded, +2 shadow, +3 washed, and DrawItemXP picks by
// these offsets. The first command gets slots 0 to 3, the second 4 to 7. A null list or an index
// outside it gives -1 and registers nothing.
int ODMenu::AddToGlobalImageList(CImageList* list, int index, UINT id)
{
    if (!list || index < 0 || index >= list->GetImageCount())
        return -1;
    QImage image = list->ExtractIcon(index).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.size() != QSize(s_nIconX, s_nIconY))
        image = image.scaled(s_nIconX, s_nIconY);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    QImage faded = image, shadow = image, washed = image;
    FadedBitmap(faded, face);
    ShadowBitmap(shadow, face);
    WashedBitmap(washed, face, 0);
    const QImage derived[4] = {image, faded, shadow, washed};
    CImageList& global = GlobalImageList();
    auto& images = GlobalImages();
    // A command registered again gets its slots replaced, so the list never holds it twice.
    int at = GlobalImageListOffset(id);
    if (at >= 0)
    {
        for (int i = 0; i < 4; ++i)
        {
            global.Replace(at + i, QPixmap::fromImage(derived[i]));
            images[static_cast<size_t>(at + i)] = derived[i];
        }
        return at;
    }
    at = static_cast<int>(s_GlobalImageIds.size());
    for (const QImage& s : derived)
    {
        global.Add(QPixmap::fromImage(s));
        images.push_back(s);
        s_GlobalImageIds.push_back(static_cast<int>(id));
    }
    return at;
}

// Moves each channel towards 255 by the factor, dropping the fraction: 100 with 0.3 becomes 146. A
// factor of zero or less, or above 1, returns the colour unchanged.
COLORREF LightenColor(COLORREF color, double factor)
{
    if (factor <= 0.0 || factor > 1.0)
        return color;
    auto ch = [factor](int c) { return static_cast<int>(c + (255 - c) * factor); };
    return RGB(ch(GetRValue(color)), ch(GetGValue(color)), ch(GetBValue(color)));
}

// Counterpart of LightenColor, towards 0: 255 with 0.02 becomes 249. The same factors are refused.
COLORREF DarkenColor(COLORREF color, double factor)
{
    if (factor <= 0.0 || factor > 1.0)
        return color;
    auto ch = [factor](int c) { return static_cast<int>(c - c * factor); };
    return RGB(ch(GetRValue(color)), ch(GetGValue(color)), ch(GetBValue(color)));
}

namespace
{
// Applies f to the pixels that are neither fully transparent nor of the background colour, and
// keeps their alpha. The conversion to ARGB32 comes first because the scan lines are then accessed
// as QRgb values.
template <typename F> void EachInk(QImage& image, COLORREF background, F f)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb bg = qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            if (qAlpha(line[x]) == 0 || (line[x] & 0xFFFFFF) == (bg & 0xFFFFFF))
                continue;
            const COLORREF c = f(RGB(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
            line[x] = qRgba(GetRValue(c), GetGValue(c), GetBValue(c), qAlpha(line[x]));
        }
    }
}
} // namespace

void FadedBitmap(QImage& image, COLORREF background)
{
    EachInk(image, background, [](COLORREF c) { return LightenColor(c, 0.3); });
}

void ShadowBitmap(QImage& image, COLORREF background)
{
    const COLORREF shadow = LightenColor(GetSysColor(COLOR_3DSHADOW), 0.49);
    EachInk(image, background, [shadow](COLORREF) { return shadow; });
}

// Replaces the ink by tints of the shadow colour according to its brightness: black ink becomes
// the shadow colour itself, white ink becomes white. With a shadow channel of 160, a mean of 128
// gives 207.
void WashedBitmap(QImage& image, COLORREF background, COLORREF newBackground)
{
    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
    EachInk(image, background,
            [shadow](COLORREF c)
            {
                const int mean = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
                return LightenColor(shadow, mean / 255.0);
            });
    // Zero means that the background stays as it is, so black cannot be asked for as the new one.
    if (newBackground)
    {
        const QRgb bg = qRgb(GetRValue(background), GetGValue(background), GetBValue(background));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == (bg & 0xFFFFFF))
                    image.setPixel(
                        x, y,
                        qRgb(GetRValue(newBackground), GetGValue(newBackground), GetBValue(newBackground)));
    }
}

// Draws the tick as seven vertical strokes whose starts go down two pixels and then up four.
// LineTo leaves out its end point, so a stroke covers exactly length pixels and the tick is 7 wide
// and 7 high, or 6 high when shortened.
void DrawCheckMark(CDC* dc, int x, int y, COLORREF color, bool shortened)
{
    static constexpr int kStart[7] = {2, 3, 4, 3, 2, 1, 0};
    CPen pen(PS_SOLID, 0, color);
    CPen* old = dc->SelectObject(&pen);
    const int length = shortened ? 2 : 3;
    for (int k = 0; k < 7; ++k)
    {
        dc->MoveTo(x + k, y + kStart[k]);
        dc->LineTo(x + k, y + kStart[k] + length);
    }
    dc->SelectObject(old);
}

void DrawRadioDot(CDC* dc, int x, int y, COLORREF color)
{
    CPen pen(PS_SOLID, 0, color);
    CBrush brush(color);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Ellipse(x, y, x + 6, y + 6);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

// Tells from the ids whether derived pictures follow index. The second slot of a group would pass
// as well, so the caller has to hand in the group's first slot, as GlobalImageListOffset returns
// it.
bool ODMenu::CanDraw3DImageList(int index)
{
    const auto& ids = s_GlobalImageIds;
    return index >= 0 && static_cast<size_t>(index) + 2 < ids.size() &&
           ids[static_cast<size_t>(index) + 1] == ids[static_cast<size_t>(index)] &&
           ids[static_cast<size_t>(index) + 2] == ids[static_cast<size_t>(index)];
}

// Palette devices get the classic look, as the flat one relies on blended tints; other devices get
// the flat look.
void ODMenu::DrawItem(LPDRAWITEMSTRUCT dis)
{
    const auto* r = reinterpret_cast<const ODMenuData*>(dis->itemData);
    if (!r || !dis->hDC)
        return;
    if (dis->hDC->GetDeviceCaps(RASTERCAPS) & RC_PALETTE)
        DrawItemClassic(dis, *r);
    else
        DrawItemXP(dis, *r);
}

namespace
{
void Frame(CDC* dc, const CRect& r, COLORREF c)
{
    CBrush brush(c);
    dc->FrameRect(r, &brush);
}

// Before the tab left-aligned, after it right-aligned in the same rectangle.
void DrawItemText(CDC* dc, CRect rect, const CString& text, COLORREF color)
{
    const std::string s = text.GetString();
    const auto tab = s.find('\t');
    // Both parts lose 16 pixels on the right, which keeps the shortcut text away from the item's
    // edge.
    if (tab != std::string::npos)
        rect.right -= 16;
    const COLORREF oldColor = dc->SetTextColor(color);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const UINT format = DT_SINGLELINE | DT_VCENTER;
    dc->DrawText(CString(s.substr(0, tab).c_str()), &rect, format | DT_LEFT);
    if (tab != std::string::npos)
        dc->DrawText(CString(s.substr(tab + 1).c_str()), &rect, format | DT_RIGHT);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColor);
}
} // namespace

void ODMenu::DrawItemXP(LPDRAWITEMSTRUCT dis, const ODMenuData& r)
{
    const CRect item = dis->rcItem;
    // A grayed item is composed off-screen in the menu font and copied at once; the font
    // outlives the memory DC that has it selected.
    CFont menuFont;
    std::optional<ODMenuMemDC> mem;
    if (dis->itemState & ODS_GRAYED)
    {
        mem.emplace(dis->hDC, item);
        menuFont.CreateFontIndirect(&GetSystemLook().menuFont);
        mem->SelectObject(&menuFont);
    }
    CDC* dc = mem ? &*mem : dis->hDC;
    constexpr int W = s_nIconX + kGap;
    const COLORREF column = LightenColor(GetSysColor(COLOR_3DFACE), 0.25);
    const COLORREF background = DarkenColor(GetSysColor(COLOR_WINDOW), 0.02);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF selection = LightenColor(highlight, 0.85);
    const bool grayed = dis->itemState & ODS_GRAYED;
    const bool checked = dis->itemState & ODS_CHECKED;
    // A grayed item is never drawn selected.
    const bool selected = (dis->itemState & ODS_SELECTED) && !grayed;
    const CRect columnRect(item.left, item.top, item.left + W, item.bottom);

    if (r.m_nFlags & MF_SEPARATOR)
    {
        dc->FillSolidRect(item, background);
        dc->FillSolidRect(columnRect, column);
        Frame(dc, columnRect, column);
        // BF_TOP draws just the upper edge, so the rectangle's top sets where the line lies. For
        // the separator height of 3 from MeasureItem, that is one pixel below the item's top.
        CRect edge(item.left + W + 7, item.top + item.Height() / 2, item.right, item.bottom);
        dc->DrawEdge(&edge, EDGE_ETCHED, BF_TOP);
        return;
    }
    if (selected)
    {
        dc->FillSolidRect(item, selection);
        Frame(dc, item, highlight);
    }
    else
    {
        dc->FillSolidRect(item, background);
        Frame(dc, item, background);
        dc->FillSolidRect(columnRect, column);
        Frame(dc, columnRect, column);
    }
    // Centres the icon in the column, rounding halves up: W exceeds s_nIconX by 7, so the icon
    // starts 4 pixels in. The max keeps it inside when the item is lower than the icon.
    const int x = item.left + std::max(0, static_cast<int>((W - s_nIconX) / 2.0 + 0.5));
    const int y = item.top + std::max(0, static_cast<int>((item.Height() - s_nIconY) / 2.0 + 0.5));
    const CRect box(item.left + 1, item.top + 1, item.left + W - 2, item.bottom - 1);
    const int image = (r.m_nIconNormal < 0 && r.m_nXOffset < 0) ? r.m_nGlobalOffset : -1;
    CImageList& list = GlobalImageList();
    if (image >= 0 && image < list.GetImageCount())
    {
        const bool derived = CanDraw3DImageList(image);
        if (grayed)
        {
            if (derived)
                list.Draw(dc, image + 3, CPoint(x, y), ILD_TRANSPARENT);
            else
            {
                // Without a washed picture in the group, the disabled look is computed from the
                // plain icon on each draw.
                CBitmap bitmap;
                if (GetBitmapFromImageList(dc, &list, image, bitmap))
                {
                    if (m_bEmbossedDisabled)
                        DitherBlt(dc, x, y, s_nIconX, s_nIconY, bitmap, 0, 0, column);
                    else
                        DitherBlt2(dc, x, y, s_nIconX, s_nIconY, bitmap, 0, 0, column);
                }
            }
        }
        else if (selected && !checked)
        {
            dc->FillSolidRect(box, selection);
            if (derived)
            {
                // The shadow goes down first, one pixel right and down, and the picture over it
                // one pixel left and up, so the icon appears raised.
                list.Draw(dc, image + 2, CPoint(x + 1, y + 1), ILD_TRANSPARENT);
                list.Draw(dc, image, CPoint(x - 1, y - 1), ILD_TRANSPARENT);
            }
            else
                list.Draw(dc, image, CPoint(x, y), ILD_TRANSPARENT);
        }
        else if (checked)
        {
            dc->FillSolidRect(box, LightenColor(highlight, selected ? 0.55 : 0.85));
            Frame(dc, box, highlight);
            list.Draw(dc, image, CPoint(x - 1, y - 1), ILD_TRANSPARENT);
        }
        else
        {
            dc->FillSolidRect(box, column);
            Frame(dc, box, column);
            // An idle item shows the faded picture, so the full colours appear on selection or
            // when checked.
            list.Draw(dc, derived ? image + 1 : image, CPoint(x, y), ILD_TRANSPARENT);
        }
    }
    else if (checked)
    {
        // Without check-mark bitmaps in the menu model, a checked item shows the tick.
        dc->FillSolidRect(box, LightenColor(highlight, selected ? 0.55 : 0.85));
        Frame(dc, box, highlight);
        const int dx = std::max(0, box.Width() / 2 - 3);
        const int dy = std::max(0, box.Height() / 2 - 3);
        DrawCheckMark(dc, box.left + dx, box.top + dy, GetSysColor(COLOR_MENUTEXT), true);
    }
    COLORREF text = GetSysColor(COLOR_MENUTEXT);
    if (grayed)
        text = selected ? GetSysColor(COLOR_GRAYTEXT) : LightenColor(GetSysColor(COLOR_GRAYTEXT), 0.4);
    DrawItemText(dc, CRect(item.left + W + 8, item.top - 1, item.right, item.bottom - 1), r.GetString(),
                 text);
}

void ODMenu::DrawItemClassic(LPDRAWITEMSTRUCT dis, const ODMenuData& r)
{
    CDC* dc = dis->hDC;
    const CRect item = dis->rcItem;
    // A new shell, as every system here counts: the face colour, not the menu colour.
    const COLORREF background = GetSysColor(COLOR_3DFACE);
    const COLORREF hilight = GetSysColor(COLOR_3DHILIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
    const bool grayed = dis->itemState & ODS_GRAYED;
    const bool checked = dis->itemState & ODS_CHECKED;
    // Grayed items are drawn selected in this look.
    const bool selected = dis->itemState & ODS_SELECTED;
    if (r.m_nFlags & MF_SEPARATOR)
    {
        dc->FillSolidRect(item, background);
        CRect edge(item.left, item.top + item.Height() / 2, item.right, item.bottom);
        dc->DrawEdge(&edge, EDGE_ETCHED, BF_TOP);
        return;
    }
    const int image = (r.m_nIconNormal < 0 && r.m_nXOffset < 0) ? r.m_nGlobalOffset : -1;
    CImageList& list = GlobalImageList();
    const bool hasImage = image >= 0 && image < list.GetImageCount();
    COLORREF text = GetSysColor(COLOR_MENUTEXT);
    dc->FillSolidRect(item, background);
    Frame(dc, item, background);
    if (selected)
    {
        CRect bar = item;
        // The highlight bar leaves the icon or tick area free, because that area shows its state
        // by a raised or sunken frame instead.
        if (hasImage || checked)
            bar.left += s_nIconX + 5;
        dc->FillSolidRect(bar, GetSysColor(COLOR_HIGHLIGHT));
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    const int dy = std::max(0, (item.Height() - 4 - s_nIconY) / 2);
    // The frames have fixed sizes, 18 and 20 pixels, while the icon is drawn with s_nIconX and
    // s_nIconY. Another icon size needs these numbers adjusted too.
    const CRect inner(item.left + 1, item.top + 1 + dy, item.left + 19, item.top + 19 + dy);
    const CRect outer(item.left, item.top + dy, item.left + 20, item.top + 20 + dy);
    const CPoint at(item.left + 2, item.top + 2 + dy);
    if (hasImage)
    {
        Frame(dc, inner, background);
        if (grayed)
        {
            CBitmap bitmap;
            Frame(dc, outer, background);
            if (GetBitmapFromImageList(dc, &list, image, bitmap))
            {
                if (m_bEmbossedDisabled)
                    DitherBlt(dc, at.x, at.y, s_nIconX, s_nIconY, bitmap, 0, 0, background);
                else if (s_bHiColorBitmaps)
                    DitherBlt3(dc, at.x, at.y, s_nIconX, s_nIconY, bitmap, background);
                else
                    DitherBlt2(dc, at.x, at.y, s_nIconX, s_nIconY, bitmap, 0, 0, background);
            }
        }
        else
        {
            if (selected || checked)
            {
                // Raised when selected, sunken when checked.
                dc->FillSolidRect(inner, checked && !selected ? LightenColor(background, 0.6) : background);
                dc->Draw3dRect(outer, checked ? shadow : hilight, checked ? hilight : shadow);
            }
            else
            {
                dc->FillSolidRect(inner, background);
                Frame(dc, outer, background);
            }
            list.Draw(dc, image, at, ILD_TRANSPARENT);
        }
    }
    else if (checked)
    {
        CRect k(item.left + 1, item.top + 2 + dy, item.left + 17, item.top + 18 + dy);
        dc->FillSolidRect(k, selected ? background : LightenColor(background, 0.6));
        dc->DrawEdge(&k, BDR_SUNKENOUTER, BF_RECT);
        DrawCheckMark(dc, k.left + 4, k.top + 4, GetSysColor(COLOR_MENUTEXT), false);
    }
    CRect rect(item.left + s_nIconX + 9, item.top - 1, item.right, item.bottom - 1);
    const CString s = r.GetString();
    if (!grayed)
        DrawItemText(dc, rect, s, text);
    else if (!selected)
    {
        // Embossed text: the highlight copy, one pixel right and down, must come first so that the
        // gray text covers it where they overlap.
        CRect moved = rect;
        moved.OffsetRect(1, 1);
        DrawItemText(dc, moved, s, hilight);
        DrawItemText(dc, rect, s, GetSysColor(COLOR_GRAYTEXT));
    }
    else
        DrawItemText(dc, rect, s, background);
}

// Renders one list image into a new bitmap on a face-coloured ground. DitherBlt2 and DitherBlt3
// take that face colour as background, so the fill must match theirs. An index outside the list
// returns FALSE before the caller's old bitmap is deleted.
BOOL GetBitmapFromImageList(CDC* dc, CImageList* list, int index, CBitmap& bitmap)
{
    if (!list || index < 0 || index >= list->GetImageCount())
        return FALSE;
    bitmap.DeleteObject();
    if (!bitmap.CreateCompatibleBitmap(dc, ODMenu::s_nIconX, ODMenu::s_nIconY))
        return FALSE;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&bitmap);
    mem.FillSolidRect(CRect(0, 0, ODMenu::s_nIconX, ODMenu::s_nIconY), GetSysColor(COLOR_3DFACE));
    list->Draw(&mem, index, CPoint(0, 0), ILD_TRANSPARENT);
    // The bitmap has to leave the memory DC before the caller can select it elsewhere.
    mem.SelectObject(old);
    return TRUE;
}

namespace
{
bool IsColor(QRgb pixel, COLORREF c)
{
    return qRed(pixel) == GetRValue(c) && qGreen(pixel) == GetGValue(c) && qBlue(pixel) == GetBValue(c);
}

QRgb ToRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The ink of a bitmap's part (width x height from sx, sy) as a mask; pixels outside the bitmap
// are background.
template <typename IsBackground>
std::vector<bool> InkMask(const CBitmap& bitmap, int sx, int sy, int width, int height, IsBackground isBg)
{
    const QImage& image = bitmap.Image();
    std::vector<bool> ink(static_cast<size_t>(std::max(0, width * height)), false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image.valid(sx + x, sy + y) && !isBg(image.pixel(sx + x, sy + y)))
                ink[static_cast<size_t>(y * width + x)] = true;
    return ink;
}

void Put(CDC* dc, int x, int y, const QImage& image)
{
    CBitmap bitmap;
    bitmap.Attach(image);
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&bitmap);
    dc->BitBlt(x, y, image.width(), image.height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}
} // namespace

// Embossed icon drawn pixel by pixel: highlight one pixel right and down, shadow at the origin.
// Highlights are laid down in the first pass, so the shadow wins where both fall on one pixel.
// They can reach one pixel beyond the filled rectangle at the right and bottom.
void DitherBlt(CDC* dc, int x, int y, int width, int height, CBitmap& bitmap, int sx, int sy,
               COLORREF background)
{
    if (width <= 0 || height <= 0)
        return;
    // The 1-bit copy maps each pixel to the nearer of black and white; white is background.
    const auto ink = InkMask(bitmap, sx, sy, width, height,
                             [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 3 * 255 / 2; });
    dc->FillSolidRect(CRect(x, y, x + width, y + height), background);
    const COLORREF hilight = GetSysColor(COLOR_3DHILIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
    for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                if (ink[static_cast<size_t>(j * width + i)])
                {
                    if (pass == 0)
                        dc->SetPixel(x + i + 1, y + j + 1, hilight);
                    else
                        dc->SetPixel(x + i, y + j, shadow);
                }
}

void DitherBlt2(CDC* dc, int x, int y, int width, int height, CBitmap& bitmap, int sx, int sy,
                COLORREF background)
{
    if (width <= 0 || height <= 0)
        return;
    const COLORREF face = GetSysColor(COLOR_3DFACE), hilight = GetSysColor(COLOR_3DHILIGHT);
    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
    const auto ink = InkMask(bitmap, sx, sy, width, height,
                             [&](QRgb p) { return IsColor(p, face) || IsColor(p, hilight); });
    // The lower bounds are checked because the second canvas asks for the neighbour up and left,
    // which is -1 in the first row and column.
    auto at = [&](int i, int j) { return i >= 0 && j >= 0 && ink[static_cast<size_t>(j * width + i)]; };
    // First the highlight silhouette one pixel right and down, then the canvas again with the
    // highlight shifted and the shadow on top at the origin.
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(ToRgb(background));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            if (at(i, j))
                canvas.setPixel(i, j, ToRgb(hilight));
    // The second copy covers this one except for its rightmost column and bottom row. There the
    // highlight of ink in the last column or row survives, which the second canvas has no room
    // for.
    Put(dc, x + 1, y + 1, canvas);
    canvas.fill(ToRgb(background));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            if (at(i, j))
                canvas.setPixel(i, j, ToRgb(shadow));
            else if (at(i - 1, j - 1))
                canvas.setPixel(i, j, ToRgb(hilight));
        }
    Put(dc, x, y, canvas);
}

// Keeps the icon's light and dark as shades of the shadow colour, where the other two reduce it to
// a silhouette. Pixels still in the face colour afterwards take the given background, unless that
// is zero.
void DitherBlt3(CDC* dc, int x, int y, int width, int height, CBitmap& bitmap, COLORREF background)
{
    QImage washed = bitmap.Image().copy(0, 0, width, height);
    WashedBitmap(washed, GetSysColor(COLOR_3DFACE), background);
    Put(dc, x, y, washed.convertToFormat(QImage::Format_RGB32));
}

/*
 * Turns menu text into a binary template, the template into a tree of CMenu items, and the tree
 * into Qt menus. LoadMenu runs the first two steps, RealizeMenuBar and RealizePopup the last. The
 * item tree is the lasting state: a submenu's or bar menu's Qt actions are built again whenever it
 * is about to show, after the owner has had WM_INITMENUPOPUP to change the items. Choices,
 * highlights and characters without a mnemonic go back to the owner as window messages.
 */
#include "CMenu.h"

#include "EmbeddedFile.h"

#include "CTextLines.h"

#include "CMenuRunner.h"
#include "CWnd.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QShortcut>
#include <functional>

extern const EmbeddedFile g_tormedaMenuFiles[];

namespace
{
// Low byte first, the order LoadMenuIndirect reads: 0x1234 goes out as 0x34, 0x12.
void PutWord(std::vector<BYTE>& out, WORD w)
{
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
}

// Writes UTF-16 units and a closing zero word, the reader's only sign that the text ends; an empty
// text is just the zero.
void PutText(std::vector<BYTE>& out, const CString& text)
{
    for (QChar c : text.ToQString())
        PutWord(out, c.unicode());
    PutWord(out, 0);
}

// One parsed entry of the menu text. Only a POPUP fills children, and its id stays 0 because Emit
// does not write it.
struct TextItem
{
    WORD flags = 0;
    WORD id = 0;
    CString text;
    std::vector<TextItem> children;
};

// Reads a quoted text with \t, \" and \\ escapes.
bool QuotedText(std::string_view rest, CString& out)
{
    size_t a = rest.find('"');
    if (a == std::string_view::npos)
        return false;
    std::string s;
    for (size_t i = a + 1; i < rest.size(); ++i)
    {
        // The escaped character is consumed here, so an escaped quote does not end the text. A t
        // becomes a tab; any other character stands for itself.
        if (rest[i] == '\\' && i + 1 < rest.size())
        {
            const char e = rest[++i];
            s += e == 't' ? '\t' : e;
            continue;
        }
        if (rest[i] == '"')
        {
            out = CString(s);
            return true;
        }
        s += rest[i];
    }
    return false;
}

// Writes a level depth first, each popup's children straight after its text. No counts are stored:
// the reader rebuilds the nesting from MF_POPUP and MF_END alone.
void Emit(const std::vector<TextItem>& level, std::vector<BYTE>& out)
{
    for (size_t i = 0; i < level.size(); ++i)
    {
        const TextItem& it = level[i];
        // The last item of a level carries MF_END. An empty level would have no item to carry it,
        // and the reader would take the entries that follow as its children, so CompileMenuText
        // must go on refusing an empty POPUP.
        const WORD flags = static_cast<WORD>(it.flags | (i + 1 == level.size() ? MF_END : 0));
        PutWord(out, flags);
        if (!(it.flags & MF_POPUP))
            PutWord(out, it.id);
        PutText(out, it.text);
        if (it.flags & MF_POPUP)
            Emit(it.children, out);
    }
}
// The item's position in its CMenu, kept on the QAction because a WM_MENUCHAR answer names its
// item by position.
const char* const kItemIndexProperty = "tormedaItemIndex";

// A character typed in an open menu that no item's mnemonic takes goes to the owner as
// WM_MENUCHAR, as owner-drawn menus (whose items have no visible mnemonics) need.
class CMenuCharFilter : public QObject
{
public:
    // The menu is the parent, so Qt deletes the filter with it. The owner is kept as a handle,
    // which eventFilter can test with IsWindow before sending.
    CMenuCharFilter(QMenu* menu, CMenu* model, CWnd* owner)
        : QObject(menu), m_menu(menu), m_model(model), m_owner(owner ? owner->GetSafeHwnd() : nullptr)
    {
    }
    void Set(CMenu* model, CWnd* owner)
    {
        m_model = model;
        m_owner = owner ? owner->GetSafeHwnd() : nullptr;
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (obj != m_menu || e->type() != QEvent::KeyPress || !m_owner || !IsWindow(m_owner))
            return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        const QString text = ke->text();
        // Enter, Escape and other control characters lie below 0x20; they and Ctrl or Alt
        // combinations stay with QMenu's own handling.
        if (text.isEmpty() || text.at(0).unicode() < 0x20 ||
            (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const QChar ch = text.at(0);
        for (QAction* a : m_menu->actions())
        {
            const int amp = a->text().indexOf('&');
            // Case is ignored: a typed s finds "&Save", and the key is then left to Qt.
            if (amp >= 0 && amp + 1 < a->text().size() && a->text().at(amp + 1).toLower() == ch.toLower())
                return false;
        }
        // The answer holds the action in its high word and an item position in its low word:
        // MNC_EXECUTE with 3 asks to run the item at position 3.
        const LRESULT r = ::SendMessage(m_owner, WM_MENUCHAR, MAKEWPARAM(ch.unicode(), MF_POPUP),
                                        reinterpret_cast<LPARAM>(m_model));
        const UINT how = HIWORD(static_cast<uintptr_t>(r));
        if (how == MNC_CLOSE)
        {
            m_menu->close();
            return true;
        }
        if (how != MNC_EXECUTE && how != MNC_SELECT)
            return false;
        const int index = LOWORD(static_cast<uintptr_t>(r));
        // A missing property also converts to 0, so isValid keeps a separator, which has none,
        // from passing as position 0.
        for (QAction* a : m_menu->actions())
            if (a->property(kItemIndexProperty).toInt() == index && a->property(kItemIndexProperty).isValid())
            {
                // A disabled item uses up the key but is neither highlighted nor run.
                if (!a->isEnabled())
                    return true;
                // Must come before the Return key is sent, since QMenu applies Return to its
                // current action.
                m_menu->setActiveAction(a);
                if (how == MNC_EXECUTE)
                {
                    // As Enter on the item: a command runs and the menus close, a popup opens.
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(m_menu, &enter);
                }
                return true;
            }
        return true;
    }

private:
    QMenu* m_menu;
    CMenu* m_model;
    HWND m_owner;
};

void InstallMenuCharFilter(QMenu* menu, CMenu* model, CWnd* owner)
{
    // The same QMenu is realized again and again, so an existing filter is only given its new
    // model and owner. A second filter would ask the owner twice about a key the first one let
    // through.
    for (QObject* o : menu->children())
        if (auto* f = dynamic_cast<CMenuCharFilter*>(o))
        {
            f->Set(model, owner);
            return;
        }
    menu->installEventFilter(new CMenuCharFilter(menu, model, owner));
}
} // namespace

// Parses the lines into a tree, which Emit then flattens. On failure out is untouched and error
// holds the name, line number and reason. A POPUP "&File" holding one ITEM 100 "&Open" yields two
// entries, both with MF_END, as each is the last of its level.
bool CompileMenuText(std::string_view name, std::string_view text, std::vector<BYTE>& out, CString& error)
{
    std::vector<TextItem> root;
    // The innermost open level is at the back. These pointers stay valid because a level's vector
    // grows only while it is innermost, when no pointer into its items is on the stack.
    std::vector<std::vector<TextItem>*> stack{&root};
    CTextLines lines(text);
    auto fail = [&](const char* what)
    {
        error.Format("%.*s:%d: %s", static_cast<int>(name.size()), name.data(), lines.Number(), what);
        return false;
    };
    std::string_view line;
    while (lines.Next(line))
    {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.substr(0, 5) == "POPUP")
        {
            TextItem it;
            it.flags = MF_POPUP;
            if (!QuotedText(line.substr(5), it.text))
                return fail("POPUP needs a quoted text");
            stack.back()->push_back(std::move(it));
            // Has to follow the push_back: the address needed is that of the stored item's
            // children, not of the moved-from local.
            stack.push_back(&stack.back()->back().children);
        }
        else if (line == "END")
        {
            if (stack.size() == 1)
                return fail("END without POPUP");
            if (stack.back()->empty())
                return fail("empty POPUP");
            stack.pop_back();
        }
        else if (line == "SEPARATOR")
        {
            TextItem it;
            it.flags = MF_SEPARATOR;
            stack.back()->push_back(std::move(it));
        }
        else if (line.substr(0, 4) == "ITEM")
        {
            TextItem it;
            long id = 0;
            std::string_view rest = line.substr(4);
            while (!rest.empty() && rest.front() == ' ')
                rest.remove_prefix(1);
            const size_t sp = rest.find(' ');
            // The id must fit the template's 16-bit word, so 1 to 65535 pass. Zero is refused;
            // LoadMenuIndirect takes a command with id 0 and no text for a separator.
            if (sp == std::string_view::npos || !ParseLongC(rest.substr(0, sp), id) || id <= 0 ||
                id > 0xFFFF || !QuotedText(rest.substr(sp), it.text))
                return fail("expected ITEM <id> \"text\"");
            it.id = static_cast<WORD>(id);
            stack.back()->push_back(std::move(it));
        }
        else
            return fail("expected POPUP, ITEM, SEPARATOR or END");
    }
    // Only the root may still be open here; each unclosed POPUP leaves one more level on the
    // stack.
    if (stack.size() != 1)
        return fail("POPUP without END");
    if (root.empty())
        return fail("empty menu");
    out.clear();
    PutWord(out, 0); // version
    PutWord(out, 0); // offset of the items after the header
    Emit(root, out);
    return true;
}

// Compiles the embedded file named after the id, such as "128.menu" for 128. The table ends at an
// entry with a null name. The error pointer may be null; if given, its string ends up empty on
// success.
bool LoadMenuTemplate(UINT id, std::vector<BYTE>& out, CString* error)
{
    CString name;
    name.Format("%u.menu", id);
    for (const EmbeddedFile* f = g_tormedaMenuFiles; f->name; ++f)
        if (name == f->name)
        {
            CString e;
            const bool ok = CompileMenuText(
                f->name, std::string_view(reinterpret_cast<const char*>(f->data), f->size), out, e);
            if (error)
                *error = e;
            return ok;
        }
    if (error)
        *error = "no menu " + name;
    return false;
}

// ---- CMenu ----

CMenu::~CMenu()
{
    // The deletion waits for the event loop, so a QMenu still inside one of its own signals is not
    // destroyed under it.
    if (m_realized)
        m_realized->deleteLater();
}

BOOL CMenu::CreateMenu()
{
    m_items.clear();
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    // Items own their popups, so this destroys the whole tree below, and pointers obtained from
    // GetSubMenu dangle afterwards.
    m_items.clear();
    return TRUE;
}

BOOL CMenu::LoadMenu(UINT id)
{
    std::vector<BYTE> t;
    return LoadMenuTemplate(id, t) && LoadMenuIndirect(t);
}

// Replaces the present items with those of the template. It returns FALSE once a read would pass
// the end of the bytes, and items read up to then stay in the menu.
BOOL CMenu::LoadMenuIndirect(const std::vector<BYTE>& t)
{
    m_items.clear();
    if (t.size() < 4)
        return FALSE;
    // Moves the position on only when both bytes are there; otherwise neither argument changes.
    auto word = [&](size_t& at, WORD& w)
    {
        if (at + 2 > t.size())
            return false;
        w = static_cast<WORD>(t[at] | (t[at + 1] << 8));
        at += 2;
        return true;
    };
    size_t at = 0;
    WORD version = 0, offset = 0;
    word(at, version);
    word(at, offset);
    // The offset counts from the end of the four-byte header, so 0 puts the first item at byte 4.
    at = 4 + offset;
    // Levels still open; a level ends with the item that carries MF_END.
    std::vector<CMenu*> stack{this};
    while (!stack.empty())
    {
        WORD flags = 0, id = 0;
        if (!word(at, flags))
            return FALSE;
        // A popup has no id word; its text follows the flags directly, matching Emit.
        if (!(flags & MF_POPUP) && !word(at, id))
            return FALSE;
        QString text;
        for (WORD c = 1;;)
        {
            if (!word(at, c))
                return FALSE;
            if (c == 0)
                break;
            text += QChar(c);
        }
        Item item;
        item.id = id;
        item.text = CString::FromQString(text);
        item.flags = flags & ~MF_END;
        // An entry with neither id nor text counts as a separator even without the flag.
        if (flags & MF_SEPARATOR || (!(flags & MF_POPUP) && id == 0 && text.isEmpty()))
            item.flags = (item.flags | MF_SEPARATOR);
        // The order matters. The owner is taken before the level closes, as the last item still
        // belongs to it, and a closing popup removes its parent's level before adding its own. For
        // a last root popup File with children Open and Exit, the stack goes from root to File,
        // and Exit's MF_END empties it, ending the loop.
        CMenu* owner = stack.back();
        if (flags & MF_END)
            stack.pop_back();
        if (flags & MF_POPUP)
        {
            item.popup = std::make_unique<CMenu>();
            // Taken before the item is moved. The CMenu itself stays where it is, so the pointer
            // on the stack survives the move and any later growth of m_items.
            CMenu* sub = item.popup.get();
            owner->m_items.push_back(std::move(item));
            stack.push_back(sub);
        }
        else
            owner->m_items.push_back(std::move(item));
    }
    return TRUE;
}

UINT CMenu::GetMenuItemID(int pos) const
{
    if (pos < 0 || pos >= GetMenuItemCount())
        return static_cast<UINT>(-1);
    const Item& it = m_items[pos];
    // A popup gives -1, like a position out of range, and a separator gives 0.
    return it.popup ? static_cast<UINT>(-1) : (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

CMenu* CMenu::GetSubMenu(int pos) const
{
    return pos >= 0 && pos < GetMenuItemCount() ? m_items[pos].popup.get() : nullptr;
}

// Searches depth first in item order, so with duplicate ids the first one wins. Popup items are
// entered but never matched themselves, and separators are passed over, so id 0 cannot find one.
// On a match, owner and pos tell which menu, possibly a nested one, holds the item and where;
// without one they are not written.
CMenu::Item* CMenu::FindCommand(UINT id, CMenu** owner, int* pos)
{
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        Item& it = m_items[i];
        if (it.popup)
        {
            if (Item* found = it.popup->FindCommand(id, owner, pos))
                return found;
        }
        else if (!(it.flags & MF_SEPARATOR) && it.id == id)
        {
            if (owner)
                *owner = this;
            if (pos)
                *pos = static_cast<int>(i);
            return &it;
        }
    }
    return nullptr;
}

// By position it looks at this menu's own items only; by command it searches nested popups too.
// The returned pointer goes stale once items are inserted into or removed from the owning menu.
CMenu::Item* CMenu::ItemAt(UINT idOrPos, UINT flags, CMenu** owner, int* pos)
{
    if (flags & MF_BYPOSITION)
    {
        if (idOrPos >= m_items.size())
            return nullptr;
        if (owner)
            *owner = this;
        if (pos)
            *pos = static_cast<int>(idOrPos);
        return &m_items[idOrPos];
    }
    return FindCommand(idOrPos, owner, pos);
}

UINT CMenu::GetMenuState(UINT idOrPos, UINT flags) const
{
    // The cast only lets const callers share the lookup; nothing is modified.
    const Item* it = const_cast<CMenu*>(this)->ItemAt(idOrPos, flags);
    return it ? it->flags : static_cast<UINT>(-1);
}

int CMenu::GetMenuString(UINT idOrPos, CString& text, UINT flags) const
{
    const Item* it = const_cast<CMenu*>(this)->ItemAt(idOrPos, flags);
    // A missing item gives an empty text and length 0, the same answer as an item without text.
    text = it ? it->text : CString();
    return text.GetLength();
}

uintptr_t CMenu::GetItemData(int pos) const
{
    return pos >= 0 && pos < GetMenuItemCount() ? m_items[pos].data : 0;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text)
{
    // MF_BYPOSITION makes the count mean the place after the last item; without it the count would
    // be looked up as a command id.
    return InsertMenu(static_cast<UINT>(m_items.size()), flags | MF_BYPOSITION, id, text);
}

// Inserts before the named item. Given a command id found in a nested popup, the new item goes
// into that popup, not this menu. A position past the end appends: 9 in a menu of 4 items becomes
// 4.
BOOL CMenu::InsertMenu(UINT idOrPos, UINT flags, UINT_PTR id, const char* text)
{
    size_t at = m_items.size();
    CMenu* owner = this;
    if (flags & MF_BYPOSITION)
        at = std::min<size_t>(idOrPos, m_items.size());
    else
    {
        int pos = 0;
        if (!FindCommand(idOrPos, &owner, &pos))
            return FALSE;
        at = static_cast<size_t>(pos);
    }
    Item item;
    item.flags = flags & ~MF_BYPOSITION;
    // With MF_POPUP the id is really a CMenu pointer, and the item takes ownership: the object
    // must come from new, and the caller must not delete it.
    if (flags & MF_POPUP)
        item.popup.reset(reinterpret_cast<CMenu*>(id));
    else
        item.id = static_cast<UINT>(id);
    // For an owner-drawn item the text argument is an opaque value, stored as item data and not
    // read as a string here.
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<uintptr_t>(text);
    else if (text)
        item.text = CString(text);
    owner->m_items.insert(owner->m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT idOrPos, UINT flags, UINT_PTR newId, const char* text)
{
    Item* it = ItemAt(idOrPos, flags);
    if (!it)
        return FALSE;
    // Check and gray state outlive the change: flags can add these bits here but not remove them.
    // CheckMenuItem and EnableMenuItem do that.
    const UINT keep = it->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
    // Given the popup it already owns, the item keeps it; another popup replaces it.
    if ((flags & MF_POPUP) && reinterpret_cast<CMenu*>(newId) != it->popup.get())
        it->popup.reset(reinterpret_cast<CMenu*>(newId));
    else if (!it->popup)
        it->id = static_cast<UINT>(newId);
    // MF_POPUP is put back while the item owns a popup, so flag and pointer agree even if the
    // caller passed only a new text.
    it->flags = (flags & ~MF_BYPOSITION) | keep | (it->popup ? MF_POPUP : 0);
    // An owner-drawn item has no string of its own: its text lives in its item data.
    if (flags & MF_OWNERDRAW)
    {
        it->data = reinterpret_cast<uintptr_t>(text);
        it->text.Empty();
    }
    else if (!(flags & MF_SEPARATOR))
        it->text = CString(text ? text : "");
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT idOrPos, UINT flags)
{
    CMenu* owner = nullptr;
    int pos = 0;
    if (!ItemAt(idOrPos, flags, &owner, &pos))
        return FALSE;
    // Erasing the item also destroys a popup it owns.
    owner->m_items.erase(owner->m_items.begin() + pos);
    return TRUE;
}

// Returns the earlier check bit, or -1 when no item matches. Only the model changes; the Qt action
// follows when RealizePopup next runs.
UINT CMenu::CheckMenuItem(UINT idOrPos, UINT flags)
{
    Item* it = ItemAt(idOrPos, flags);
    if (!it)
        return static_cast<UINT>(-1);
    const UINT prev = it->flags & MF_CHECKED;
    it->flags = (flags & MF_CHECKED) ? (it->flags | MF_CHECKED) : (it->flags & ~MF_CHECKED);
    return prev;
}

UINT CMenu::EnableMenuItem(UINT idOrPos, UINT flags)
{
    Item* it = ItemAt(idOrPos, flags);
    if (!it)
        return static_cast<UINT>(-1);
    const UINT prev = it->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so flags carrying neither of them enable the item.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return prev;
}

// ---- realisation ----

void CMenu::RealizePopup(QMenu* menu, CWnd* owner)
{
    m_realized = menu;
    // Starts from an empty menu, so showing it again does not list the items twice.
    menu->clear();
    InstallMenuCharFilter(menu, this, owner);
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        Item& it = m_items[i];
        if (it.flags & MF_SEPARATOR)
        {
            // Separators get no index property but still use up a position, so later items keep
            // their m_items index.
            menu->addSeparator();
            continue;
        }
        if (it.flags & MF_OWNERDRAW)
            InstallOwnerDraw(menu, this);
        // Text after '\t' shows as the shortcut label; no key sequence is registered, since
        // the frame's own key filter does the shortcuts.
        if (it.popup)
        {
            // An owner-drawn popup item is measured and drawn by this menu, like a command.
            QMenu* sub = menu->addMenu((it.flags & MF_OWNERDRAW) ? OwnerDrawTag(static_cast<int>(i))
                                                                 : it.text.ToQString());
            // The property goes on menuAction because that is the action found in the parent's
            // actions(), where the character filter looks.
            sub->menuAction()->setProperty(kItemIndexProperty, static_cast<int>(i));
            sub->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
            CMenu* subModel = it.popup.get();
            const UINT index = static_cast<UINT>(i);
            // The submenu is filled only when it is about to show. The owner gets WM_INITMENUPOPUP
            // first, so changes it makes to the model appear in the actions built right after. The
            // model is held by plain pointer and must live as long as the submenu can be shown.
            QObject::connect(sub, &QMenu::aboutToShow, sub,
                             [sub, subModel, owner, index]
                             {
                                 if (owner && owner->IsCreated())
                                     owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(subModel),
                                                        index);
                                 subModel->RealizePopup(sub, owner);
                             });
            // Set before the first showing, so the model's destructor also disposes of a submenu
            // that was never opened.
            subModel->m_realized = sub;
            continue;
        }
        QAction* a = menu->addAction((it.flags & MF_OWNERDRAW) ? OwnerDrawTag(static_cast<int>(i))
                                                               : it.text.ToQString());
        a->setData(it.id);
        a->setProperty(kItemIndexProperty, static_cast<int>(i));
        a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
        // An unchecked item is not made checkable, so Qt does not toggle it on a click. A checked
        // one may be toggled by Qt, but the next rebuild sets the mark from the flags again.
        a->setCheckable((it.flags & MF_CHECKED) != 0);
        a->setChecked((it.flags & MF_CHECKED) != 0);
        // Copied for the handlers, which run later: a reference into m_items could dangle by then.
        const UINT id = it.id;
        const UINT flags = it.flags;
        QObject::connect(a, &QAction::triggered, menu,
                         [owner, id]
                         {
                             if (owner && owner->IsCreated())
                                 owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
                         });
        // The flags reported are those from the time of building, in the high word beside the id.
        QObject::connect(a, &QAction::hovered, menu,
                         [owner, id, flags, this]
                         {
                             if (owner && owner->IsCreated())
                                 owner->SendMessage(WM_MENUSELECT, MAKEWPARAM(id, flags),
                                                    reinterpret_cast<LPARAM>(this));
                         });
    }
}

namespace
{
// True when the text names its own mnemonic: an "&" that is not the "&&" of a plain ampersand.
bool HasMnemonic(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&')
        {
            if (text[i + 1] != '&')
                return true;
            // Steps over the pair as a whole. In "A&&B" the second ampersand would otherwise be
            // read with the B as a mnemonic.
            ++i;
        }
    return false;
}

// A top-level item without a mnemonic of its own opens with Alt and its first letter, as the
// window system does; the first such item with that letter wins.
void AddFirstLetterMnemonics(QMenuBar* bar)
{
    // The shortcuts belong to the window, so clearing the bar leaves them behind. Two on the same
    // key would be ambiguous and Qt would not emit activated, so the old ones are found by name
    // and deleted first.
    QWidget* window = bar->window();
    for (QShortcut* old : window->findChildren<QShortcut*>("firstLetterMnemonic", Qt::FindDirectChildrenOnly))
        delete old;
    QSet<QChar> taken;
    for (QAction* a : bar->actions())
    {
        const QString text = a->text();
        if (text.isEmpty() || HasMnemonic(text) || !text[0].isLetterOrNumber())
            continue;
        // Qt's key codes for A to Z equal the uppercase character codes, F being 0x46, so the
        // letter converts directly below.
        const QChar letter = text[0].toUpper();
        // With Tools, Tables and Edit, Tools gets Alt+T, Tables gets no shortcut and Edit gets
        // Alt+E.
        if (taken.contains(letter))
            continue;
        taken.insert(letter);
        auto* shortcut =
            new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(letter.unicode())), window);
        shortcut->setObjectName("firstLetterMnemonic");
        // The bar may drop the action while the shortcut lives on; the QPointer then turns null
        // and the key does nothing.
        QObject::connect(shortcut, &QShortcut::activated, bar,
                         [bar, item = QPointer<QAction>(a)]
                         {
                             if (item && item->isEnabled() && item->isVisible())
                                 bar->setActiveAction(item);
                         });
    }
}
} // namespace

// Builds the top level: popups become menus, plain commands send WM_COMMAND straight from the bar,
// and separators are left out. Showing a menu refreshes only its contents, so a change to the
// top-level items needs another call.
void CMenu::RealizeMenuBar(QMenuBar* bar, CWnd* owner)
{
    bar->clear();
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        Item& it = m_items[i];
        if (!it.popup)
        {
            if (!(it.flags & MF_SEPARATOR))
            {
                QAction* a = bar->addAction(it.text.ToQString());
                const UINT id = it.id;
                QObject::connect(a, &QAction::triggered, bar,
                                 [owner, id]
                                 {
                                     if (owner && owner->IsCreated())
                                         owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
                                 });
            }
            continue;
        }
        QMenu* menu = bar->addMenu(it.text.ToQString());
        CMenu* model = it.popup.get();
        const UINT index = static_cast<UINT>(i);
        QObject::connect(menu, &QMenu::aboutToShow, menu,
                         [menu, model, owner, index]
                         {
                             // The owner is told before the rebuild; the other way round, its
                             // changes would show only at the next opening.
                             if (owner && owner->IsCreated())
                                 owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(model), index);
                             model->RealizePopup(menu, owner);
                         });
        // Closing the menu tells the owner the selection ended, so the message bar returns to
        // its idle text.
        QObject::connect(menu, &QMenu::aboutToHide, menu,
                         [owner]
                         {
                             if (owner && owner->IsCreated())
                                 owner->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
                         });
        // Filled here too, without WM_INITMENUPOPUP, so the menu already has its actions before it
        // is first opened.
        model->RealizePopup(menu, owner);
    }
    // Runs last because it reads the finished list of actions, and on each rebuild because the
    // earlier shortcuts refer to actions of the old bar.
    AddFirstLetterMnemonics(bar);
}

#pragma once
// The owner-drawn menu of the main frame: every item of every popup carries an ODMenuData
// record with its text and the index of its image in one global image list shared by all
// menus. The top-level items stay plain text items.

#include "ODMenuData.h"

#include "platform/CGdiObject.h"
#include "platform/CImageList.h"
#include "platform/CMenu.h"

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

class ODMenu : public CMenu
{
public:
    ODMenu() = default;
    ~ODMenu() override;

    BOOL LoadMenu(UINT id);
    BOOL LoadMenuIndirect(const std::vector<BYTE>& menuTemplate);
    BOOL DestroyMenu();

    BOOL AppendODMenu(const char16_t* text, UINT flags, uintptr_t id, int imageId);
    BOOL ModifyODMenuA(const char* text, UINT id, CImageList* images, int imageIndex);
    BOOL ModifyODMenuW(const char16_t* text, UINT id, CImageList* images, int imageIndex);

    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    // The flat look, or the 3D look on a palette-based device.
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // The menu and position holding command id, depth first in position order; null and -1
    // when absent. The second form skips pairs already found.
    ODMenu* FindMenuOption(UINT id, int& pos);
    ODMenu* FindAnotherMenuOption(UINT id, int& pos, const std::vector<std::pair<ODMenu*, int>>& found);

    // The text of an item by position (MF_BYPOSITION) or by command id, searched through the
    // popups; false when there is none.
    BOOL GetMenuText(UINT id, CString& text, UINT flags = MF_BYCOMMAND);

    void InsertSpaces();
    void SynchronizeMenu();
    // Where this loaded menu's first record stands in the real menu (items may have been put
    // before it), and the re-plaining of the top-level popups from there on.
    int GetMenuStart();
    void SynchronizeTopPopups();

    static bool IsMenu(CMenu* menu);
    static LRESULT FindKeyboardShortcut(UINT ch, UINT flags, CMenu* menu);
    static void UpdateMenu(CMenu* menu);

    // The global image list: per image four slots (image, faded, shadow, washed) with the
    // command id repeated. Returns the index of the image's first slot, or -1.
    static int AddToGlobalImageList(CImageList* list, int index, UINT id);
    static int GlobalImageListOffset(UINT id);
    static CImageList& GlobalImageList();
    static const std::vector<int>& GlobalImageIds() { return s_GlobalImageIds; }
    static QImage GlobalImage(int index);

    // Width in pixels of a text in the menu font; null measures with the DC or menu font.
    // Tests install a fixed metric.
    using TextWidthFn = std::function<int(const std::u16string&)>;
    static void SetTextWidthFunction(TextWidthFn fn) { s_textWidth = std::move(fn); }

    const std::vector<std::unique_ptr<ODMenuData>>& Records() const { return m_MenuList; }

    // Disabled images embossed from a 1-bit mask instead of the 3D-face one.
    BOOL m_bEmbossedDisabled = FALSE;
    // Set once a full-colour bitmap resource went into an image list; the 3D look then
    // washes disabled images instead of embossing them.
    static BOOL s_bHiColorBitmaps;

    static constexpr int s_nIconX = 16;
    static constexpr int s_nIconY = 16;

private:
    ODMenuData* NewODMenu(int pos, UINT flags, uintptr_t id, const std::u16string& text);
    ODMenuData* FindMenuList(uintptr_t id);
    void DrawItemXP(LPDRAWITEMSTRUCT dis, const ODMenuData& r);
    void DrawItemClassic(LPDRAWITEMSTRUCT dis, const ODMenuData& r);
    static bool CanDraw3DImageList(int index);
    static int TextWidth(const std::u16string& text, CDC* dc);

    std::vector<std::unique_ptr<ODMenuData>> m_MenuList;
    std::vector<HMENU> m_SubMenus;
    BOOL m_bLoaded = FALSE;

    static std::vector<HMENU> s_hMenuList;
    static std::vector<int> s_GlobalImageIds;
    static TextWidthFn s_textWidth;
};

// Colour arithmetic of the menu look: channels move toward white or black by factor
// (0 < factor <= 1; other factors leave the colour unchanged).
COLORREF LightenColor(COLORREF color, double factor);
COLORREF DarkenColor(COLORREF color, double factor);

// Pixel effects on 32-bit images; pixels of the background colour or fully transparent
// ones count as background and stay.
void FadedBitmap(QImage& image, COLORREF background);
void ShadowBitmap(QImage& image, COLORREF background);
void WashedBitmap(QImage& image, COLORREF background, COLORREF newBackground);

// The image drawn over COLOR_3DFACE into a new 16 x 16 bitmap.
BOOL GetBitmapFromImageList(CDC* dc, CImageList* list, int index, CBitmap& bitmap);
// Disabled images: an embossed silhouette of the image's ink on the background colour (ink is
// what is not white, or with DitherBlt2 what is neither COLOR_3DFACE nor COLOR_3DHILIGHT), or
// the washed image.
void DitherBlt(CDC* dc, int x, int y, int width, int height, CBitmap& bitmap, int sx, int sy,
               COLORREF background);
void DitherBlt2(CDC* dc, int x, int y, int width, int height, CBitmap& bitmap, int sx, int sy,
                COLORREF background);
void DitherBlt3(CDC* dc, int x, int y, int width, int height, CBitmap& bitmap, COLORREF background);

// A tick of seven strokes, 3 px long (2 px when shortened), and a filled 6 x 6 dot.
void DrawCheckMark(CDC* dc, int x, int y, COLORREF color, bool shortened);
void DrawRadioDot(CDC* dc, int x, int y, COLORREF color);

#pragma once
// The colour button's drop-down palette: an "Automatic" box, forty named colours in eight
// columns and a "More Colors..." box that opens the colour chooser. It is a top-level popup
// that holds the mouse capture while it is open (the keyboard focus stays on the button, which
// hands its keys over); it reports every highlight and the end of the choice to its owner with
// sent messages and deletes itself once its window is gone.

#include "platform/CGdiObject.h"
#include "platform/CToolTipCtrl.h"
#include "platform/CWnd.h"

#include <array>
#include <memory>

class IPromptService;

// "Automatic": the colour the button shows as its default colour.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// wParam the colour; lParam the button's id (from the button) or 0 (from the popup).
constexpr UINT WM_COLOURPOPUP_SELCHANGE = 2025;
constexpr UINT WM_COLOURPOPUP_DROPDOWN = 2026;
constexpr UINT WM_COLOURPOPUP_CLOSEUP = 2027;
constexpr UINT WM_COLOURPOPUP_SELENDOK = 2028;
constexpr UINT WM_COLOURPOPUP_SELENDCANCEL = 2029;

struct ColourTableEntry
{
    COLORREF crColour;
    const char* szName;
};

class CColourPopup : public CWnd
{
public:
    static constexpr int kColourCount = 40;
    // The cells that are no colours: the default box, the custom box, nothing.
    static constexpr int kDefaultBoxValue = -3;
    static constexpr int kCustomBoxValue = -2;
    static constexpr int kInvalidColour = -1;
    static const std::array<ColourTableEntry, kColourCount> kColours;

    // Only the layout values and the font; no window.
    CColourPopup();
    // Creates and shows the popup at point (screen) at once. A null text means no such box.
    // The colour chooser of "More Colors..." goes through prompt.
    CColourPopup(CPoint point, COLORREF colour, CWnd* parentWnd, const char* defaultText = nullptr,
                 const char* customText = nullptr, IPromptService* prompt = nullptr);
    ~CColourPopup() override;

    // The cell a colour opens on: -3 for CLR_DEFAULT with a default text, the first cell of
    // that colour, else -2 with a custom text, else -1.
    static int FindCellFromColour(COLORREF colour, bool hasDefaultText, bool hasCustomText);
    // The cell an arrow key leads to from current (VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN).
    static int NextCell(int current, UINT vk, bool hasDefault, bool hasCustom);

    int GetCurrentCell() const { return m_nCurrentSel; }
    int GetChosenCell() const { return m_nChosenColourSel; }
    COLORREF GetCurrentColour() const { return m_crColour; }
    // Client rectangles of a colour cell and of the two boxes (empty when absent).
    BOOL GetCellRect(int index, CRect* rect) const;
    CRect GetDefaultBoxRect() const { return m_DefaultTextRect; }
    CRect GetCustomBoxRect() const { return m_CustomTextRect; }
    CToolTipCtrl& ToolTips() { return m_ToolTip; }
    bool IsColourDialogOpen() const { return m_bChildWindowVisible; }
    // The owner goes away first: the popup closes without a word.
    void ForgetOwner();

    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnActivateApp(BOOL active, DWORD threadId) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    BOOL PreTranslateMessage(MSG* msg) override;
    const CMessageMap* GetMessageMap() const override;

protected:
    void PostNcDestroy() override;

private:
    void Initialise();
    BOOL Create(CPoint point, COLORREF colour, CWnd* parentWnd, const char* defaultText,
                const char* customText);
    void FindCellFromColour(COLORREF colour);
    void SetWindowSize();
    void CreateToolTips();
    void ChangeSelection(int index);
    void EndSelection(int message);
    void DrawCell(CDC* dc, int index);
    void DrawTextBox(CDC* dc, int index);
    int GetRow(int index) const;
    int GetColumn(int index) const;
    int GetIndex(int row, int col) const;
    LRESULT OnKeyDownMsg(WPARAM wParam, LPARAM lParam);

    int m_nNumColours = kColourCount;
    int m_nNumColumns = 8;
    int m_nNumRows = 5;
    int m_nBoxSize = 18;
    int m_nMargin = 2;
    int m_nCurrentSel = kInvalidColour;
    int m_nChosenColourSel = kInvalidColour;
    CString m_strDefaultText;
    CString m_strCustomText;
    CRect m_CustomTextRect;
    CRect m_DefaultTextRect;
    CRect m_WindowRect;
    CFont m_Font;
    COLORREF m_crInitialColour = 0;
    COLORREF m_crColour = 0;
    CToolTipCtrl m_ToolTip;
    CWnd* m_pParent = nullptr;
    bool m_bChildWindowVisible = false;
    IPromptService* m_pPrompt = nullptr;
    // Expires with the object.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

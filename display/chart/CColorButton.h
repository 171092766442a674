#pragma once
// A push button that shows a colour swatch beside a drop-down arrow; a click opens the colour
// palette under it. It passes every step of the choice on to its parent with the
// WM_COLOURPOPUP_ messages (lParam the button's id).

#include "display/chart/CColourPopup.h"
#include "platform/CButton.h"
#include "platform/CDialog.h"

class IPromptService;

// The prompt service the colour and font choosers of the chart's dialogs go through: given, else
// the program's Qt one.
IPromptService& ColourPickerPrompt(IPromptService* given);

class CColorButton : public CButton
{
public:
    CColorButton();
    ~CColorButton() override;

    COLORREF GetColor() const { return m_Color; }
    // Stores the colour and repaints the button at once.
    void SetColor(COLORREF colour);
    COLORREF GetDefaultColor() const { return m_DefaultColor; }
    void SetDefaultColor(COLORREF colour) { m_DefaultColor = colour; }
    void SetCustomText(const char* text) { m_strCustomText = text ? text : ""; }
    void SetDefaultText(const char* text) { m_strDefaultText = text ? text : ""; }
    void SetTrackSelection(BOOL track) { m_bTrackSelection = track != FALSE; }
    BOOL GetTrackSelection() const { return m_bTrackSelection ? TRUE : FALSE; }
    // Where the palette's "More Colors..." chooser goes.
    void SetPromptService(IPromptService* prompt) { m_pPrompt = prompt; }
    bool IsPopupOpen() const { return m_bPopupActive; }
    // The open palette, null while none is.
    CColourPopup* GetPopup() const { return m_pPopup; }
    // The palette tells its button when it goes, however it was closed.
    void OnPopupDestroyed(const CColourPopup* popup)
    {
        if (m_pPopup == popup)
        {
            m_pPopup = nullptr;
            m_bPopupActive = false;
        }
    }

    void DrawItem(DRAWITEMSTRUCT* dis) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    const CMessageMap* GetMessageMap() const override;
    void OnDestroy() override;

protected:
    void PreSubclassWindow() override;

private:
    BOOL OnClicked();
    LRESULT OnSelEndOK(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelEndCancel(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelChange(WPARAM wParam, LPARAM lParam);
    void NotifyParent(UINT message, COLORREF colour);

    COLORREF m_Color = CLR_DEFAULT;
    COLORREF m_DefaultColor;
    CString m_strDefaultText = "Automatic";
    CString m_strCustomText = "More Colors...";
    bool m_bPopupActive = false;
    bool m_bTrackSelection = false;
    CColourPopup* m_pPopup = nullptr;
    IPromptService* m_pPrompt = nullptr;
};

// The colour of a colour button in a dialog's data exchange.
void DDX_ColorButton(CDataExchange* pDX, UINT id, COLORREF& colour);

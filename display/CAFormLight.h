#pragma once
// The IO/NIO lamp: the result of the last measurement as a coloured picture, kept square and
// centred in its bar. The measurement page sets its state; the lamp decides nothing.

#include "IDisplayViewHost.h"

#include "platform/CButton.h"
#include "platform/CGdiObject.h"
#include "platform/CView.h"

#include <memory>

class CAFormLight : public CFormView
{
public:
    static constexpr UINT IDD = 203;

    CAFormLight();
    ~CAFormLight() override;

    // -1 grey (no result), 0 green (IO), 1 yellow, 2 red (NIO); any other state changes nothing.
    void SetState(int state);
    void OnSize(UINT type, int cx, int cy) override;
    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const CMessageMap* GetMessageMap() const override;
    // The hidden test button: red, yellow, green in turn.
    void OnTestNextLamp();

    BOOL m_bFirstUpdate = TRUE;
    IDisplayViewHost* m_pMainFrame = nullptr;
    CWnd* m_pLamp = nullptr;
    CButton m_btnTestNextLamp;

private:
    // Hides the picture, gives it the bitmap and lays it out again, which shows it.
    void ShowBitmap(UINT bitmapId);
    // The bitmap the picture shows; the one it replaces is released after the switch.
    std::unique_ptr<CBitmap> m_pBitmap;
    int m_iTestCounter = 0;
};

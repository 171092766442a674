#pragma once
// Tooltips over windows or rectangles of windows, shown by Qt's tooltip when the mouse rests.
// A tool's text may come from its owner through TTN_NEEDTEXT (LPSTR_TEXTCALLBACK). Qt sees the
// mouse itself, so RelayEvent has nothing to do.

#include "CWnd.h"

#include <QPointer>
#include <vector>

class QObject;

constexpr UINT TTN_NEEDTEXT = static_cast<UINT>(-520);
inline const char* const LPSTR_TEXTCALLBACK = reinterpret_cast<const char*>(static_cast<intptr_t>(-1));

struct NMTTDISPINFO
{
    NMHDR hdr;
    // The answer: a text of the handler's (lpszText), or szText filled in.
    const char* lpszText = nullptr;
    char szText[80] = {};
    UINT uFlags = 0;
    LPARAM lParam = 0;
};

class CToolTipCtrl : public CWnd
{
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override;

    BOOL Create(CWnd* parent, DWORD style = 0);
    using CWnd::Create;

    // A tool over the whole of wnd (rect null or empty) or over rect in wnd's client area.
    BOOL AddTool(CWnd* wnd, const char* text, const CRect* rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* wnd, UINT_PTR id = 0);
    void UpdateTipText(const char* text, CWnd* wnd, UINT_PTR id = 0);
    void GetText(CString& out, CWnd* wnd, UINT_PTR id = 0) const;
    void SetToolRect(CWnd* wnd, UINT_PTR id, const CRect& rect);
    void RelayEvent(MSG*) {}
    void Activate(BOOL active) { m_active = active != FALSE; }
    bool IsActive() const { return m_active; }
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }

    // The text the tool under point (client coordinates of host) shows, asking the owner
    // when the text is a callback; false when no tool is there or the control is inactive.
    bool TextAt(QWidget* host, CPoint point, CString& text, CRect& rect);

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;

private:
    struct Tool
    {
        QPointer<QWidget> host;
        HWND owner = nullptr;
        UINT_PTR id = 0;
        CRect rect;
        bool callback = false;
        CString text;
    };
    Tool* Find(CWnd* wnd, UINT_PTR id);
    const Tool* Find(CWnd* wnd, UINT_PTR id) const;
    std::vector<Tool> m_tools;
    QPointer<QObject> m_filter;
    bool m_active = true;
};

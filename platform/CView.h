#pragma once
// Document, views and the runtime classes that create them by name.

#include "CDialog.h"
#include "CWnd.h"

#include <type_traits>

class CDocument;

// A class that can be created at run time: its name and a factory.
struct CRuntimeClass
{
    const char* m_lpszClassName;
    CWnd* (*m_pfnCreateWnd)();
    CDocument* (*m_pfnCreateDoc)();
};

template <class T> const CRuntimeClass* RuntimeClassOf(const char* name)
{
    static const CRuntimeClass rc{name,
                                  []() -> CWnd*
                                  {
                                      if constexpr (std::is_base_of_v<CWnd, T>)
                                          return new T;
                                      else
                                          return nullptr;
                                  },
                                  []() -> CDocument*
                                  {
                                      if constexpr (std::is_base_of_v<CDocument, T>)
                                          return new T;
                                      else
                                          return nullptr;
                                  }};
    return &rc;
}

class CDocument
{
public:
    virtual ~CDocument() = default;
    virtual BOOL OnNewDocument() { return TRUE; }
    void SetTitle(const CString& title) { m_strTitle = title; }
    const CString& GetTitle() const { return m_strTitle; }

private:
    CString m_strTitle;
};

struct CCreateContext
{
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
};

class CView : public CWnd
{
public:
    CDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(CDocument* doc) { m_pDocument = doc; }
    // Broadcast by the frame to every view below it, in creation order.
    virtual void OnInitialUpdate() { OnUpdate(nullptr); }
    virtual void OnUpdate(CView*) { Invalidate(); }
    // The frame holds its view in a scroll area. While the child window is shown, the view stays
    // as large as the child's controls reach that still sit where its template put them (those
    // the child places itself follow the view's size) and as its least size (CWnd::SetLeastSize);
    // a child larger than the view then scrolls.
    void FollowChildExtent(CWnd* child);

protected:
    CDocument* m_pDocument = nullptr;
};

// A view built from a dialog template, with the dialog manager's keys. It has no scroll area:
// the displays lay out their controls themselves.
class CFormView : public CView
{
public:
    explicit CFormView(UINT templateId) : m_templateId(templateId) {}

    BOOL Create(const char* className, const char* text, DWORD style, const CRect& rect, CWnd* parent,
                UINT id) override;
    UINT GetTemplateId() const { return m_templateId; }
    void OnInitialUpdate() override;
    virtual void DoDataExchange(CDataExchange*) {}
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    BOOL PreTranslateMessage(MSG* msg) override { return RunDialogManager(*this, m_defId, msg); }
    void ShowScrollBar(UINT, BOOL = TRUE) {}
    void SetDefID(UINT id) { m_defId = id; }

protected:
    QWidget* CreateHost(QWidget* parent, DWORD style) override;
    UINT m_templateId;
    UINT m_defId = 0;
};

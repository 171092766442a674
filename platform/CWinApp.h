#pragma once
// The application object, the single-document template and the one application event filter
// that pre-translates input.

#include "CFrameWnd.h"

class CSingleDocTemplate;

class CWinApp : public CWnd
{
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    void AddDocTemplate(CSingleDocTemplate* t);
    // A new, empty document with its frame and view.
    BOOL OnFileNew();
    const CMessageMap* GetMessageMap() const override;

    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_HIDE;
    CString m_pszAppName;

protected:
    void OnAppExit();

private:
    std::vector<std::unique_ptr<CSingleDocTemplate>> m_templates;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

class CSingleDocTemplate
{
public:
    CSingleDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                       const CRuntimeClass* viewClass);
    ~CSingleDocTemplate();
    // Builds the document, the frame (LoadFrame) and the view, then the initial update.
    // Null when the frame cannot be made.
    CDocument* OpenDocumentFile(const char* path);
    CDocument* GetDocument() const { return m_doc.get(); }

private:
    UINT m_resourceId;
    const CRuntimeClass* m_docClass;
    const CRuntimeClass* m_frameClass;
    const CRuntimeClass* m_viewClass;
    std::unique_ptr<CDocument> m_doc;
};

// Installs, once, the application event filter that turns key and mouse input into MSGs and
// walks target -> parents -> top level through PreTranslateMessage; the first TRUE takes the
// event.
void InstallPreTranslateFilter();
// 0x8000 set while the key is down (shift, control, alt), from the live modifiers.
short GetKeyState(int vk);

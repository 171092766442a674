#pragma once
// The storage settings page: which automatic storages run, into which folders and under which
// file-name prefixes, how the CSV text looks and what the file header carries. Every change is
// written straight into the record and the strings; the page cannot be left while an active
// storage lacks its folder or prefix. The storage texts and names come from its base.

#include "IDocumentationHost.h"

#include "pages/settings/ISettingsPages.h"
#include "app/IRelabelPage.h"
#include "platform/CButton.h"
#include "platform/CDialog.h"
#include "platform/CEdit.h"
#include "storage/CDocumentationStorage.h"
#include "ui/CBrowseCtrl.h"
#include "ui/CKombiBox.h"

class CDlgDocumentation : public CDialog,
                          public CDocumentationStorage,
                          public IDocumentationPage,
                          public IRelabelPage
{
public:
    static constexpr UINT IDD = 136;
    // The id codes through which the directory pickers report their changes.
    static constexpr UINT BROWSE_CODE_MW_DIR = 301;
    static constexpr UINT BROWSE_CODE_IONIO_DIR = 302;
    static constexpr UINT BROWSE_CODE_DM_DIR = 303;
    static constexpr UINT BROWSE_CODE_IDENT_DIR = 304;

    void SetRelabelPending() override;

    // Without a page host the page takes the application's main window at its first
    // initialisation.
    explicit CDlgDocumentation(IDocumentationStorageHost& storageHost, IDocumentationHost* host = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnPaint() override;
    const CMessageMap* GetMessageMap() const override;

    // ---- first load and defaults ----
    bool ReadSettingsFromRegistry();
    using CDocumentationSettings::SetDefaultDocumentationStruct;
    void SetDefaultDocumentationStruct();
    void SetDefaultStrings();
    // The defaults name "<documents>/TORMEDA"; a missing documents folder is created, so the first
    // automatic storage, which creates one level, finds its parent.
    void SetDefaultStrings(const DocumentationEnvironment& env) override;

    // ---- IDocumentationPage ----
    BOOL UpdateControls() override;
    bool CheckStorageSettingsComplete() override;

    void UpdateActiveValueStorages();
    void SetMWStorageMode(DWORD mode) { SetStorageMode(0, mode); }
    void SetIONIOStorageMode(DWORD mode) { SetStorageMode(1, mode); }
    void SetUncertaintyAvailable(bool connected, bool valid) override;
    void LayoutPage();

    // ---- handlers (the parameter-set apply calls them as a user's change would) ----
    void OnSelChangeLineEnd();
    void OnSelChangeColumnSeparator();
    void OnSelChangeDecimalSeparator();
    void OnSelChangeDiagramSize();
    void OnSelChangeIdentStorage();
    void OnSelChangeMWStorage();
    void OnSelChangeIONIOStorage();
    void OnSelChangeDMStorage();
    void OnChangeMWPrefix();
    void OnChangeIONIOPrefix();
    void OnChangeDMPrefix();
    void OnChangeIDENTPrefix();
    void OnChangeHeadline();
    void OnChangeAddress();
    void OnChangeComment();
    void OnClickedShowDetail();
    void OnBnClickedButtonParameterSets();
    // The directory pickers' edits, reached through the main window's browse route.
    void OnChangeMWTargetDirectory(CEdit* edit) override;
    void OnChangeIONIOTargetDirectory(CEdit* edit) override;
    void OnChangeDMTargetDirectory(CEdit* edit) override;
    void OnChangeIDENTTargetDirectory(CEdit* edit) override;

    IDocumentationHost* m_pMainFrame = nullptr;
    BYTE m_bFirstInit = 1;
    // Folders take every character but control characters; prefixes the portable set.
    static const char* const kPrefixCharacters;
    // One per edited text: measured-value directory and prefix, IO/NIO, diagram, identification.
    // Set while the page itself changes that control, so its change handler ignores it.
    enum
    {
        GUARD_MW_DIR,
        GUARD_MW_PREFIX,
        GUARD_IONIO_DIR,
        GUARD_IONIO_PREFIX,
        GUARD_DM_DIR,
        GUARD_DM_PREFIX,
        GUARD_IDENT_DIR,
        GUARD_IDENT_PREFIX,
        GUARD_COUNT
    };
    bool m_bGuard[GUARD_COUNT] = {};
    BYTE m_bRelabelPending = 0;
    // 0 none, 1 measured values, 2 IO/NIO results, 3 both; -1 until first computed.
    int ActiveValueStorages = -1;

    CButton m_chkDetail[10]; // 1182-1187, then the hidden 1193-1196
    CEdit m_edtMWPrefix;
    CEdit m_edtIONIOPrefix;
    CEdit m_edtDMPrefix;
    CEdit m_edtIDENTPrefix;
    CEdit m_edtHeadline;
    CEdit m_edtAddress;
    CEdit m_edtComment;
    CEdit m_edtHidden; // 1197
    CKombiBox m_cmbLineEnd;
    CKombiBox m_cmbColumnSeparator;
    CKombiBox m_cmbDecimalSeparator;
    CKombiBox m_cmbMWStorage;
    CKombiBox m_cmbIONIOStorage;
    CKombiBox m_cmbDMStorage;
    CKombiBox m_cmbIdentStorage;
    CKombiBox m_cmbDiagramSize;
    CButton m_btnParameterSets;
    CBrowseCtrl m_brwMWDir;
    CBrowseCtrl m_brwIONIODir;
    CBrowseCtrl m_brwDMDir;
    CBrowseCtrl m_brwIDENTDir;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // kind 0 measured values, 1 IO/NIO results: stores the mode, marks the measurement page and
    // shows the storage hint when the storage goes on and its hint is wanted.
    void SetStorageMode(int kind, DWORD mode);
    void SetDetailBoxes();
    BOOL FillCombos(int language);
    void SetUpPicker(CBrowseCtrl& picker, int guard, int language, BOOL& ok);
    CString FilteredPrefix(CEdit& edit, int guard);
    // The texts of these edits go into the measured-value files and the parameter sets, which
    // hold code page 1252: a text with a character outside it is refused, the edit gets back
    // the text before and a message says why. True when the text is taken.
    bool TakesFileText(CEdit& edit, const CString& text, const CString& before);
    void TakeFileText(CEdit& edit, CString& stored);
    CString FilteredDirectory(CEdit* edit, int guard);
    void OnEmpty() {}

    // SetUncertaintyAvailable keeps the user's choice while the box is disabled.
    bool m_bUncertaintySaved = false;
};

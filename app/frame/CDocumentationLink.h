#pragma once
// The frame's side of the storage settings page: what the page and its storage texts ask of the
// frame, the protocol and the neighbouring pages. A member of the main frame, so that the names
// of the two interfaces stay apart from the frame's own.

#include "pages/settings/IDocumentationHost.h"
#include "storage/IDocumentationStorageHost.h"

class CMainFrame;

class CDocumentationLink : public IDocumentationHost, public IDocumentationStorageHost
{
public:
    explicit CDocumentationLink(CMainFrame& frame) : m_frame(frame) {}

    // ---- IDocumentationHost ----
    int DocuLanguageOffset() override;
    bool DocuStartUpPending() override;
    bool DocuStoredVersionCurrent() override;
    const CSettingsStore& DocuStore() override;
    DocumentationEnvironment DocuEnvironment() override;
    IPromptService& DocuPrompt() override;
    int DocuNumberOfMonitors() override;
    void MarkMeasurePageTextsOutdated() override;
    bool DocuHandleShortcutKeys(MSG* msg) override;
    void RunParameterSets() override;

    // ---- IDocumentationStorageHost ----
    int GetLanguageOffset() const override;
    BYTE GetAutoRepeat() const override;
    BYTE GetTriggerMode() const override;
    BYTE GetResultIONIO(int test) const override;
    CString GetIONIOUnitText(int test) const override;
    const SensorInfoRecord& GetSensorInfo() const override;
    double COM_GetInaccuracy(bool* valid, BYTE* calibState, const double* override) const override;
    bool COM_IsUserCalibEqualFactory() const override;
    CString FormatWithUnit(const CString& value) const override;
    const CMeasureAdjustSettings& GetMeasureAdjustSettings() const override;
    const IClock& Clock() const override;

private:
    CMainFrame& m_frame;
};

#pragma once
// The chart's property sheet: a modeless dialog with a tab control over the pages that edit the
// chart, an axis and a curve. The live-diagram window creates it hidden and writes the pages'
// texts into it. The pages are made on the sheet's first showing, as children of the tab
// control; the chart page's lists choose which axis and curve the other two edit.

#include "platform/CDialog.h"

class CTabCtrl;
class CXGraph;
class CXGraphAxis;
class CXGraphDataSerie;
class CChartPage;
class IPromptService;

// What the three pages share: OK applies and closes the sheet, Cancel closes it, Apply applies
// and disables itself, any change enables Apply, and Enter and Esc do nothing.
class CChartSheetPage : public CDialog
{
public:
    static constexpr UINT IDC_APPLY = 5002;

    CChartSheetPage(UINT templateId, CChartPage* sheet) : CDialog(templateId, nullptr), m_pSheet(sheet) {}

    // Writes the controls into what the page edits.
    virtual void Apply() = 0;
    // Reads what the page edits into the controls.
    virtual void Fill() = 0;

    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    const CMessageMap* GetMessageMap() const override;
    // Enables Apply, then the page's enabling rules.
    virtual void OnChanged();

protected:
    void OnApply();
    LRESULT OnColourSelChange(WPARAM, LPARAM);
    void EnableApply(bool enable);
    // Shows the page's own or the program's prompt service.
    IPromptService& Prompt() const;

    CChartPage* m_pSheet;
};

class CChartPage : public CDialog
{
public:
    static constexpr UINT kTemplateId = 5000;
    static constexpr UINT kTabId = 6073;
    enum
    {
        kChartPage = 0,
        kAxisPage = 1,
        kCurvePage = 2,
    };
    // Where the pages sit inside the tab control.
    static constexpr int kPageX = 8;
    static constexpr int kPageY = 25;

    CChartPage();
    ~CChartPage() override;

    // Creates the sheet hidden, owned by owner.
    BOOL CreateSheet(CWnd* owner);
    void SetChart(CXGraph* chart) { m_pGraph = chart; }
    CXGraph* GetChart() const { return m_pGraph; }
    CTabCtrl* GetTabCtrl() const;
    // The page of the tab position (chart, axis, curve); null while the sheet has none.
    CDialog* GetPage(int index) const;
    // The colour and font choosers of the pages go through prompt (null: the program's own).
    void SetPromptService(IPromptService* prompt) { m_pPrompt = prompt; }
    IPromptService* GetPromptService() const { return m_pPrompt; }

    // Re-targeting from the chart page: the axis page edits that axis, the curve page that curve,
    // and the chart marks it.
    void SelectXAxis(int index);
    void SelectYAxis(int index);
    void SelectCurve(int index);
    // The axis and curve the pages edit; null while there is none. They are kept by index, as
    // the chart's arrays move when a curve or axis is added.
    CXGraphAxis* GetCurrentAxis() const;
    CXGraphDataSerie* GetCurrentCurve() const;
    // Hides the sheet and repaints the chart at once.
    void CloseSheet();
    // Shows the page of tab index (0 chart, 1 axis, 2 curve) and hides the others.
    void ShowPage(int index);

    void OnShowWindow(BOOL show, UINT status) override;
    const CMessageMap* GetMessageMap() const override;

    CDialog* m_pChartDlg = nullptr;
    CDialog* m_pAxisDlg = nullptr;
    CDialog* m_pCurveDlg = nullptr;

private:
    void OnTabSelChange(NMHDR*, LRESULT* result);
    void CreatePages();
    void PlacePage(CDialog* page);

    CXGraph* m_pGraph = nullptr;
    // -1: none chosen yet.
    int m_nCurrentAxis = -1;
    bool m_bCurrentAxisX = false;
    int m_nCurrentCurve = -1;
    IPromptService* m_pPrompt = nullptr;
};

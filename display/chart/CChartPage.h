#pragma once
// The chart's property sheet: a modeless dialog with a tab control over the pages that edit the
// chart, an axis and a curve. The live-diagram window creates it hidden and writes the pages'
// texts into it.

#include "platform/CDialog.h"

class CTabCtrl;
class CXGraph;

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

    CChartPage();
    ~CChartPage() override;

    // Creates the sheet hidden, owned by owner.
    BOOL CreateSheet(CWnd* owner);
    void SetChart(CXGraph* chart) { m_pGraph = chart; }
    CXGraph* GetChart() const { return m_pGraph; }
    CTabCtrl* GetTabCtrl() const;
    // The page of the tab position (chart, axis, curve); null while the sheet has none.
    CDialog* GetPage(int index) const;

    CDialog* m_pChartDlg = nullptr;
    CDialog* m_pAxisDlg = nullptr;
    CDialog* m_pCurveDlg = nullptr;
    int m_nCurrentAxis = -1;
    int m_nCurrentCurve = -1;

private:
    CXGraph* m_pGraph = nullptr;
};

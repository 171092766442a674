// The frame's settings: read while the window is created and when the start-up completes, the
// window and bar layout when the search ends, everything written once when the window goes.
#include "CMainFrame.h"

#include "display/CAFormDiagram.h"
#include "pages/settings/ParameterSetsShared.h"
#include "pages/settings/records/CDocumentationSettings.h"
#include "pages/settings/records/CMeasureAdjustSettings.h"
#include "pages/settings/records/CMeasureDiagramRecords.h"
#include "pages/settings/records/StoredRecord.h"
#include "platform/CSettingsStore.h"
#include "platform/CStringTable.h"
#include "platform/SystemErrorText.h"
#include "ports/CPortManGui.h"
#include "storage/ParameterSetTexts.h"

#include <QMainWindow>

#include <algorithm>
#include <cerrno>

namespace
{
constexpr const char* kDespiteReset = "DespiteReset";
constexpr const char* kConfigs = "AllViewState\\Configs";
constexpr const char* kWindowPos = "AllViewState\\Configs\\WindowPos";
constexpr const char* kTreeState = "AllViewState\\Configs\\TreeState";
constexpr const char* kBarState = "AllViewState\\BarState\\ViewBar";
constexpr const char* kLanguage = "Language";
constexpr const char* kSettings = "Settings";
constexpr const char* kFirstRunMarker = "666666176937360451STR_FIRST_TIME_OF_APP_1";
// How often and how long a shown window's frame is looked for: X11 window managers frame a
// window within some milliseconds; without one the frame never comes.
constexpr UINT kFrameFitInterval = 50;
constexpr int kFrameFitLooks = 100;
constexpr int kFrameFitPlacements = 3;

CString Numbered(const char* name, int n)
{
    CString s;
    s.Format("%s%i", name, n);
    return s;
}
} // namespace

int CMainFrame::LoadViewSettings()
{
    CSettingsStore& store = Store();
    const bool first = CollectSystemInfo(&store);
    const int offset = first ? m_sEnvReg.iLanguageOffsetOfSystem
                             : store.GetInt(kLanguage, "Language", m_sEnvReg.iLanguageOffsetOfSystem);
    SetLanguageOffset(offset);
    TellSettingsDamage();
    m_bWriteLogFile = store.GetInt(kLanguage, "WriteLogFile", 1);
    m_iActivePage = store.GetInt(kConfigs, "ActivDisplayMenu", m_iActivePage);
    TreeCtrlStruct& t = *m_pTreeCtrlStruct;
    for (int n = 0; n < 7; ++n)
        t.FolderState[n] = store.GetInt(kTreeState, Numbered("FolderState_", n), 1);
    for (int n = 0; n < 8; ++n)
    {
        t.CheckState[n] = store.GetInt(kTreeState, Numbered("CheckState_", n), n == 1 ? 2 : 1);
        t.PrevCheckStateWasOn[n] = store.GetInt(kTreeState, Numbered("PrevCheckStateWasOn_", n), 1);
    }
    m_dlgStartUp.m_bSearchForOnlyUSBPorts = store.GetInt(kSettings, "SearchForOnlyUSBPorts", 0) ? 1 : 0;
    m_iUserDataRepresentationBits = store.GetInt(kSettings, "UserDataRepresentationBits", 0);
    return 1;
}

void CMainFrame::TellSettingsDamage()
{
    CSettingsDamage damage;
    if (!Store().TakeDamage(damage))
        return;
    const int kept = static_cast<int>(Store().EnumValues(ParameterSetHeaderStrings::SECTION).size());
    ShowMessageBox(SettingsDamageText(damage, kept, m_iLanguageOffset), MB_OK | MB_ICONWARNING);
}

CString CMainFrame::SettingsDamageText(const CSettingsDamage& damage, int parameterSetsKept,
                                       int languageOffset)
{
    // Where the copy could not be written, the reason takes the place of its name.
    const bool kept = !damage.keptAs.IsEmpty();
    const CString keptOrWhy =
        kept ? damage.keptAs : SystemErrorText(damage.keepError ? damage.keepError : EIO, languageOffset);
    if (damage.unreadable)
        return CString::Formatted(
            (kept ? LangText(5635, languageOffset) : LangText(5639, languageOffset)).GetString(),
            damage.path.GetString(), keptOrWhy.GetString());
    CString out = CString::Formatted(
        (kept ? LangText(5630, languageOffset) : LangText(5638, languageOffset)).GetString(),
        damage.path.GetString(), keptOrWhy.GetString());
    // A lost parameter set is named as the list names it; the user may want to set it up again.
    auto sets = [](const std::vector<CSettingsDamage::Lost>& entries)
    {
        CString names;
        for (const CSettingsDamage::Lost& entry : entries)
            if (entry.section.CompareNoCase(ParameterSetHeaderStrings::SECTION) == 0 && !entry.name.IsEmpty())
                names += (names.IsEmpty() ? "" : ", ") + ("'" + entry.name + "'");
        return names;
    };
    auto tell = [&](const std::vector<CSettingsDamage::Lost>& entries, const CString& countText)
    {
        if (entries.empty())
            return;
        out += "\n\n" + CString::Formatted(countText.GetString(), static_cast<int>(entries.size()));
        if (const CString names = sets(entries); !names.IsEmpty())
            out += "\n" + CString::Formatted(LangText(5632, languageOffset).GetString(), names.GetString());
    };
    tell(damage.lost, LangText(5631, languageOffset));
    // Kept under the name the list now shows, which the user may want to save anew.
    tell(damage.mended, LangText(5636, languageOffset));
    if (damage.endMissing)
        out += "\n\n" + LangText(5633, languageOffset);
    out += "\n\n" + CString::Formatted(LangText(5634, languageOffset).GetString(), parameterSetsKept);
    return out;
}

CRect CMainFrame::LoadPortSettings()
{
    m_strLastUsedComPort = Store().GetString(kDespiteReset, "LastUsedComPort", CString());
    bool byDefault = false;
    CRect r = RestoreWindowPlacement(Store(), &byDefault);
    if (r.IsRectEmpty())
        return r;
    // Whatever was stored or chosen, the whole frame goes inside the work area. A default
    // placement is the whole frame's, a stored one the frame's position with the client's size.
    // On X11 the frame is known only once the window is shown: then it is fitted again.
    m_rectFrameToFit = r;
    m_bFrameToFitIsClient = byDefault ? 0 : 1;
    m_iFrameFitLooks = kFrameFitLooks;
    m_iFrameFitPlacements = kFrameFitPlacements;
    // The least size is set before the window is shown: else the shown bars' least sizes
    // become the window's and grow it past a small screen.
    ApplyMinMaxInfo();
    r = FramePlacementInWorkArea(GetFrameMargins());
    MoveWindow(r, FALSE);
    return r;
}

CRect CMainFrame::FramePlacementInWorkArea(const CRect& margins) const
{
    CRect outer = m_rectFrameToFit;
    if (m_bFrameToFitIsClient)
    {
        outer.right += margins.left + margins.right;
        outer.bottom += margins.top + margins.bottom;
    }
    // A window smaller than its least size is shown at that size: the larger one must fit.
    if (const QWidget* window = CFrameWnd::Host())
    {
        outer.right =
            std::max<int>(outer.right, outer.left + window->minimumWidth() + margins.left + margins.right);
        outer.bottom =
            std::max<int>(outer.bottom, outer.top + window->minimumHeight() + margins.top + margins.bottom);
    }
    return PlaceFrameInArea(outer, GetWorkAreaOfRect(outer), margins);
}

void CMainFrame::FitFrameIntoWorkArea()
{
    QWidget* window = CFrameWnd::Host();
    if (m_iFrameFitLooks <= 0 || !window || !window->isVisible())
        return;
    if (window->isMaximized() || window->isMinimized())
    {
        m_iFrameFitLooks = 0;
        return;
    }
    --m_iFrameFitLooks;
    const CRect margins = GetFrameMargins();
    if (margins != CRect())
    {
        const CRect want = FramePlacementInWorkArea(margins);
        const QRect client(want.left + margins.left, want.top + margins.top, want.Width(), want.Height());
        if (window->geometry() != client && m_iFrameFitPlacements-- > 0)
        {
            ApplyMinMaxInfo();
            MoveWindow(want, TRUE);
        }
        // Done once the window is where it was put; else looked at again, as the widget's copy
        // of the frame, by which Qt places the window, may have lagged behind.
        if (window->geometry() == client || m_iFrameFitPlacements <= 0)
        {
            m_iFrameFitLooks = 0;
            return;
        }
    }
    // Not framed yet (or never, without a window manager): look again shortly.
    if (m_iFrameFitLooks > 0)
        SetTimer(TIMER_FRAME_FIT, kFrameFitInterval);
}

void CMainFrame::RestoreWindowAndBars()
{
    ShowWindow(Store().GetInt(kWindowPos, "IsMaximized", 0) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    LoadBarState(Store(), kBarState);
    // The layout was stored on whatever page was shown: the bars follow the page shown now.
    UpdateBarVisibility();
    // The sizing bars' own sizes come with the layout, and a reset of the views resets them too.
    CSizingControlBar::GlobalLoadState(this, Store(), kBarState);
    for (CControlBar* bar : GetControlBars())
        if (auto* sizing = dynamic_cast<CSizingControlBar*>(bar); sizing && sizing->IsWindowVisible())
            sizing->ApplySizeToDock();
    m_bLayoutRestored = 1;
    FitFrameIntoWorkArea();
    // The diagram view came up before the settings' records were there: the empty diagram is
    // labelled now with the axes and units the next measurement will have.
    if (CAFormDiagram* diagram = DiagramView())
        diagram->SetChartTexts();
    const CMeasureAdjustSettings* page = MeasureAdjustPage();
    if (!m_bVersionEqual || (page && page->m_iRecordRestored == RECORD_DEFAULTS_RESTORED))
        ShowPage(IDD_DLG_MEASURE_ADJUST);
}

std::uint64_t CMainFrame::DiagramMemoryLimit()
{
    // Asked at each start: a value the settings take while the program runs counts at the next.
    const int mb = Store().GetInt(kSettings, "DiagramMemoryLimitMB", 0);
    return mb > 0 ? static_cast<std::uint64_t>(mb) << 20 : 0;
}

void CMainFrame::SaveSettings()
{
    CSettingsStore& store = Store();
    CSettingsBatch batch(store);
    const bool reset = m_sEnvReg.iRegResetedFromView != 0;
    StoreRecordCheckWords(*m_pTreeCtrlStruct);
    CRect frameRect;
    GetWindowRect(&frameRect);
    SaveSystemInfo(store, frameRect);

    store.WriteString(kDespiteReset, "LastUsedComPort", m_pPortMan ? m_pPortMan->GetStatusText() : "OffLine");
    store.WriteString(kDespiteReset, "ApplicationVersion", "2.19");
    if (const CAFormDiagram* diagram = DiagramView(); diagram && diagram->m_pGraphicDisplay)
        store.WriteString(kDespiteReset, "GrafikklasseVersion", diagram->m_pGraphicDisplay->GetVersion());
    // The records refresh their check words before they are written.
    if (CMeasureAdjustSettings* page = MeasureAdjustPage())
        page->WriteSettingsToRegistry(store);
    if (CMeasureDiagramRecords* page = MeasureDiagramPage())
        page->WriteSettingsToRegistry(store);
    if (CDocumentationSettings* page = DocumentationPage())
        page->WriteSettingsToRegistry(store);
    // The folder of the parameter-set file is known only once the dialog has been opened; a run
    // without it keeps the folder an earlier run stored.
    if (!g_strParamSetsExpFileDirectory.IsEmpty())
        store.WriteString(kDespiteReset, "ParameSetsExpFileDirectory", g_strParamSetsExpFileDirectory);

    // A reset of the views promises every window back at its basic settings: the page shown and
    // the tree state go with the layout.
    if (!reset)
    {
        store.WriteInt(kConfigs, "ActivDisplayMenu", m_iActivePage);
        const TreeCtrlStruct& t = *m_pTreeCtrlStruct;
        uint8_t image[TreeCtrlStruct::SIZE];
        t.ToBytes(image);
        store.WriteBinary(kTreeState, "TreeCtrlStruct", image, sizeof image);
        for (int n = 0; n < 7; ++n)
            store.WriteInt(kTreeState, Numbered("FolderState_", n), t.FolderState[n]);
        for (int n = 0; n < 8; ++n)
        {
            store.WriteInt(kTreeState, Numbered("CheckState_", n), t.CheckState[n]);
            store.WriteInt(kTreeState, Numbered("PrevCheckStateWasOn_", n), t.PrevCheckStateWasOn[n]);
        }
    }
    store.WriteInt(kLanguage, "Language", m_iLanguageOffset);
    store.WriteInt(kLanguage, "WriteLogFile", m_bWriteLogFile);
    store.WriteInt(kSettings, "SearchForOnlyUSBPorts", m_dlgStartUp.m_bSearchForOnlyUSBPorts ? 1 : 0);
    store.WriteInt(kSettings, "UserDataRepresentationBits", m_iUserDataRepresentationBits);

    if (!reset)
    {
        // A run that never showed the stored layout (the search did not end) keeps it as it is.
        if (m_bLayoutRestored)
        {
            SaveBarState(store, kBarState);
            CSizingControlBar::GlobalSaveState(this, store, kBarState);
            const bool maximized = MainWindow() && MainWindow()->isMaximized();
            CRect placement = frameRect;
            if (maximized && MainWindow())
            {
                const QRect n = MainWindow()->normalGeometry();
                placement = CRect(n.left(), n.top(), n.left() + n.width(), n.top() + n.height());
            }
            SaveWindowPlacement(store, placement, maximized);
        }
    }
    else if (store.GetString(kLanguage, "IsFirstTimeOfApp", "Unklar") == kFirstRunMarker)
    {
        m_sEnvReg.iRegResetedFromView = DeleteRegistryTree(store, kLanguage) ? 1 : 0;
    }
}

int CMainFrame::ResetRegistrySection(const CString& section, int flag)
{
    if (section != "AllViewState" && section != "Language")
    {
        m_sEnvReg.iRegResetedFromView = 0;
        return 0;
    }
    if (flag == 1)
        m_sEnvReg.iRegResetedFromView = DeleteRegistryTree(Store(), section) ? 1 : 0;
    else
        m_sEnvReg.iRegResetedFromView = 0;
    return m_sEnvReg.iRegResetedFromView;
}

int CMainFrame::VerifyBarState(const CString& section)
{
    return CFrameWnd::VerifyBarState(Store(), section) ? 1 : 0;
}

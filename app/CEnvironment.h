#pragma once
// Facts about the machine, the user and the program's settings that the frame and the pages share:
// monitors and window placement, user and system names, language and separators of the user's
// locale, the program's folders, the first-run marker, record check words and small file and
// text routines.

#include "platform/CBmpFile.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

class CSettingsStore;
class IPromptService;
class IScreens;
class ISystemFacts;

struct EnvRegStruct
{
    BYTE bFirstTimeOfApp = 0;
    int iRegResetedFromView = 0;
    int iNumberOfMonitors = 0;
    CRect rectSystemScreen[2];
    CRect rectWorkArea;
    int iWorkArea = 0;
    CRect rectVirtualScreen;
    CRect rectVirtualWorkArea;
    CString strUserName;
    CString strComputerName;
    CString strDomainName;
    CString strLogonserver;
    CString strHomePath;
    CString strFirstTimeOfApp;
    CString strLanguageName;
    CString strLanguageCode;
    CString strVersionOS;
    int iVersionOS = 0;
    int iServicePackOS = 0;
    int iVersionOSProc = 0;
    int iNumberOfProcessors = 0;
    WORD langidSysLanguage = 0;
    int iLanguageOffsetOfSystem = 0;
    CString strLocaleDecimalSeparator;
    int iIdOfDecSep = 0;
    CString strLocaleColumnSeparator;
    int iIdOfColSep = 0;
};

class CEnvironment
{
public:
    CEnvironment(const IScreens& screens, const ISystemFacts& facts, IPromptService& prompt);
    virtual ~CEnvironment() = default;

    enum
    {
        CHECKSUM_VERIFY = 0,
        CHECKSUM_STORE = 1
    };

    // The check words of a record stored whole: its size, the sum of all other bytes and the sum
    // of the running sums (unsigned 32-bit, little-endian, wrapping). The three words are found
    // by address and may sit anywhere inside the record; their own bytes are not summed.
    // CHECKSUM_STORE writes the words and returns false; CHECKSUM_VERIFY returns true only when all
    // three stored words match; any other mode does nothing and returns false.
    static bool CheckSumOfStruct(void* pRecord, size_t size, void* pSizeWord, void* pSum1Word,
                                 void* pSum2Word, int mode);

    // --- Collecting the facts ---------------------------------------------------------------------

    void SetDecimalSeparatorIds(int idComma, int idPoint);
    void SetColumnSeparatorIds(int idTab, int idSemicolon, int idComma, int idPoint, int idBlank);
    // -2 before the ids were set, -1 for any other text than the separators.
    int GetIdOfDecimalSeparator(const CString& text) const;
    int GetIdOfColumnSeparator(const CString& text) const;

    // Collects everything into m_sEnvReg and the system-information text, creates nothing, and
    // returns the first-start answer of CheckFirstStart.
    bool CollectSystemInfo(CSettingsStore* store);
    const CString& GetSystemInfoText() const { return m_strSystemInfoText; }

    int GetNumberOfMonitors() const;

    // Readers of user and machine names. A fact the system does not have gives the Windows name of
    // its variable followed by " n.a." ("LOGONSERVER n.a."), the marker the logs have always shown.
    // The user name is trimmed and lower-cased; without keepCase its first letter is capitalised.
    CString GetUserNameText(bool keepCase) const;
    CString GetComputerNameText() const;
    CString GetDomainNameText() const;
    CString GetLogonServerText() const;
    CString GetHomePathText() const;
    // The temporary folder: "temp", else TMPDIR, else /tmp; trimmed, its case kept (the flag is
    // without effect, since paths are case-sensitive here).
    CString GetTempFolder(bool keepCase) const;

    // The system description from the kernel and the distribution; versionCode and servicePack
    // stay 0 (they number Windows versions and service packs), bitness 1 for 32-bit, 2 for 64-bit
    // machines, 0 when unknown.
    void GetOSVersionInfo(CString& text, int& versionCode, int& servicePack, int& bitness,
                          int& processors) const;
    static CString BuildOSVersionText(const CString& sysname, const CString& release, const CString& machine,
                                      const CString& osRelease, int& bitness);

    // Name, code and language offset of a language id; false (English default) for ids that are
    // not German, English, French or Spanish ones of the table.
    static bool GetLanguageInfo(WORD langId, CString& name, CString& code, int& offset);
    // The language id of a locale name such as "de_AT.UTF-8"; 0 for "C" and "POSIX", 0x0400
    // (no table entry) for a language outside the table.
    static WORD LanguageIdOfLocale(const CString& localeName);
    // The language id of the user's locale (LC_ALL, LC_MESSAGES, LANG).
    WORD GetUserLanguageId() const;

    enum LocaleItem
    {
        LOCALE_DECIMAL_SEPARATOR,
        LOCALE_LIST_SEPARATOR
    };
    // The list separator has no source here: ";" where the decimal separator is ",", else ",".
    void GetLocaleText(LocaleItem item, CString& text) const;

    // --- Monitors and window placement ------------------------------------------------------------

    CRect GetMonitorRect(int index);
    CRect GetStoredMonitorRect(int index) const;
    CRect GetWorkArea() const;
    CRect GetVirtualScreen(CRect& slot0, CRect& slot1);
    CRect GetVirtualWorkArea();
    int GetMonitorOfRect(const CRect& rect, double* bestShare = nullptr, double* share0 = nullptr,
                         double* share1 = nullptr);
    static CRect CombineRects(const CRect& a, const CRect& b);
    static bool ComputeDefaultPlacement(const CRect& area, int& x, int& y, int& cx, int& cy);
    static bool FitRectIntoArea(CRect& rect, const CRect& area);

    // Where the frame goes at start-up; needs the facts of CollectSystemInfo. byDefault, when
    // given, tells whether the rectangle is the default placement rather than the stored one.
    CRect RestoreWindowPlacement(const CSettingsStore& store, bool* byDefault = nullptr);
    // The work area of the monitor that holds the largest part of rect; the primary one's when
    // rect lies on none.
    CRect GetWorkAreaOfRect(const CRect& rect) const;
    // A window rectangle whose whole frame, title bar and borders included, lies inside area,
    // given the window rectangle meant for the whole frame and the frame's extents on each side
    // (margins.left, .top, .right, .bottom): moved into area, cut to its size, and answered as
    // MoveWindow takes it for a top-level window (the frame's corner, the client area's size).
    static CRect PlaceFrameInArea(const CRect& window, const CRect& area, const CRect& margins);
    bool SaveWindowPlacement(CSettingsStore& store, const CRect& frameRect, bool maximized);
    bool SaveSystemInfo(CSettingsStore& store, const CRect& frameRect);

    // Advances the first-run marker; true only at the very first start. False without a store.
    bool CheckFirstStart(CSettingsStore* store);

    // --- Folders, files, settings tree ------------------------------------------------------------

    bool GetApplicationFolder(CString& folder);
    bool GetLocalAppDataFolder(CString& folder);
    bool GetDocumentsFolder(CString& folder);
    // The program's data folder below the local application data, created when missing; on
    // failure, after a message, the local application-data folder itself.
    CString CreateDataFolder(const CString& name);

    static bool RemoveFile(const CString& path);
    // True when the path names anything, or, with the wildcards * and ?, when anything matches.
    static bool FileExists(const CString& path);
    // False when the image is empty or the file cannot be created or completely written.
    static bool SaveBitmapFile(const CString& path, const CBmpImage& image);
    // Deletes a settings section with everything below it; true also when it did not exist.
    static bool DeleteRegistryTree(CSettingsStore& store, const CString& section);

    // --- Text and numbers -------------------------------------------------------------------------

    static double RoundToDecimals(double value, int decimals);
    static CString PadRight(const CString& text, int width);
    static CString ReplaceText(const CString& text, const CString& oldText, const CString& newText);
    static CString ReplaceCompanyName(const CString& text);
    static bool RemoveChar(char ch, CString& text, int* removed = nullptr);
    static CString FormatByteDump(const CString& data, bool lineEnd, bool enabled, bool asCharacters);

    EnvRegStruct m_sEnvReg;
    CString m_strPathApplicationWhereExecuted;
    CString m_strPathUserNameAppdataLocalTemp;
    CString m_strPathUserNameOwnFiles;

protected:
    const IScreens& m_screens;
    const ISystemFacts& m_facts;
    IPromptService& m_prompt;

    CRect m_rectMonitor[2];
    int m_bMonitorPresent[2] = {0, 0};
    int m_iDecSepIds[2] = {0, 0};
    int m_iColSepIds[5] = {0, 0, 0, 0, 0};
    CString m_strSystemInfoText;
    BYTE m_bDecSepIdsSet = 0;
    BYTE m_bColSepIdsSet = 0;

private:
    CString ReadVariableOr(const char* name, const char* marker) const;
    void BuildSystemInfoText();
};

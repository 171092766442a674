#pragma once
// The storage settings behind the documentation page: the record, the eleven strings stored
// beside it, their defaults, loading and saving. The page derives from this class.

#include "DocumentationStruct.h"
#include "platform/CString.h"

#include <memory>

class CSettingsStore;

// The facts the defaults depend on, handed in by the frame.
struct DocumentationEnvironment
{
    int languageOffset = 0; // 0 German, 1000 English, 2000 French
    int iIdOfDecSep = -1;   // the user's decimal separator: 0 ',', 1 '.', negative: neither
    int iIdOfColSep = -1;   // the user's list separator: 0 TAB, 1 ';', 2 ',', 3 '.', 4 space; negative: none
    CString documentsFolder;
};

class CDocumentationSettings
{
public:
    CDocumentationSettings();
    virtual ~CDocumentationSettings();
    CDocumentationSettings(const CDocumentationSettings&) = delete;
    CDocumentationSettings& operator=(const CDocumentationSettings&) = delete;

    // Offsets 0-54 of the record; the check words are left to the writer.
    void SetDefaultDocumentationStruct(const DocumentationEnvironment& env);
    virtual void SetDefaultStrings(const DocumentationEnvironment& env);
    // The first load: the stored record and strings ("n.a." for a missing string) when the stored
    // value has exactly 68 bytes and versionCurrent, else the defaults of both. True when the
    // stored record was taken.
    bool ReadSettingsFromRegistry(const CSettingsStore& store, bool versionCurrent,
                                  const DocumentationEnvironment& env);
    // Fresh check words, then the record and the eleven strings.
    void WriteSettingsToRegistry(CSettingsStore& store);
    // The frame's start-up check: true when the check words verify, else record and strings go
    // back to their defaults.
    bool CheckRecordAtStartUp(const DocumentationEnvironment& env);

    // The text forms of the record's separators; an index outside the tables gives the texts of
    // index 0, and the decimal separator '$'.
    CString GetEndOfLine() const;
    CString GetColumnSeparator() const;
    char GetDecimalSeparatorChar() const;
    // 0 when the decimal separator is ',', else 1000 (the language bases of the number texts).
    int GetDecimalSeparatorLanguageBase() const;
    // Puts the chosen decimal separator into a number text: every '.' when the text holds one and
    // the separator differs, otherwise every ','; anything else is returned unchanged.
    CString ApplyDecimalSeparator(CString text) const;

    std::unique_ptr<DocumentationStruct> m_psDocumentation;

    CString MWTargetDirectory;
    CString MWPrefix;
    CString IONIOTargetDirectory;
    CString IONIOPrefix;
    CString DMTargetDirectory;
    CString DMPrefix;
    CString IDENTTargetDirectory;
    CString IDENTPrefix;
    CString Headline;
    CString Address;
    CString Comment;
};

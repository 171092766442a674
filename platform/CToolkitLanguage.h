#pragma once
// Qt's own texts (the buttons of a message box, the labels of a file chooser) in the program's
// language, from Qt's translation qtbase_<code>.qm. Without that file the toolkit keeps its
// English texts and the program carries on.

#include "CString.h"

#include <memory>

class QTranslator;

class CToolkitLanguage
{
public:
    // folder: where the translations lie; empty for Qt's own translations folder.
    explicit CToolkitLanguage(CString folder = CString());
    ~CToolkitLanguage();
    CToolkitLanguage(const CToolkitLanguage&) = delete;
    CToolkitLanguage& operator=(const CToolkitLanguage&) = delete;

    // "de", "en", "fr": takes the place of the language used before. False when no translation
    // of the code could be loaded; the toolkit then speaks English, not the former language.
    bool Use(const CString& code);

private:
    CString m_strFolder;
    std::unique_ptr<QTranslator> m_pTranslator;
};

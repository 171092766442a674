#include "CToolkitLanguage.h"

#include "CTrace.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

CToolkitLanguage::CToolkitLanguage(CString folder) : m_strFolder(std::move(folder)) {}

CToolkitLanguage::~CToolkitLanguage()
{
    Use(CString());
}

bool CToolkitLanguage::Use(const CString& code)
{
    // The former language goes first: a translation that cannot be loaded leaves Qt's English.
    if (m_pTranslator)
    {
        QCoreApplication::removeTranslator(m_pTranslator.get());
        m_pTranslator.reset();
    }
    if (code.IsEmpty())
        return false;
    const QString folder =
        m_strFolder.IsEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : m_strFolder.ToQString();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load("qtbase_" + code.ToQString(), folder))
    {
        Trace(TraceLevel::Warning, "no toolkit translation qtbase_%s in %s", code.GetString(),
              folder.toUtf8().constData());
        return false;
    }
    // English is Qt's own: its file holds no texts and there is nothing to install.
    if (translator->isEmpty())
        return true;
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    m_pTranslator = std::move(translator);
    return true;
}

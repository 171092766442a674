/*
 * Converts a menu item's text between UTF-8 and the stored UTF-16; a null pointer given to either
 * setter stores empty text.
 */
#include "ODMenuData.h"

#include <QString>

void ODMenuData::SetAnsiString(const char* text)
{
    m_pszText = text ? QString::fromUtf8(text).toStdU16String() : std::u16string();
}

CString ODMenuData::GetString() const
{
    return CString(QString::fromStdU16String(m_pszText).toUtf8().constData());
}

void ODMenuData::SetWideString(const char16_t* text)
{
    m_pszText = text ? std::u16string(text) : std::u16string();
}

#pragma once
// Walks a text line by line for the plain-text resource formats (string tables, dialog
// templates, menus), counting lines so that errors can name them.

#include <string_view>

class CTextLines
{
public:
    explicit CTextLines(std::string_view text) : m_text(text) {}

    // The next line without its '\n'; false at the end of the text.
    bool Next(std::string_view& line)
    {
        if (m_pos >= m_text.size())
            return false;
        size_t end = m_text.find('\n', m_pos);
        if (end == std::string_view::npos)
            end = m_text.size();
        line = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        ++m_number;
        return true;
    }
    // The number of the line Next returned last, from 1.
    int Number() const { return m_number; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    int m_number = 0;
};

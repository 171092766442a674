/*
 * Backs a date and time control with a QDateTimeEdit and carries values between it, SYSTEMTIME and
 * seconds since the epoch. CreateHost builds the widget and turns its change signal into a
 * DTN_DATETIMECHANGE notification. The setters block that signal while they write, so changes made
 * by the program are not announced this way. The accessors look the widget up through m_host and
 * have an answer ready when no QDateTimeEdit is there. Windows format pictures are rewritten into
 * Qt's notation before they reach the widget.
 */
#include "CDateTimeCtrl.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSignalBlocker>

namespace
{
SYSTEMTIME ToSystemTime(const QDateTime& dt)
{
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(dt.date().year());
    st.wMonth = static_cast<WORD>(dt.date().month());
    // Qt numbers Monday 1 to Sunday 7, SYSTEMTIME Sunday 0 to Saturday 6: Wednesday stays 3, and
    // Sunday becomes 7 % 7 = 0.
    st.wDayOfWeek = static_cast<WORD>(dt.date().dayOfWeek() % 7);
    st.wDay = static_cast<WORD>(dt.date().day());
    st.wHour = static_cast<WORD>(dt.time().hour());
    st.wMinute = static_cast<WORD>(dt.time().minute());
    st.wSecond = static_cast<WORD>(dt.time().second());
    st.wMilliseconds = static_cast<WORD>(dt.time().msec());
    return st;
}
} // namespace

// The two pictures share most letters. Windows' 'h' counts 12 hours and 't' marks AM/PM; a
// single 'y' is the last digit of the year, which Qt cannot show, so it gets two.
QString QtDateTimeFormat(const char* picture)
{
    // A null picture counts as an empty one and gives an empty format.
    const QString in = CString(picture ? picture : "").ToQString();
    QString out;
    int i = 0;
    while (i < in.size())
    {
        const QChar c = in.at(i);
        if (c == '\'')
        {
            // A quoted literal, '' inside standing for one quote, copied as Qt reads it too.
            int j = i + 1;
            out += '\'';
            while (j < in.size())
            {
                if (in.at(j) == '\'' && j + 1 < in.size() && in.at(j + 1) == '\'')
                {
                    out += "''";
                    j += 2;
                    continue;
                }
                if (in.at(j) == '\'')
                    break;
                out += in.at(j++);
            }
            // Also closes a literal the picture left open; j is then in.size(), so i lands past
            // the end and the outer loop stops.
            out += '\'';
            i = j + 1;
            continue;
        }
        // A run of one character is taken as a unit, since its length picks the form of the field:
        // "d.M.y" gives "d.M.yy", and "hh:mm tt" gives "hh:mm AP".
        int run = 1;
        while (i + run < in.size() && in.at(i + run) == c)
            ++run;
        const QString same(run, c);
        switch (c.unicode())
        {
        case 'd':
        case 'M':
        case 'H':
        case 'h':
        case 'm':
        case 's':
            out += same;
            break;
        case 'y':
            out += run >= 3 ? QString("yyyy") : QString("yy");
            break;
        case 't':
            // The length of the run is dropped: 't' and "tt" both become one AP, which Qt shows as
            // AM or PM.
            out += "AP";
            break;
        default:
            // Letters Qt would read as fields are literals here; quote them.
            if (c.isLetter())
                out += '\'' + same + '\'';
            else
                out += same;
            break;
        }
        i += run;
    }
    return out;
}

QWidget* CDateTimeCtrl::CreateHost(QWidget* parent, DWORD style)
{
    auto* host = new CHost<QDateTimeEdit>(parent);
    host->setCalendarPopup(false);
    host->setTimeSpec(Qt::LocalTime);
    // Month and day names in the program's own texts, never the desktop's locale.
    host->setLocale(QLocale::c());
    host->setButtonSymbols((style & DTS_UPDOWN) ? QAbstractSpinBox::UpDownArrows
                                                : QAbstractSpinBox::NoButtons);
    host->setAlignment((style & DTS_RIGHTALIGN) ? (Qt::AlignRight | Qt::AlignVCenter)
                                                : (Qt::AlignLeft | Qt::AlignVCenter));
    host->setMinimumDateTime(QDateTime(QDate(1601, 1, 1), QTime(0, 0)));
    host->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    QObject::connect(host, &QDateTimeEdit::dateTimeChanged, host,
                     [host](const QDateTime& dt)
                     {
                         // The window is looked up at each signal rather than captured; with none
                         // attached to the host, the change goes unreported.
                         if (CWnd* w = CWnd::FromWidget(host))
                         {
                             // Lives on the stack, so a pointer to it must not outlive this
                             // handler.
                             NMDATETIMECHANGE n;
                             n.st = ToSystemTime(dt);
                             w->NotifyParent(n.nmhdr, DTN_DATETIMECHANGE);
                         }
                     });
    return host;
}

BOOL CDateTimeCtrl::SetFormat(const char* picture)
{
    auto* dt = qobject_cast<QDateTimeEdit*>(m_host.data());
    if (!dt)
        return FALSE;
    // Keeps the handler from CreateHost silent, should the new format alter the value.
    const QSignalBlocker block(dt);
    dt->setDisplayFormat(QtDateTimeFormat(picture));
    return TRUE;
}

BOOL CDateTimeCtrl::SetTime(int64_t time)
{
    ASSERT_GUI_THREAD();
    auto* dt = qobject_cast<QDateTimeEdit*>(m_host.data());
    if (!dt)
        return FALSE;
    const QSignalBlocker block(dt);
    // The argument counts seconds from 1970 in UTC; the widget shows that instant in local time.
    dt->setDateTime(QDateTime::fromSecsSinceEpoch(time, Qt::LocalTime));
    return TRUE;
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME& st)
{
    auto* dt = qobject_cast<QDateTimeEdit*>(m_host.data());
    if (!dt)
        return FALSE;
    const QSignalBlocker block(dt);
    // The fields are read as local time; wDayOfWeek is ignored, as the date already fixes it.
    dt->setDateTime(QDateTime(QDate(st.wYear, st.wMonth, st.wDay),
                              QTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds), Qt::LocalTime));
    return TRUE;
}

DWORD CDateTimeCtrl::GetTime(int64_t& time) const
{
    auto* dt = qobject_cast<QDateTimeEdit*>(m_host.data());
    // Whole seconds only, milliseconds are lost; without a widget the time is 0.
    time = dt ? dt->dateTime().toSecsSinceEpoch() : 0;
    return GDT_VALID;
}

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME& st) const
{
    auto* dt = qobject_cast<QDateTimeEdit*>(m_host.data());
    st = dt ? ToSystemTime(dt->dateTime()) : SYSTEMTIME{};
    return GDT_VALID;
}

CString CDateTimeCtrl::GetWindowText() const
{
    auto* dt = qobject_cast<QDateTimeEdit*>(m_host.data());
    // The text as displayed, so it follows the picture given to SetFormat.
    return dt ? CString::FromQString(dt->text()) : CString();
}

/*
 * Drives a QSlider as a trackbar: Qt's signals become scroll messages to the parent, while range,
 * position and step calls go straight to the widget. actionTriggered comes first and records the
 * code, valueChanged then sends it, and the release of the thumb adds two closing codes. Without a
 * slider as host, the number getters return 0 and the setters do nothing.
 */
#include "CSliderCtrl.h"

#include "CGdiObject.h"

#include <QAbstractSlider>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace
{
QSlider* SliderOf(const QPointer<QWidget>& host)
{
    return qobject_cast<QSlider*>(host.data());
}

// initStyleOption is protected in QSlider, so measuring the groove and the thumb needs a derived
// class; it lets SubRect ask the style with the slider's current range, value and orientation.
class CSliderHost : public CHost<QSlider>
{
public:
    using CHost<QSlider>::CHost;
    QRect SubRect(QStyle::SubControl sc) const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_Slider, &opt, sc, this);
    }
};
} // namespace

QWidget* CSliderCtrl::CreateHost(QWidget* parent, DWORD style)
{
    auto* s = new CSliderHost((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    // TBS_NOTICKS wins over TBS_BOTH. With neither, ticks go below, which Qt takes as the right
    // side of a vertical slider.
    s->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks
                       : (style & TBS_BOTH)  ? QSlider::TicksBothSides
                                             : QSlider::TicksBelow);
    return s;
}

BOOL CSliderCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id)
{
    return CWnd::Create("msctls_trackbar32", "", style, rect, parent, id);
}

void CSliderCtrl::OnHostAttached()
{
    QSlider* s = SliderOf(m_host);
    QObject::connect(s, &QAbstractSlider::actionTriggered, s,
                     [this](int action)
                     {
                         // Indexed by QAbstractSlider::SliderAction, so the order must follow that
                         // enum: action 3, SliderPageStepAdd, gives TB_PAGEDOWN, and 7,
                         // SliderMove, gives TB_THUMBTRACK.
                         static const UINT kCodes[] = {TB_ENDTRACK, TB_LINEDOWN, TB_LINEUP, TB_PAGEDOWN,
                                                       TB_PAGEUP,   TB_TOP,      TB_BOTTOM, TB_THUMBTRACK};
                         m_pendingCode = action >= 0 && action < 8 ? kCodes[action] : TB_ENDTRACK;
                         m_userAction = true;
                     });
    // The parent hears of an action once the position has moved, as it reads GetPos.
    QObject::connect(s, &QAbstractSlider::valueChanged, s,
                     [this](int)
                     {
                         if (m_userAction)
                             Notify(m_pendingCode);
                         m_userAction = false;
                     });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s,
                     [this]
                     {
                         // TB_ENDTRACK goes last, so the parent has the final thumb position
                         // before it hears that tracking is over.
                         Notify(TB_THUMBPOSITION);
                         Notify(TB_ENDTRACK);
                     });
}

void CSliderCtrl::Notify(UINT code)
{
    QSlider* s = SliderOf(m_host);
    CWnd* parent = GetParent();
    if (!s || !parent)
        return;
    const UINT msg = s->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    parent->SendMessage(msg, MAKEWPARAM(code, static_cast<UINT>(s->value())),
                        reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CSliderCtrl::SetRange(int minPos, int maxPos, BOOL)
{
    if (QSlider* s = SliderOf(m_host))
    {
        // Narrowing the range can move the value: at 80, a change from 0..100 to 0..50 puts it at
        // 50. Blocking the signals keeps that from reaching the valueChanged handler.
        const QSignalBlocker block(s);
        s->setRange(minPos, maxPos);
    }
}

void CSliderCtrl::SetRangeMin(int minPos, BOOL redraw)
{
    // Qt keeps the range ordered: a minimum above the present maximum raises the maximum to it.
    SetRange(minPos, GetRangeMax(), redraw);
}

void CSliderCtrl::SetRangeMax(int maxPos, BOOL redraw)
{
    SetRange(GetRangeMin(), maxPos, redraw);
}

int CSliderCtrl::GetRangeMin() const
{
    QSlider* s = SliderOf(m_host);
    return s ? s->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    QSlider* s = SliderOf(m_host);
    return s ? s->maximum() : 0;
}

void CSliderCtrl::GetRange(int& minPos, int& maxPos) const
{
    minPos = GetRangeMin();
    maxPos = GetRangeMax();
}

void CSliderCtrl::SetPos(int pos)
{
    if (QSlider* s = SliderOf(m_host))
    {
        const QSignalBlocker block(s);
        s->setValue(pos);
    }
}

int CSliderCtrl::GetPos() const
{
    QSlider* s = SliderOf(m_host);
    return s ? s->value() : 0;
}

int CSliderCtrl::SetPageSize(int size)
{
    QSlider* s = SliderOf(m_host);
    if (!s)
        return 0;
    const int old = s->pageStep();
    s->setPageStep(size);
    return old;
}

int CSliderCtrl::SetLineSize(int size)
{
    QSlider* s = SliderOf(m_host);
    if (!s)
        return 0;
    const int old = s->singleStep();
    s->setSingleStep(size);
    return old;
}

void CSliderCtrl::SetTicFreq(int freq)
{
    // An interval of 0 lets Qt choose between the line and the page step.
    if (QSlider* s = SliderOf(m_host))
        s->setTickInterval(freq);
}

void CSliderCtrl::GetChannelRect(CRect* r) const
{
    // Only a host made by CreateHost can measure its parts; otherwise the caller gets a default
    // CRect. A null r is ignored.
    auto* s = dynamic_cast<CSliderHost*>(m_host.data());
    if (r)
        *r = s ? FromQRect(s->SubRect(QStyle::SC_SliderGroove)) : CRect();
}

void CSliderCtrl::GetThumbRect(CRect* r) const
{
    auto* s = dynamic_cast<CSliderHost*>(m_host.data());
    if (r)
        *r = s ? FromQRect(s->SubRect(QStyle::SC_SliderHandle)) : CRect();
}

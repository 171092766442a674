#pragma once
// The title widget of a docked bar: the bar paints its caption, gripper and close box with
// NcPaintGripper, and hit-tests clicks with OnNcHitTest (screen coordinates). A press on
// anything but HTCLOSE is left to Qt, which drags the bar.

#include <QWidget>

class CControlBar;

class CBarTitle : public QWidget
{
public:
    CBarTitle(CControlBar* bar, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    CControlBar* m_bar;
    bool m_closePressed = false;
};

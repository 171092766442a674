#pragma once
// A paint device that keeps the texts drawn on it with where they stand, and draws nothing else:
// a drawing context attached to its painter (CDC::AttachPainter) tells what a paint wrote, in
// device pixels.

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class CTextRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QRectF box; // the text's advance and its line from ascent to descent
        double CentreX() const { return box.center().x(); }
        double CentreY() const { return box.center().y(); }
    };

    CTextRecorder(int width, int height) : m_width(width), m_height(height), m_engine(this) {}
    ~CTextRecorder() override { m_painter.reset(); }

    // The painter on the recorder; a context attached to it must let go of it before Texts().
    QPainter* Painter()
    {
        if (!m_painter)
            m_painter = std::make_unique<QPainter>(this);
        return m_painter.get();
    }
    // Ends the paint: every text drawn so far.
    const std::vector<Text>& Texts()
    {
        m_painter.reset();
        return m_texts;
    }
    void Clear() { m_texts.clear(); }

    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m)
        {
        case PdmWidth:
            return m_width;
        case PdmHeight:
            return m_height;
        case PdmWidthMM:
            return m_width * 254 / 960;
        case PdmHeightMM:
            return m_height * 254 / 960;
        case PdmNumColors:
            return 1 << 24;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(CTextRecorder* owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return User; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QFontMetricsF fm(item.font());
            const QRectF line(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(item.text()), fm.height());
            const QTransform t = painter() ? painter()->transform() : QTransform();
            m_owner->m_texts.push_back({item.text(), t.mapRect(line)});
        }

    private:
        CTextRecorder* m_owner;
    };

    int m_width;
    int m_height;
    mutable Engine m_engine;
    std::unique_ptr<QPainter> m_painter;
    std::vector<Text> m_texts;
};

/*
 * Turns painter calls into a list of DrawOp records that a test can search. RecordingDevice hands
 * its own engine to QPainter; the engine's updateState() remembers the latest transform, brush and
 * pen, and the draw overrides pass their geometry to add(), which maps it and appends one record.
 * of() picks the records of one kind, in drawing order. begin() does not clear the list, so
 * several paintings on one device add up.
 */
#ifndef RECORDINGDEVICE_H
#define RECORDINGDEVICE_H

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QtMath>
#include <QTextItem>
#include <QTransform>
#include <QVector>

#include <cmath>

// A paint device that keeps a list of what was drawn on it, in device
// coordinates, so that tests can check placements without reading pixels.
struct DrawOp
{
    // Coarser than the calls: pixmaps count as Image, tiled pixmaps as Rects and polygons as Path.
    enum Kind { Text, Image, Rects, Lines, Path } kind;
    QPointF at;        // text origin, image target's top-left, first point
    QRectF rect;       // image target or first rectangle, mapped
    QString text;
    qreal rotation = 0; // degrees, of the transform in force
    Qt::BrushStyle brushStyle = Qt::NoBrush;
    QColor penColor;
};

class RecordingEngine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating some itself, so transforms and brushes
    // arrive as state.
    RecordingEngine() : QPaintEngine(AllFeatures) {}

    QVector<DrawOp> ops;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &state) override
    {
        // Qt flags what changed since the last call; the parts without a flag keep their earlier
        // values.
        if (state.state() & DirtyTransform)
            transform = state.transform();
        if (state.state() & DirtyBrush)
            brush = state.brush();
        if (state.state() & DirtyPen)
            pen = state.pen();
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        add(DrawOp::Text, p, QRectF(p, QSizeF()), item.text());
    }
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        add(DrawOp::Image, r.topLeft(), r);
    }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override
    {
        add(DrawOp::Image, r.topLeft(), r);
    }
    void drawTiledPixmap(const QRectF &r, const QPixmap &, const QPointF &) override
    {
        add(DrawOp::Rects, r.topLeft(), r);
    }
    void drawRects(const QRectF *rects, int count) override
    {
        // One record stands for the whole call and describes its first rectangle. An empty call
        // leaves none.
        if (count > 0)
            add(DrawOp::Rects, rects[0].topLeft(), rects[0]);
    }
    void drawLines(const QLineF *lines, int count) override
    {
        if (count > 0)
            add(DrawOp::Lines, lines[0].p1(), QRectF(lines[0].p1(), lines[0].p2()));
    }
    void drawPath(const QPainterPath &path) override
    {
        add(DrawOp::Path, path.boundingRect().topLeft(), path.boundingRect());
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
    {
        if (count > 0)
            add(DrawOp::Path, points[0], QRectF(points[0], QSizeF()));
    }

    QVector<DrawOp> of(DrawOp::Kind kind) const
    {
        QVector<DrawOp> out;
        for (const DrawOp &op : ops)
            if (op.kind == kind)
                out.append(op);
        return out;
    }

private:
    void add(DrawOp::Kind kind, const QPointF &p, const QRectF &r, const QString &text = QString())
    {
        DrawOp op;
        op.kind = kind;
        op.at = transform.map(p);
        // For a turned rectangle this is the upright box around it.
        op.rect = transform.mapRect(r);
        op.text = text;
        // A quarter turn has m11 = 0 and m12 = 1, which gives 90; with y pointing down that is
        // clockwise on the page.
        op.rotation = qRadiansToDegrees(std::atan2(transform.m12(), transform.m11()));
        op.brushStyle = brush.style();
        op.penColor = pen.color();
        ops.append(op);
    }

    QTransform transform;
    QBrush brush;
    QPen pen;
};

class RecordingDevice : public QPaintDevice
{
public:
    // dpi: the device's resolution, which fonts and the printer's scale
    // follow.
    explicit RecordingDevice(const QSize &size, int dpi = 96) : deviceSize(size), resolution(dpi) {}

    RecordingEngine engine;

    // QPaintDevice declares this const but wants an engine it can change, hence the cast.
    QPaintEngine *paintEngine() const override { return const_cast<RecordingEngine *>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return deviceSize.width();
        case PdmHeight: return deviceSize.height();
        // 960 pixels at 96 dpi give 960 * 254 / 960 = 254 mm. The product is taken in 64 bits, as
        // it would pass 32 bits from about 8.4 million pixels.
        case PdmWidthMM: return int(qint64(deviceSize.width()) * 254 / (10 * resolution));
        case PdmHeightMM: return int(qint64(deviceSize.height()) * 254 / (10 * resolution));
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return resolution;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize deviceSize;
    int resolution;
};

#endif // RECORDINGDEVICE_H

#include "core/fontcache.h"

#include "core/rendershortcuts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPainterPath>
#include <QPair>
#include <QPointer>
#include <QVector>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

// A family's search measures about 200 sizes; a few dozen families fit.
const int MaxHeights = 8192;
const int MaxSettled = 1024;
// Two lines per render, a few designs back and forth.
const int MaxHeld = 16;
// Outlines: the two lines' fonts and their fallbacks over a few designs.
const int MaxOutlineFonts = 16;
const int MaxOutlines = 4096;

// Everything a QFont request holds, as text: keeping QFont keys would keep
// the engine of every size measured alive with them.
QString fontKey(const QFont &f)
{
    const QChar bar = QLatin1Char('|');
    return f.toString() + bar + f.styleName() + bar + f.families().join(QLatin1Char(',')) + bar
        + QString::number(f.stretch()) + bar + QString::number(int(f.styleStrategy())) + bar
        + QString::number(int(f.hintingPreference())) + bar + QString::number(int(f.capitalization())) + bar
        + QString::number(int(f.letterSpacingType())) + bar + QString::number(f.letterSpacing()) + bar
        + QString::number(f.wordSpacing()) + bar + QString::number(int(f.kerning()));
}

struct Outlines
{
    QRawFont font;
    QHash<quint32, QRectF> bounds;
};

struct Tables
{
    QHash<QString, int> heights;
    QHash<QPair<QString, int>, int> settled;
    QVector<QFont> held; // most recent last
    QVector<Outlines> outlines; // most recent last
    int dpi = 0;
    int generation = 0;
    QPointer<QCoreApplication> watched;
};

Tables &tables()
{
    static Tables t;
    return t;
}

// Entries stay valid only for the font database and resolution they were
// measured with.
Tables &currentTables()
{
    Tables &t = tables();
    if (QCoreApplication::instance() != t.watched) {
        FontCache::clear();
        t.watched = QCoreApplication::instance();
        if (auto *app = qobject_cast<QGuiApplication *>(t.watched.data()))
            QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, &FontCache::clear);
    }
    const int dpi = qt_defaultDpiY();
    if (dpi != t.dpi) {
        FontCache::clear();
        t.dpi = dpi;
    }
    return t;
}

} // namespace

namespace FontCache {

int lineHeight(const QFont &font)
{
    Tables &t = currentTables();
    const QString key = fontKey(font);
    const auto found = t.heights.constFind(key);
    if (found != t.heights.constEnd())
        return *found;
    const int height = QFontMetrics(font).height();
    if (t.heights.size() >= MaxHeights)
        t.heights.clear();
    t.heights.insert(key, height);
    return height;
}

int settledPointSize(const QFont &start, int target)
{
    return currentTables().settled.value(qMakePair(fontKey(start), target), 0);
}

void rememberPointSize(const QFont &start, int target, int pointSize)
{
    Tables &t = currentTables();
    if (t.settled.size() >= MaxSettled)
        t.settled.clear();
    t.settled.insert(qMakePair(fontKey(start), target), pointSize);
}

QFont held(const QFont &font)
{
    Tables &t = currentTables();
    for (int i = t.held.size() - 1; i >= 0; --i) {
        if (t.held.at(i) == font) {
            const QFont kept = t.held.at(i);
            t.held.remove(i);
            t.held.append(kept);
            return kept;
        }
    }
    if (t.held.size() >= MaxHeld)
        t.held.removeFirst();
    QFont kept = font;
    QFontMetrics(kept).height(); // builds the engine the copies will share
    t.held.append(kept);
    return kept;
}

QRectF glyphOutline(const QRawFont &font, quint32 glyph)
{
    // A face without outlines (a bitmap font) has only the engine's box.
    const auto measure = [&] {
        const QRectF bounds = font.pathForGlyph(glyph).boundingRect();
        return bounds.isNull() ? font.boundingRect(glyph) : bounds;
    };
    if (!renderShortcuts())
        return measure();
    Tables &t = currentTables();
    int at = t.outlines.size() - 1;
    while (at >= 0 && !(t.outlines.at(at).font == font))
        --at;
    if (at < 0) {
        if (t.outlines.size() >= MaxOutlineFonts)
            t.outlines.removeFirst();
        t.outlines.append(Outlines{font, {}});
    } else if (at != t.outlines.size() - 1) {
        t.outlines.append(t.outlines.takeAt(at));
    }
    QHash<quint32, QRectF> &bounds = t.outlines.last().bounds;
    const auto found = bounds.constFind(glyph);
    if (found != bounds.constEnd())
        return *found;
    const QRectF r = measure();
    if (bounds.size() >= MaxOutlines)
        bounds.clear();
    bounds.insert(glyph, r);
    return r;
}

int generation()
{
    return currentTables().generation;
}

void clear()
{
    Tables &t = tables();
    ++t.generation;
    t.heights.clear();
    t.settled.clear();
    t.held.clear();
    t.outlines.clear();
}

} // namespace FontCache

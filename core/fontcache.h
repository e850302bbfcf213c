#ifndef FONTCACHE_H
#define FONTCACHE_H

#include <QFont>
#include <QRawFont>
#include <QRectF>

// What the point-size search and the layout learn about a font, kept between
// renders: a font's line height, the size the search settles on for a
// target, and the fonts the last renders settled on (holding them keeps
// their engines, which Qt drops for large sizes and would rebuild on every
// render). Only what depends on the font itself is kept, never a text. Every
// entry is forgotten when Qt's font database changes or the screen's
// resolution does, and each table is bounded.
namespace FontCache {

// QFontMetrics(font).height().
int lineHeight(const QFont &font);

// The size the search settled on for this starting font and target, or 0.
int settledPointSize(const QFont &start, int target);
void rememberPointSize(const QFont &start, int target, int pointSize);

// An equal font whose engine is kept alive for the next renders.
QFont held(const QFont &font);

// The bounds of a glyph's outline as the painter fills it, from its origin on
// the baseline; empty for a blank. Unlike the engine's bounding box this holds
// a slant or weight the engine adds to a face that lacks the style. Kept per
// raw font (a few, which keeps their engines) with the shortcuts on.
QRectF glyphOutline(const QRawFont &font, quint32 glyph);

void clear();

// Counts the clears: what was composed with another generation's fonts may
// differ.
int generation();

} // namespace FontCache

#endif // FONTCACHE_H

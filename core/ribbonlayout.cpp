/*
 * Turns the design's centimetres, texts and fonts into the pixel geometry that the painter and the
 * ribbon check work from. layoutRibbon depends on its order: height and border give the target
 * line heights, these settle the fonts, the settled fonts are measured for widths, and the widths
 * with the picture blocks give the length. Sums are kept in qint64 and cut to int by saturateToInt
 * when stored, so that large inputs do not wrap midway. With the render shortcuts on, font sizes
 * and metrics come through FontCache.
 */
#include "core/ribbonlayout.h"

#include "core/fontcache.h"
#include "core/picturecache.h"
#include "core/pixels.h"
#include "core/rendershortcuts.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

const int DefaultRibbonHeight = 394;
// Pixels the text area keeps in automatic length even when the text is shorter or empty.
const int MinimumTextWidth = 60;
// Extra pixels for the slant of the last italic letter, which leans out beyond its advance.
const int ItalicAllowance = 30;

// Starts from the base font so that its other attributes carry over; the point size is still the
// base font's until searchPointSize runs.
QFont lineFont(const QFont &base, const TextLineInput &line)
{
    QFont font = base;
    font.setFamily(line.family);
    if (line.bold)
        font.setWeight(75);
    if (line.italic)
        font.setStyle(QFont::StyleItalic);
    return font;
}

// A block switched on without a path gets its width but is not drawn. With a path it counts as
// drawn even if the image is null, so its space stays reserved.
PictureGeometry layoutPicture(const PictureInput &in, double rateH, double rate)
{
    PictureGeometry out;
    if (!in.enabled)
        return out;
    out.blockWidth = cmToPixels(in.spaceCm, rateH);
    out.situation = in.situation;
    out.adjust = mmToPixels(in.adjustMm, rate);
    if (in.path.isEmpty())
        return out;
    out.drawn = true;
    out.image = in.image;
    // Turning comes before the width is worked out, as it swaps the sides the proportion is taken
    // from.
    if (in.orientation == 1 && !out.image.isNull())
        out.image = PictureCache::turned(out.image);
    out.height = cmToPixels(in.heightCm, rateH);
    // An unreadable picture, or one of height 0, has no width to scale to.
    if (out.image.height() > 0)
        out.width = saturateToInt(qint64(out.image.width()) * out.height / out.image.height());
    return out;
}

// QFontMetrics adds advances in 26.6 fixed point, which wraps past 2^25
// pixels (26000 characters at the largest size come out negative); a line
// that could get near that is measured in pieces that stay well below it.
qint64 textAdvance(const QFontMetrics &fm, const QString &text)
{
    const int piece = int(std::max<qint64>(1, (qint64(1) << 24) / std::max({1, fm.maxWidth(), fm.height()})));
    // Measured whole when possible, because kerning across the joint of two pieces is lost.
    if (text.size() <= piece)
        return fm.horizontalAdvance(text);
    qint64 total = 0;
    for (int at = 0; at < text.size();) {
        int n = std::min(piece, text.size() - at);
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
            ++n; // keeps a surrogate pair in one piece
        total += fm.horizontalAdvance(text.mid(at, n));
        at += n;
    }
    return total;
}

} // namespace

// The height tested is that of the size before, so the search ends one step past the first size
// that reaches the target: if 40 is the first tall enough, 45 is set. A font that already reaches
// the target on entry gets 5.
void searchPointSize(QFont &font, int target)
{
    if (target <= 0)
        return;
    const bool remember = renderShortcuts();
    // The loop overwrites font, and the first comparison depends on the size it came with, so the
    // result is remembered under the incoming font.
    const QFont start = font;
    if (remember) {
        if (const int size = FontCache::settledPointSize(start, target)) {
            font.setPointSize(size);
            return;
        }
    }
    for (int k = 1;; ++k) {
        const int previousHeight = remember ? FontCache::lineHeight(font) : QFontMetrics(font).height();
        font.setPointSize(5 * k);
        // The second condition ends the search at k = 197, size 985, however large the target is.
        if (previousHeight >= target || 5 * (k + 1) > 989)
            break;
    }
    if (remember)
        FontCache::rememberPointSize(start, target, font.pointSize());
}

RibbonGeometry layoutRibbon(const RibbonInput &in)
{
    RibbonGeometry g;

    // Height and border strips.
    g.height = in.heightCm != 0 ? cmToPixels(in.heightCm, in.pixelRateH) : DefaultRibbonHeight;
    g.border = in.borderCm > 0 ? cmToPixels(in.borderCm, in.pixelRateH) : 0;
    const qint64 H = g.height;
    const qint64 S = g.border;
    // What the strips leave for text, less 30 pixels of spacing; in a low ribbon it can be 0 or
    // negative, and searchPointSize then leaves the font alone.
    const qint64 A = H - 2 * S - 30;

    // Target line heights and offsets below the top strip.
    g.twoLines = !in.line2.text.isEmpty();
    const bool height1Set = in.line1.letterHeightCm != 0;
    const bool height2Set = in.line2.letterHeightCm != 0;
    const qint64 L1 = cmToPixels(in.line1.letterHeightCm, in.pixelRateH);
    const qint64 L2 = cmToPixels(in.line2.letterHeightCm, in.pixelRateH);
    qint64 t1, t2 = 0, v, u = 0;
    if (!g.twoLines) {
        t1 = height1Set ? L1 : A;
        // A set height is centred between the strips: 200 in a height of 394 without border starts
        // at 97. An automatic one has half of the 30 spare pixels above it.
        v = height1Set ? (H - 2 * S - t1) / 2 : 15;
    } else {
        // With a height of 394, no border and both lines automatic, A is 364, the targets are 182
        // each and the offsets 10 and 192.
        t1 = height1Set ? L1 : A / 2;
        v = height1Set ? (H - 2 * S - t1) / 3 : 10;
        if (height2Set) {
            t2 = L2;
            u = t1 + 2 * ((H - 2 * S - t1) / 3);
        } else {
            t2 = A / 2;
            u = v + t1;
        }
    }
    g.line1.offset = saturateToInt(v);
    g.line2.offset = saturateToInt(u);

    // Fonts and their point sizes.
    g.line1.text = in.line1.upperCase ? in.line1.text.toUpper() : in.line1.text;
    g.line1.font = lineFont(in.baseFont, in.line1);
    searchPointSize(g.line1.font, saturateToInt(t1));
    g.line1.adjust = mmToPixels(in.line1.adjustMm, in.pixelRate);
    g.line1.position = in.line1.position;
    if (g.twoLines) {
        g.line2.text = in.line2.upperCase ? in.line2.text.toUpper() : in.line2.text;
        g.line2.font = lineFont(in.baseFont, in.line2);
        searchPointSize(g.line2.font, saturateToInt(t2));
        g.line2.adjust = mmToPixels(in.line2.adjustMm, in.pixelRate);
        g.line2.position = in.line2.position;
    }

    // Line heights and widths. The fonts settled on are held between
    // renders, so the next render finds their engines built.
    if (renderShortcuts()) {
        g.line1.font = FontCache::held(g.line1.font);
        if (g.twoLines)
            g.line2.font = FontCache::held(g.line2.font);
    }
    g.vertical = in.orientation != 0;
    const QFontMetrics fm1(g.line1.font);
    // The measured height replaces the target from here on, since the size search moves in steps
    // and rarely meets the target exactly.
    g.line1.lineHeight = fm1.height();
    if (!g.vertical)
        g.line1.width = saturateToInt(textAdvance(fm1, g.line1.text) + (in.line1.italic ? ItalicAllowance : 0));
    else
        g.line1.width = saturateToInt(qint64(g.line1.text.size()) * g.line1.lineHeight);
    if (g.twoLines) {
        const QFontMetrics fm2(g.line2.font);
        g.line2.lineHeight = fm2.height();
        // The blanks only widen the measure, to leave room beside the text; the text that is drawn
        // stays without them.
        g.line2.width = saturateToInt(textAdvance(fm2, QLatin1Char(' ') + g.line2.text + QLatin1Char(' '))
                                      + (in.line2.italic ? ItalicAllowance : 0));
    }

    // Text area, then the picture blocks around it.
    qint64 W = std::max(g.line1.width, MinimumTextWidth);
    if (g.line2.width > W)
        W = g.line2.width;
    qint64 width = W;
    g.picture1 = layoutPicture(in.picture1, in.pixelRateH, in.pixelRate);
    if (g.picture1.drawn)
        width += g.picture1.blockWidth;
    g.picture2 = layoutPicture(in.picture2, in.pixelRateH, in.pixelRate);
    if (g.picture2.drawn)
        width += g.picture2.blockWidth;

    // Fixed or automatic length.
    g.automaticLength = in.lengthCm == 0;
    if (!g.automaticLength) {
        width = cmToPixels(in.lengthCm, in.pixelRate);
        // A fixed length is not stretched to the text: 1850 pixels with blocks of 100 and 120
        // leave 1630, however long the lines are. Text that does not fit is cut when drawn, and
        // checkRibbon reports it.
        W = width - g.picture2.blockWidth - g.picture1.blockWidth;
    }
    g.width = saturateToInt(width);
    g.textWidth = saturateToInt(W);
    // Pixels over pixels per mm, then mm to cm: 1850 / 3.7 / 10 = 50. With a fixed length it stays
    // 0.
    if (g.automaticLength)
        g.totalCm = g.width / in.pixelRate / 10;
    return g;
}

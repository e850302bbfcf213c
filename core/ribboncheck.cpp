/*
 * Finds what would come out wrong on a laid-out ribbon and puts it into words. checkRibbon takes
 * the RibbonGeometry the painter draws from, has lineInk and pictureRect work out where the ink
 * lands, and compares that with the room, the border strips and the printer's limit. The placement
 * arithmetic repeats the painter's, so a change to how lines are drawn has to be made here as
 * well, or the problems stop matching the picture. The message functions need no geometry: they
 * turn a problem's kind, axis and measure into a language key, a Spanish fallback and rounded
 * numbers.
 */
#include "core/ribboncheck.h"

#include "core/fontcache.h"
#include "core/languagefile.h"
#include "core/ribbonpainter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLocale>
#include <QRawFont>
#include <QRectF>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Less than a pixel of ink is antialiasing and rounding, not a fault.
const double SmallestFault = 1.0;

// Both sides must lack extent: a stroke 0 wide and 12 high still counts as ink. The negated
// comparison makes a NaN side count as no extent.
bool inkless(const QRectF &r)
{
    return !(r.width() > 0) && !(r.height() > 0);
}

// A side without ink is dropped whatever its position, so a sum can start from an empty QRectF
// without being pulled towards (0, 0).
QRectF unite(const QRectF &a, const QRectF &b)
{
    if (inkless(a))
        return b;
    if (inkless(b))
        return a;
    return a.united(b);
}

// A glyph's ink: the outline the painter fills, which holds the slant or
// weight an engine adds to a face without that style (its own bounding box
// is then padded by up to a seventh of the size at each end).
QRectF glyphInk(const QRawFont &raw, quint32 glyph, const QPointF &origin)
{
    return FontCache::glyphOutline(raw, glyph).translated(origin);
}

// The ink of characters drawn one at a time from an origin on the baseline,
// each laid out as the painter lays it out (a character the font lacks is
// measured in the face that draws it); none for blanks.
class CharacterInk
{
public:
    explicit CharacterInk(const QFont &font) : font(font), fm(font) {}

    // The result is relative to an origin on the baseline, so ink above the baseline has negative
    // y; callers translate it to where the character stands.
    QRectF operator()(QChar c)
    {
        if (c.isSpace() || c.category() == QChar::Other_Format)
            return QRectF();
        if (c.isSurrogate()) // no glyph of its own: the advance's box
            return QRectF(0, -fm.ascent(), fm.averageCharWidth() / 2, fm.height());
        const auto found = known.constFind(c);
        if (found != known.constEnd())
            return *found;
        QTextLayout layout(QString(c), font);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        if (laid.isValid())
            laid.setPosition(QPointF(0, 0));
        layout.endLayout();
        // Layout positions count down from the line's top; taking the ascent off moves the
        // baseline to 0.
        const double baseline = laid.isValid() ? laid.ascent() : 0;
        QRectF ink;
        // A character missing from the font comes back in a run with another face, so the raw font
        // is taken from the run and not from the font asked for.
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QVector<quint32> glyphs = run.glyphIndexes();
            const QVector<QPointF> positions = run.positions();
            for (int i = 0; i < glyphs.size() && i < positions.size(); ++i)
                ink = unite(ink, glyphInk(raw, glyphs.at(i), positions.at(i) - QPointF(0, baseline)));
        }
        known.insert(c, ink);
        return ink;
    }

private:
    QFont font;
    QFontMetricsF fm;
    // Ink by character, empty results included. It holds for one font only, which is why an
    // instance is made per line.
    QHash<QChar, QRectF> known;
};

// The advance of a text in pieces: Qt's 26.6 fixed point wraps past 2^25
// pixels (see the layout's textAdvance).
double textAdvanceF(const QFontMetricsF &fm, const QString &text)
{
    // The 1.0 keeps the division below defined for a font without metrics. With a largest measure
    // of 120, a piece is 2^24 / 120 = 139810 characters.
    const double largest = std::max({1.0, fm.maxWidth(), fm.height()});
    const int piece = int(std::max(1.0, double(qint64(1) << 24) / largest));
    double total = 0;
    for (int at = 0; at < text.size();) {
        int n = std::min(piece, text.size() - at);
        // Takes in the low half as well, so that a surrogate pair is measured as one character.
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
            ++n;
        total += fm.horizontalAdvance(text.mid(at, n));
        at += n;
    }
    return total;
}

// The result of measuring one line: ink against room tells how much is cut, and visible is what
// the border and emptiness tests go by.
struct LineInk
{
    QRectF ink;     // all of it, in ribbon pixels
    QRectF room;    // where it can show: its box when the painter clips, else the canvas
    QRectF visible; // what shows of it: each glyph cut by the room
};

// Negative sizes become 0, so that intersections never meet a rectangle turned inside out.
QRectF canvasRect(const RibbonGeometry &g)
{
    return QRectF(0, 0, std::max(g.width, 0), std::max(g.height, 0));
}

// The boxed drawing of a horizontal line (the painter's drawText in a
// rectangle): aligned in its box, and clipped to the box only when the
// laid-out text does not fit it.
bool horizontalLineInk(const RibbonGeometry &g, const TextLineGeometry &line, LineInk *out)
{
    // Must agree with the painter's alignmentFor: only the centred position is also centred in
    // height, the other two sit at the top of the box.
    int flags;
    switch (line.position) {
    case 0: flags = Qt::AlignLeft; break;
    case 1: flags = Qt::AlignHCenter | Qt::AlignVCenter; break;
    case 2: flags = Qt::AlignRight; break;
    // Such a line is not drawn, so it has no ink to judge; -1, a list without a current item, ends
    // here.
    default: return false;
    }
    const QFontMetricsF fm(line.font);
    const QRectF box(g.picture1.blockWidth, double(g.border) + line.offset + line.adjust, g.textWidth, line.lineHeight);
    // Trailing blanks are left out of the width, so centred and right-aligned text is placed by
    // its last visible character.
    int end = line.text.size();
    while (end > 0 && line.text.at(end - 1).isSpace())
        --end;
    const QString text = line.text.left(end);
    const double natural = textAdvanceF(fm, text);
    const double height = fm.height();
    // An offset goes negative when the text is larger than the box: 500 pixels centred in 400
    // start at -50 and overhang by 50 at both ends.
    double xoff = 0, yoff = 0;
    if (flags & Qt::AlignHCenter)
        xoff = (box.width() - natural) / 2;
    else if (flags & Qt::AlignRight)
        xoff = box.width() - natural;
    if (flags & Qt::AlignVCenter)
        yoff = (box.height() - height) / 2;
    const QRectF laidOut(box.x() + xoff, box.y() + yoff, natural, height);
    // Fitting is judged by the advance width and line height, not by the ink. A glyph that
    // overhangs a fitting text therefore still shows outside the box, up to the canvas edge.
    out->room = box.contains(laidOut) ? canvasRect(g) : box & canvasRect(g);

    const QPointF origin = laidOut.topLeft();
    QRectF ink, visible;
    // Cuts glyph by glyph before uniting. Cutting the united rectangle instead would count blank
    // space between glyphs as visible ink.
    const auto place = [&](const QRectF &glyph) {
        if (inkless(glyph))
            return;
        ink = unite(ink, glyph);
        visible = unite(visible, glyph & out->room);
    };
    // Half of the 2^25 at which the fixed point wraps, which leaves the layout a margin.
    if (natural < double(1 << 24)) {
        // Where the painter's own text layout puts each glyph.
        QTextLayout layout(text, line.font);
        QTextOption option;
        // Only one line is created below, so the text must not be broken at its blanks.
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine laid = layout.createLine();
        if (laid.isValid())
            laid.setPosition(QPointF(0, 0));
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QVector<quint32> glyphs = run.glyphIndexes();
            const QVector<QPointF> positions = run.positions();
            // The positions already include the ascent, so they are added to the box's top-left
            // corner and not to a baseline.
            for (int i = 0; i < glyphs.size() && i < positions.size(); ++i)
                place(glyphInk(raw, glyphs.at(i), origin + positions.at(i)));
        }
    } else {
        // Beyond the layout's fixed point: each character at its own
        // advance, spread to the whole text's so that kerning is shared out.
        double sum = 0;
        for (const QChar c : text)
            sum += fm.horizontalAdvance(c);
        // With advances summing to 20,000,000 and a natural width of 19,800,000 the spread is
        // 0.99, so the last character ends where the whole text does.
        const double spread = sum > 0 ? natural / sum : 1;
        const double baseline = laidOut.y() + fm.ascent();
        double x = laidOut.x();
        CharacterInk charInk(line.font);
        for (const QChar c : text) {
            place(charInk(c).translated(x, baseline));
            x += fm.horizontalAdvance(c) * spread;
        }
    }
    out->ink = ink;
    out->visible = visible;
    return true;
}

// Each character turned a quarter turn counter-clockwise about its origin,
// as the drawing places them: a glyph's (x, y) lands on (X + y, Y - x).
bool verticalLineInk(const RibbonGeometry &g, LineInk *out)
{
    const TextLineGeometry &line = g.line1;
    // Whole-pixel metrics, as drawVerticalLine uses; fractional advances would shift the ink
    // against the drawing.
    const QFontMetrics fmInt(line.font);
    const double h = line.lineHeight;
    const double x0 = g.picture1.blockWidth;
    const double y0 = double(g.border) + line.offset + line.adjust;
    CharacterInk charInk(line.font);
    QRectF ink, visible;
    for (int i = 0; i < line.text.size(); ++i) {
        const QChar ch = line.text.at(i);
        const QRectF r = charInk(ch);
        if (inkless(r))
            continue;
        // The same origin as in drawVerticalLine: characters follow at intervals of the line
        // height, and blanks keep their place because i still counts them.
        const double X = x0 + (i + 1) * h;
        const double Y = fmInt.horizontalAdvance(QString(ch)) + 2 * y0;
        // The box's sides swap roles. With X = 100 and Y = 90, ink from 2 to 30 across and -40 to
        // 5 down lands on x 60 to 105 and y 60 to 88.
        const QRectF turned(QPointF(X + r.top(), Y - r.right()), QPointF(X + r.bottom(), Y - r.left()));
        ink = unite(ink, turned);
        visible = unite(visible, turned & canvasRect(g));
    }
    out->ink = ink;
    // Turned characters are drawn at a point, without a box to clip them, so only the canvas cuts
    // them.
    out->room = canvasRect(g);
    out->visible = visible;
    return true;
}

// Adds the overhang at both ends of one axis: -12 to 530 in a room of 0 to 500 gives 12 + 30 = 42.
double outside(double low, double high, double roomLow, double roomHigh)
{
    return std::max(0.0, roomLow - low) + std::max(0.0, high - roomHigh);
}

// How far visible ink reaches into the border strips, in pixels.
double intoBorder(const RibbonGeometry &g, const QRectF &visible)
{
    if (g.border <= 0 || inkless(visible))
        return 0;
    // The deeper of the two intrusions counts, not their sum. With a height of 394 and a border of
    // 40, ink from 35 to 360 reaches 5 into the top strip and 6 into the bottom one, which gives
    // 6.
    const double top = g.border - visible.top();
    const double bottom = visible.bottom() - (double(g.height) - g.border);
    return std::max({0.0, top, bottom});
}

// Refuses the same pictures as drawPicture and takes the corner from the painter's own
// picturePosition. The rectangle is not yet cut to the canvas; callers do that.
QRectF pictureRect(const RibbonGeometry &g, int block)
{
    const PictureGeometry &pic = block == 1 ? g.picture1 : g.picture2;
    QPointF at;
    if (!pic.drawn || pic.image.isNull() || pic.width <= 0 || pic.height <= 0 || !picturePosition(g, block, &at))
        return QRectF();
    return QRectF(at, QSizeF(pic.width, pic.height));
}

bool lineInk(const RibbonGeometry &g, int number, LineInk *out)
{
    if (number == 2 && (!g.twoLines || g.vertical))
        return false;
    if (g.vertical)
        return verticalLineInk(g, out);
    return horizontalLineInk(g, number == 1 ? g.line1 : g.line2, out);
}

// Any code other than "en" gets Spanish numbers, with a decimal comma.
QLocale numbersOf(const QString &code)
{
    return QLocale(code == QLatin1String("en") ? QLocale::English : QLocale::Spanish);
}

QString formatted(double value, const QString &code)
{
    return numbersOf(code).toString(value, 'f', 1);
}

// One decimal, rounded away from what would hide the fault.
double upToTenth(double v)
{
    // The small subtraction keeps floating-point noise from lifting an exact tenth: 12.31 becomes
    // 12.4, but 12.3 stays 12.3.
    return std::ceil(v * 10 - 1e-9) / 10;
}

double downToTenth(double v)
{
    // Capitals of 4.97 mm read 4.9; rounded to the nearest tenth they would read 5.0, the minimum
    // they miss.
    return std::floor(v * 10 + 1e-9) / 10;
}

} // namespace

// The measure is compared exactly, without tolerance. A field added to RibbonProblem has to be
// added to both ties, or problems that differ in it compare equal.
bool RibbonProblem::operator==(const RibbonProblem &o) const
{
    return std::tie(kind, part, number, axis, measureMm, subject, suggestions)
        == std::tie(o.kind, o.part, o.number, o.axis, o.measureMm, o.subject, o.suggestions);
}

QVector<RibbonProblem> checkRibbon(const RibbonGeometry &g, const RibbonCheckLimits &limits)
{
    QVector<RibbonProblem> problems;
    const auto add = [&](RibbonProblemKind kind, RibbonPart part, int number, RibbonAxis axis, double mm) {
        RibbonProblem p;
        p.kind = kind;
        p.part = part;
        p.number = number;
        p.axis = axis;
        p.measureMm = mm;
        problems << p;
    };
    // A rate of 0 or less is replaced by 1, so that the divisions below stay finite; the measures
    // then come out in pixels.
    const double along = limits.pixelRate > 0 ? limits.pixelRate : 1;
    const double across = limits.pixelRateH > 0 ? limits.pixelRateH : 1;

    bool anyInk = false;
    for (int number = 1; number <= 2; ++number) {
        LineInk li;
        // A line of blanks has no ink and raises no problem of its own; it can only leave the
        // ribbon empty.
        if (!lineInk(g, number, &li) || inkless(li.ink))
            continue;
        const QRectF &visible = li.visible;
        if (!inkless(visible))
            anyInk = true;
        // Turned text runs along the ribbon with its height.
        const double cutAlong = outside(li.ink.left(), li.ink.right(), li.room.left(), li.room.right());
        // Measured on the whole ink, since the visible part lies within the room by construction.
        // At 3.7 pixels per mm, 37 pixels cut are reported as 10 mm.
        const double cutAcross = outside(li.ink.top(), li.ink.bottom(), li.room.top(), li.room.bottom());
        if (cutAlong >= SmallestFault)
            add(RibbonProblemKind::TextCut, RibbonPart::Line, number, RibbonAxis::Along, cutAlong / along);
        if (cutAcross >= SmallestFault)
            add(RibbonProblemKind::TextCut, RibbonPart::Line, number, RibbonAxis::Across, cutAcross / across);
        // Only visible ink counts here: what the box has cut away never reaches the strip.
        const double border = intoBorder(g, visible);
        if (border >= SmallestFault)
            add(RibbonProblemKind::OverBorder, RibbonPart::Line, number, RibbonAxis::Across, border / across);
        const TextLineGeometry &line = number == 1 ? g.line1 : g.line2;
        // Judged by the font's capital height, whatever letters the text holds. Turned letters
        // stand along the ribbon, hence the other rate. 18 pixels at 3.7 are 4.86 mm, which is too
        // small.
        const double capitalMm = QFontMetricsF(line.font).capHeight() / (g.vertical ? along : across);
        if (capitalMm < MinimumCapitalMm)
            add(RibbonProblemKind::SmallLetters, RibbonPart::Line, number, g.vertical ? RibbonAxis::Along : RibbonAxis::Across,
                capitalMm);
    }

    bool anyPicture = false;
    for (int block = 1; block <= 2; ++block) {
        // The picture's full rectangle is taken as ink, transparent parts included.
        const QRectF visible = pictureRect(g, block) & canvasRect(g);
        if (inkless(visible))
            continue;
        anyPicture = true;
        const double border = intoBorder(g, visible);
        if (border >= SmallestFault)
            add(RibbonProblemKind::OverBorder, RibbonPart::Picture, block, RibbonAxis::Across, border / across);
    }

    // The limit mark's own test.
    const double limit = double(limits.maxDriverCm) * 10.0 * limits.pixelRate;
    // A ribbon of exactly the limit passes. 1000 cm at 3.7 pixels per mm are 37000 pixels, so a
    // width of 37370 is 100 mm too long.
    if (g.width > limit)
        add(RibbonProblemKind::BeyondPrinter, RibbonPart::Ribbon, 0, RibbonAxis::Along, (g.width - limit) / along);
    // Can accompany a TextCut: a line whose ink falls wholly outside its room is cut and leaves
    // nothing to print.
    if (!anyInk && !anyPicture)
        add(RibbonProblemKind::Empty, RibbonPart::Ribbon, 0, RibbonAxis::Along, 0);
    return problems;
}

QString problemMessageKey(const RibbonProblem &p)
{
    // Without a default, a compiler that warns of unhandled enumerators points here when a kind is
    // added. The branches must match those of problemMessageFallback and problemMessage, as the
    // units and placeholders depend on them.
    switch (p.kind) {
    case RibbonProblemKind::TextCut:
        return p.axis == RibbonAxis::Along ? QStringLiteral("ProblemaTextoNoCabe") : QStringLiteral("ProblemaTextoAlto");
    case RibbonProblemKind::OverBorder:
        return p.part == RibbonPart::Picture ? QStringLiteral("ProblemaImagenCenefa")
                                             : QStringLiteral("ProblemaTextoCenefa");
    case RibbonProblemKind::SmallLetters: return QStringLiteral("ProblemaLetraPequena");
    case RibbonProblemKind::BeyondPrinter: return QStringLiteral("ProblemaMaxDriver");
    case RibbonProblemKind::Empty: return QStringLiteral("ProblemaCintaVacia");
    case RibbonProblemKind::UnknownWord:
        return p.suggestions.isEmpty() ? QStringLiteral("ProblemaPalabraDesconocida")
                                       : QStringLiteral("ProblemaPalabraSugerencias");
    }
    return QString();
}

// The placeholders are numbered in the order problemMessage fills them, and a translation has to
// keep their meaning: text cut along the ribbon is given in cm, text cut across it in mm.
QString problemMessageFallback(const RibbonProblem &p)
{
    switch (p.kind) {
    case RibbonProblemKind::TextCut:
        return p.axis == RibbonAxis::Along ? QStringLiteral("texto %1 no cabe: faltan %2 cm")
                                           : QStringLiteral("texto %1 no cabe de alto: faltan %2 mm");
    case RibbonProblemKind::OverBorder:
        return p.part == RibbonPart::Picture ? QStringLiteral("imagen %1 invade la cenefa: %2 mm")
                                             : QStringLiteral("texto %1 invade la cenefa: %2 mm");
    case RibbonProblemKind::SmallLetters:
        return QStringLiteral("texto %1 con letras pequeñas: mayúsculas de %2 mm (mínimo %3 mm)");
    case RibbonProblemKind::BeyondPrinter: return QStringLiteral("la cinta pasa %1 cm del máximo de la impresora");
    case RibbonProblemKind::Empty: return QStringLiteral("la cinta está vacía: no tiene texto ni imagen");
    case RibbonProblemKind::UnknownWord:
        return p.suggestions.isEmpty() ? QStringLiteral("texto %1: palabra desconocida «%2»")
                                       : QStringLiteral("texto %1: palabra desconocida «%2» (¿%3?)");
    }
    return QString();
}

QString problemMessage(const RibbonProblem &p, const QJsonObject &language, const QString &code)
{
    const QString text = interfaceMessage(language, problemMessageKey(p), problemMessageFallback(p));
    switch (p.kind) {
    case RibbonProblemKind::TextCut:
        // Converted to cm before rounding, so that the tenth shown is a tenth of a cm: 123.1 mm
        // give 12.31 and then 12.4.
        return p.axis == RibbonAxis::Along ? text.arg(p.number).arg(formatted(upToTenth(p.measureMm / 10), code))
                                           : text.arg(p.number).arg(formatted(upToTenth(p.measureMm), code));
    case RibbonProblemKind::OverBorder: return text.arg(p.number).arg(formatted(upToTenth(p.measureMm), code));
    case RibbonProblemKind::SmallLetters:
        return text.arg(p.number).arg(formatted(downToTenth(p.measureMm), code)).arg(numbersOf(code).toString(MinimumCapitalMm));
    case RibbonProblemKind::BeyondPrinter: return text.arg(formatted(upToTenth(p.measureMm / 10), code));
    case RibbonProblemKind::Empty: return text;
    case RibbonProblemKind::UnknownWord:
        // The arguments go in together because the subject may itself contain something like %1;
        // chained calls would replace that too.
        return p.suggestions.isEmpty()
                ? text.arg(QString::number(p.number), p.subject)
                : text.arg(QString::number(p.number), p.subject, p.suggestions.join(QStringLiteral(", ")));
    }
    return text;
}

QString problemsMessage(const QVector<RibbonProblem> &problems, const QJsonObject &language, const QString &code)
{
    QStringList parts;
    for (const RibbonProblem &p : problems)
        parts << problemMessage(p, language, code);
    return parts.join(QStringLiteral("; "));
}

// What is returned is already cut, so it cannot tell whether something was lost. Asking for the
// Ribbon part gives an empty rectangle.
QRectF drawnInk(const RibbonGeometry &g, RibbonPart part, int number)
{
    if (part == RibbonPart::Picture)
        return pictureRect(g, number) & canvasRect(g);
    LineInk li;
    if (part != RibbonPart::Line || !lineInk(g, number, &li))
        return QRectF();
    return li.visible;
}

#ifndef RIBBONLAYOUT_H
#define RIBBONLAYOUT_H

#include <QFont>
#include <QImage>
#include <QString>

#include <functional>
#include <tuple>

// The design as read off the form for one render. Choice lists are kept as
// their current index (-1 when a list has no current item).
struct TextLineInput
{
    QString text;
    QString family;
    double letterHeightCm = 0; // 0 means automatic
    double adjustMm = 0;
    bool bold = false;
    bool italic = false;
    bool upperCase = false;
    int position = 0; // 0 left, 1 centre, 2 right

    // Every member, for comparing inputs; the binding stops compiling when a
    // member is added and not listed.
    auto members() const
    {
        const auto &[t, f, h, a, b, i, u, p] = *this;
        return std::tie(t, f, h, a, b, i, u, p);
    }
};

struct PictureInput
{
    bool enabled = false;
    QString path;  // empty: no picture chosen
    QImage image;  // the picture loaded from path (null when it could not be read)
    double heightCm = 0;
    double spaceCm = 0;
    double adjustMm = 0;
    int situation = 0;   // 0 left, 1 centre, 2 right of its block
    int orientation = 0; // 1 turns the picture a quarter turn

    // Every member; the image by its key, as a cached picture is the same
    // image object while its file is unchanged.
    auto members() const
    {
        const auto &[e, p, im, h, s, a, si, o] = *this;
        return std::make_tuple(e, std::cref(p), im.cacheKey(), h, s, a, si, o);
    }
};

struct RibbonInput
{
    double heightCm = 0; // 0 means the default height
    double borderCm = 0;
    double lengthCm = 0; // 0 means automatic length
    int orientation = 0; // 0 horizontal text, anything else vertical
    TextLineInput line1;
    TextLineInput line2;
    PictureInput picture1;
    PictureInput picture2;
    double pixelRate = 3.7;  // pixels per mm along the ribbon
    double pixelRateH = 3.7; // pixels per mm across the ribbon
    QFont baseFont;          // the toolkit's default font, which the fonts start from

    auto members() const
    {
        const auto &[h, b, l, o, t1, t2, p1, p2, rate, rateH, font] = *this;
        return std::make_tuple(h, b, l, o, t1.members(), t2.members(), p1.members(), p2.members(), rate, rateH,
                               std::cref(font));
    }
};

struct TextLineGeometry
{
    QString text; // after the capitals conversion
    QFont font;   // with its searched point size
    int lineHeight = 0; // h1 / h2
    int offset = 0;     // v / u, below the top strip
    int adjust = 0;     // a1 / a2
    int width = 0;      // W1 / W2
    int position = 0;
};

struct PictureGeometry
{
    bool drawn = false; // block on and a picture path set
    QImage image;       // loaded and turned as asked
    int blockWidth = 0; // sp1 / sp2
    int width = 0;      // F1 / F2
    int height = 0;     // P1h / P2h
    int adjust = 0;     // b1 / b2
    int situation = 0;
};

struct RibbonGeometry
{
    int height = 0;      // H
    int border = 0;      // S
    int width = 0;       // the ribbon's length in pixels
    int textWidth = 0;   // W
    bool twoLines = false;
    bool vertical = false;
    bool automaticLength = true;
    double totalCm = 0;  // the length shown in CTotal, automatic mode only
    TextLineGeometry line1;
    TextLineGeometry line2;
    PictureGeometry picture1;
    PictureGeometry picture2;
};

// Gives the font the point size the search settles on for a line-height
// target: sizes 5, 10, ... 985, each step comparing the height of the size
// before. A target of 0 or less leaves the font as it is.
void searchPointSize(QFont &font, int target);

RibbonGeometry layoutRibbon(const RibbonInput &input);

#endif // RIBBONLAYOUT_H

#ifndef RIBBONCHECK_H
#define RIBBONCHECK_H

#include "core/ribbonlayout.h"

#include <QJsonObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

// What would come out wrong on a laid-out ribbon. New kinds go at the end;
// each has its message key in the language files (problemMessageKey).
enum class RibbonProblemKind {
    TextCut,       // a line's ink runs past the room it is drawn in
    OverBorder,    // ink of a line or a picture reaches into a border strip
    SmallLetters,  // capitals under MinimumCapitalMm on the ribbon
    BeyondPrinter, // longer than the printer's driver takes
    Empty,         // nothing to print
    UnknownWord,   // a word of a line no dictionary knows (the spelling's, beside the core)
};

// What a problem concerns.
enum class RibbonPart { Ribbon, Line, Picture };

enum class RibbonAxis { Along, Across };

struct RibbonProblem
{
    RibbonProblemKind kind = RibbonProblemKind::Empty;
    RibbonPart part = RibbonPart::Ribbon;
    int number = 0;   // line or picture 1 or 2; 0 for the ribbon
    RibbonAxis axis = RibbonAxis::Along;
    double measureMm = 0; // what is missing, how far, how small or how much longer
    QString subject;      // a word or text the problem is about, when it is about one
    QStringList suggestions; // corrections of an unknown word, best first

    bool operator==(const RibbonProblem &o) const;
    bool operator!=(const RibbonProblem &o) const { return !(*this == o); }
};

// Capitals smaller than this are hard to read on a wreath.
const double MinimumCapitalMm = 5.0;

struct RibbonCheckLimits
{
    double pixelRate = 3.7;  // px/mm along
    double pixelRateH = 3.7; // px/mm across
    int maxDriverCm = 1000;  // the window's limit mark stands there
};

// The problems of a ribbon as the drawing would draw it: the same boxes,
// alignments, clipping and font metrics, measured on the glyphs' ink rather
// than their advances. In the order lines, pictures, ribbon.
QVector<RibbonProblem> checkRibbon(const RibbonGeometry &g, const RibbonCheckLimits &limits);

// The ink the drawing puts on the ribbon for a line (1, 2) or a picture
// (1, 2), cut where the drawing cuts it; empty when it draws none.
QRectF drawnInk(const RibbonGeometry &g, RibbonPart part, int number);

// The language key of a problem's message, and its Spanish text for a
// language file that lacks it.
QString problemMessageKey(const RibbonProblem &problem);
QString problemMessageFallback(const RibbonProblem &problem);

// A problem in words, from a language file (code "es" or "en" for the
// numbers' decimal sign): "texto 2 no cabe: faltan 12,4 cm".
QString problemMessage(const RibbonProblem &problem, const QJsonObject &language, const QString &code);

// All of them for one line of text, "; " between them; empty when none.
QString problemsMessage(const QVector<RibbonProblem> &problems, const QJsonObject &language, const QString &code);

#endif // RIBBONCHECK_H

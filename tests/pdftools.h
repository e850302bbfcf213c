/*
 * Runs the poppler command-line tools on a PDF and turns their text output into sizes, rotation,
 * text and images that tests can compare. The PDF readers go through runTool(), which fills why
 * when a tool fails; the callers then return an empty or false result. Two small helpers for
 * comparing text and choosing a font stand apart from this.
 */
#ifndef PDFTOOLS_H
#define PDFTOOLS_H

// Reading printed PDFs back with the poppler tools, shared by the printing
// tests of the window and of the batch command.

#include <QFontDatabase>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

// Both pointers must be valid. The output is set only on success and why only on failure, so a
// caller can tell the two apart by why if it starts out empty.
inline bool runTool(const QString &program, const QStringList &arguments, QByteArray *output, QString *why)
{
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program is not installed; errorString() then carries the
    // reason.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *why = QStringLiteral("%1 %2 failed: %3 %4")
                   .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(),
                        QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    *output = process.readAllStandardOutput();
    return true;
}

// Each page's size in points as shown, its rotation applied.
inline QVector<QSizeF> pdfPageSizes(const QString &pdf, QString *why)
{
    QByteArray out;
    // Given a page range, pdfinfo prints numbered lines for the pages instead of one plain "Page
    // size:" line; a last page beyond the end is cut to the document's length.
    if (!runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("9999"), pdf},
                 &out, why))
        return {};
    QVector<QSizeF> sizes;
    const QString text = QString::fromUtf8(out);
    // "Page    1 size: 595.28 x 841.89 pts (A4)" gives page 1 with 595.28 by 841.89. The multiline
    // option lets ^ match at the start of any line.
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("^Page\\s+(\\d+) size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                                            QRegularExpression::MultilineOption)
                                             .globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QSizeF size(m.captured(2).toDouble(), m.captured(3).toDouble());
        const QRegularExpressionMatch rot = QRegularExpression(QStringLiteral("^Page\\s+%1 rot:\\s+(\\d+)").arg(m.captured(1)),
                                                               QRegularExpression::MultilineOption)
                                                .match(text);
        // True for 90 and 270, where width and height swap: 595 by 842 is shown as 842 by 595. 0
        // and 180 leave the size alone.
        if (rot.hasMatch() && rot.captured(1).toInt() % 180 == 90)
            size.transpose();
        sizes << size;
    }
    // A text already in why is kept, so pass an empty string to get this message.
    if (sizes.isEmpty() && why->isEmpty())
        *why = QStringLiteral("unexpected pdfinfo output: ") + text;
    return sizes;
}

// The page's own turn (/Rotate), which viewers and pdftoppm apply.
inline bool pdfPageRotation(const QString &pdf, int *degrees, QString *why)
{
    // Without a page range pdfinfo describes the first page. If it prints no rotation line, the
    // result is 0 and still counts as success.
    QByteArray out;
    if (!runTool(QStringLiteral("pdfinfo"), {pdf}, &out, why))
        return false;
    const QRegularExpressionMatch rotation = QRegularExpression(QStringLiteral("^Page rot:\\s+(\\d+)"),
                                                                QRegularExpression::MultilineOption)
                                                 .match(QString::fromUtf8(out));
    *degrees = rotation.hasMatch() ? rotation.captured(1).toInt() : 0;
    return true;
}

// The text of one page (1-based), or of the whole document for page 0.
inline QString pdfText(const QString &pdf, int page, QString *why)
{
    // A page without text and a failed tool both give an empty string; why tells them apart.
    QStringList arguments;
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The dash sends the text to standard output; without it pdftotext would write a file next to
    // the PDF.
    arguments << pdf << QStringLiteral("-");
    QByteArray out;
    runTool(QStringLiteral("pdftotext"), arguments, &out, why);
    return QString::fromUtf8(out);
}

// The sizes pdfimages lists for the document's images.
inline bool pdfImageSizes(const QString &pdf, QList<QSize> *sizes, QString *why)
{
    // Sizes are appended to the list, which is not cleared first.
    QByteArray out;
    if (!runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &out, why))
        return false;
    // page num type width height color ...; two header lines first.
    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2)) {
        // Collapsing the padding makes the column numbers fixed: "1 0 image 1200 800 rgb" gives
        // 1200 by 800.
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        if (cells.size() < 5)
            continue;
        // Soft masks and stencils have their own type names, so an image with transparency is
        // counted once.
        if (cells.at(2) == QLatin1String("image"))
            sizes->append(QSize(cells.at(3).toInt(), cells.at(4).toInt()));
    }
    return true;
}

// The first page at the given resolution, without antialiasing.
inline QImage rasterisePdf(const QString &pdf, const QString &prefix, double dpi, QString *why)
{
    // With -singlefile the page lands in prefix.png without a page number. That file stays on disk
    // for the caller to remove.
    QByteArray ignored;
    if (!runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-aa"),
                                              QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                                              QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix},
                 &ignored, why))
        return QImage();
    // An unreadable file gives a null image; otherwise the fixed format lets tests compare pixels
    // whatever depth the PNG had.
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Lets text be compared regardless of the line breaks and gaps that pdftotext puts in.
inline QString withoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// A family with plain outlines where one is installed, else the first.
inline QString plainFontFamily()
{
    // The first wanted family that is installed wins. With no fonts at all the result is an empty
    // string.
    const QStringList families = QFontDatabase().families();
    for (const QString &wanted : {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")})
        if (families.contains(wanted))
            return wanted;
    return families.value(0);
}

#endif // PDFTOOLS_H

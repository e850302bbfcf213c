#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "i18n/languagefile.h"
#include "render/pixels.h"
#include "render/ribbonpainter.h"

#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace {

// Whole millimetres of paper for a ribbon side, truncated toward zero; a rate
// of 0 or a huge quotient saturates instead of overflowing.
int paperMillimetres(int pixels, double pixelsPerMm)
{
    return saturateToInt(double(pixels) / pixelsPerMm);
}

// Qt keeps page sizes in whole points and device pixels; a side beyond the
// canvas limit in either would overflow them, and no paper is that long.
bool paperSideFits(int millimetres, int resolution)
{
    const double perMm = std::max(72, resolution) / 25.4;
    return double(millimetres) * perMm <= double(MaxCanvasPixels);
}

} // namespace

void MainWindow::on_Imprimir_clicked()
{
    const QString code = languageCodeForIndex(ui->Languages->currentIndex());
    const auto warn = [this, &code](const QString &text) {
        QMessageBox::warning(this, interfaceMessage(code, QStringLiteral("Imprimir"), QStringLiteral("Imprimir")),
                             text);
    };

    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    QPrinter printer(info, QPrinter::ScreenResolution);

    renderRibbon(nullptr);

    // A ribbon that has no size, or is too large to compose, would become a
    // blank or absurd page; the operator hears about it instead.
    const int paperWidth = paperMillimetres(ribbonHeightPx, pixelRateH);
    const int paperHeight = paperMillimetres(ribbonWidthPx, pixelRate);
    if (ribbonWidthPx <= 0 || ribbonHeightPx <= 0 || paperWidth <= 0 || paperHeight <= 0) {
        warn(interfaceMessage(code, QStringLiteral("ErrorCintaVacia"),
                              QStringLiteral("La cinta no tiene medidas que se puedan imprimir.")));
        return;
    }
    if (!canvasFits(ribbonWidthPx, ribbonHeightPx) || !paperSideFits(paperWidth, printer.resolution())
        || !paperSideFits(paperHeight, printer.resolution())) {
        warn(interfaceMessage(code, QStringLiteral("ErrorCintaGrande"),
                              QStringLiteral("La cinta es demasiado grande para imprimirla.")));
        return;
    }

    // The Qt 5.12 calls; later versions keep them as wrappers of the page
    // layout ones.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    printer.setPaperSize(QSizeF(paperWidth, paperHeight), QPrinter::Millimeter);
    printer.setFullPage(true);
    printer.setPageMargins(5, 5, 5, 5, QPrinter::Millimeter);
    printer.setOrientation(QPrinter::Landscape);
    QT_WARNING_POP

    // With no printer installed at all Qt falls back to a PDF file it has no
    // name for, and the job never starts.
    QPainter painter;
    if (!painter.begin(&printer)) {
        warn(interfaceMessage(code, QStringLiteral("ErrorImprimir"),
                              QStringLiteral("No se ha podido imprimir en la impresora \u00ab%1\u00bb."))
                 .arg(printerName));
        return;
    }
    renderRibbon(&painter);
}

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/languagefile.h"
#include "core/pagesetup.h"

#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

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
    RibbonPage page;
    switch (ribbonPage(ribbonWidthPx, ribbonHeightPx, pixelRate, pixelRateH, printer.resolution(), &page)) {
    case RibbonPageCheck::Fits:
        break;
    case RibbonPageCheck::Empty:
        warn(interfaceMessage(code, QStringLiteral("ErrorCintaVacia"),
                              QStringLiteral("La cinta no tiene medidas que se puedan imprimir.")));
        return;
    case RibbonPageCheck::TooLarge:
        warn(interfaceMessage(code, QStringLiteral("ErrorCintaGrande"),
                              QStringLiteral("La cinta es demasiado grande para imprimirla.")));
        return;
    }
    setUpRibbonPage(printer, page);

    // With no printer installed at all Qt falls back to a PDF file it has no
    // name for, and the job never starts.
    QPainter painter;
    if (!painter.begin(&printer)) {
        warn(interfaceMessage(code, QStringLiteral("ErrorImprimir"),
                              QStringLiteral("No se ha podido imprimir en la impresora \u00ab%1\u00bb."))
                 .arg(printerName));
        return;
    }
    // The printer's pixels are the screen's, which the rates need not match.
    scaleToRibbonRates(painter, printer, pixelRate, pixelRateH);
    renderRibbon(&painter);
    keepPrintedDesign();
}

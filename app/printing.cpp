#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/languagefile.h"
#include "print/printjob.h"

#include <QMessageBox>
#include <QPainter>
#include <QStatusBar>

namespace {

// What the operator reads when the printing system did not take the page;
// the system's own words follow where it gave any.
QString outcomeMessage(const QString &code, const PrintOutcome &outcome)
{
    switch (outcome.status) {
    case PrintOutcome::Accepted:
        break;
    case PrintOutcome::NoService:
        return interfaceMessage(code, QStringLiteral("ErrorServicioImpresion"),
                                QStringLiteral("El servicio de impresión no está en marcha; no se ha impreso nada."));
    case PrintOutcome::NoSuchQueue:
        return interfaceMessage(code, QStringLiteral("ErrorImpresoraDesaparecida"),
                                QStringLiteral("La impresora %1 ya no está instalada; no se ha impreso nada."))
            .arg(outcome.queue);
    case PrintOutcome::NotAccepting:
    case PrintOutcome::Refused:
        return interfaceMessage(code, QStringLiteral("ErrorTrabajoRechazado"),
                                QStringLiteral("La impresora %1 ha rechazado el trabajo: %2"))
            .arg(outcome.queue, outcome.reason);
    case PrintOutcome::Lost:
        return interfaceMessage(code, QStringLiteral("ErrorTrabajoPerdido"),
                                QStringLiteral("El trabajo no ha llegado entero a la impresora %1: %2"))
            .arg(outcome.queue, outcome.reason);
    case PrintOutcome::NoDocument:
        return interfaceMessage(code, QStringLiteral("ErrorImprimir"),
                                QStringLiteral("No se ha podido iniciar la impresión en la impresora %1."))
            .arg(outcome.queue);
    }
    return QString();
}

} // namespace

QString printerChoiceMessage(const QString &code, const PrinterChoice &choice)
{
    switch (choice.status) {
    case PrinterChoice::Found:
        break;
    case PrinterChoice::NotInstalled:
        return interfaceMessage(code, QStringLiteral("ErrorImpresoraNoInstalada"),
                                QStringLiteral("La impresora configurada, %1, no está instalada; no se ha impreso "
                                               "nada. Impresoras instaladas: %2."))
            .arg(choice.asked, choice.installed.join(QStringLiteral(", ")));
    case PrinterChoice::NoneInstalled:
        return interfaceMessage(code, QStringLiteral("ErrorSinImpresoras"),
                                QStringLiteral("No hay ninguna impresora instalada; no se ha impreso nada."));
    case PrinterChoice::NoService:
        return interfaceMessage(code, QStringLiteral("ErrorServicioImpresion"),
                                QStringLiteral("El servicio de impresión no está en marcha; no se ha impreso nada."));
    }
    return QString();
}

void MainWindow::on_Imprimir_clicked()
{
    const QString code = languageCodeForIndex(ui->Languages->currentIndex());
    // Plain text: a queue's reason or a printer's name is never markup.
    const auto warn = [this, &code](const QString &text) {
        QMessageBox box(QMessageBox::Warning, interfaceMessage(code, QStringLiteral("Imprimir"), QStringLiteral("Imprimir")),
                        text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };

    // Only the configured printer, never another one in its place; no
    // name at all means the system's default.
    const PrinterChoice printer = choosePrinter(printerName);

    renderRibbon(nullptr);

    if (printer.status != PrinterChoice::Found) {
        warn(printerChoiceMessage(code, printer));
        return;
    }
    // Untitled, as Qt has always sent it.
    RibbonPrintJob job(printer.queue, QString());

    // A ribbon that has no size, or is too large to compose, would become a
    // blank or absurd page; the operator hears about it instead.
    RibbonPage page;
    switch (ribbonPage(ribbonWidthPx, ribbonHeightPx, pixelRate, pixelRateH, job.resolution(), &page)) {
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

    QPainter painter;
    if (job.begin(painter, page)) {
        // The printer's pixels are the screen's, which the rates need not match.
        scaleToRibbonRates(painter, *painter.device(), pixelRate, pixelRateH);
        renderRibbon(&painter);
    }
    const PrintOutcome outcome = job.submit();
    if (!outcome.accepted()) {
        warn(outcomeMessage(code, outcome));
        return;
    }
    // Over the check's problems, which the next render shows again.
    shownProblems.clear();
    statusBar()->showMessage(interfaceMessage(code, QStringLiteral("ImpresoEn"),
                                              QStringLiteral("Enviada a %1 (trabajo %2): cinta de %3 × %4 mm."))
                                 .arg(outcome.queue, QString::number(outcome.jobId),
                                      QString::number(page.heightMm), QString::number(page.widthMm)));
    keepPrintedDesign();
}

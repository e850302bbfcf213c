#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/spellingstatus.h"

#include "core/design.h"
#include "core/languagefile.h"
#include "core/picturecache.h"
#include "core/rendershortcuts.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"

#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QPixmap>

RibbonInput MainWindow::readRibbonInput() const
{
    RibbonInput in = ribbonInputFromDesign(formDesign(), pixelRate, pixelRateH);
    loadRibbonPictures(in);
    return in;
}

void MainWindow::renderRibbon(QPainter *painter)
{
    const RenderKind kind = painter ? RenderKind::Printer : RenderKind::Preview;

    const RibbonInput input = readRibbonInput();
    const RibbonGeometry g = layoutRibbon(input);
    ribbonHeightPx = g.height;
    ribbonWidthPx = g.width;
    // A changed value runs CTotal's own reaction, a nested render that ends
    // before this one draws.
    if (g.automaticLength)
        ui->CTotal->setValue(g.totalCm);

    PreviewDecoration decoration;
    if (!painter) {
        checkRibbonProblems(g);
        decoration = previewDecoration(QDir::currentPath(), input.borderCm, maxDriver, pixelRate);
        // Inputs equal to the last preview's (the nested render through
        // CTotal has just composed it) give the same canvas.
        if (lastComposition.matches(input, decoration) && ribbonImage) {
            if (ui->ShowRender->size() != shownBox)
                showPreviewCanvas();
            emit ribbonRendered();
            return;
        }
    }

    // The old canvas goes first, so two never live at once; with the
    // shortcuts on, one of the same size becomes the new one.
    QImage old = renderShortcuts() && ribbonImage ? std::move(*ribbonImage) : QImage();
    if (!painter)
        previewCanvas = QImage();
    ribbonImage.reset();

    if (painter) {
        // The printer's render leaves the canvas of its size undrawn.
        ribbonImage = std::make_unique<QImage>(makeRibbonCanvas(ribbonWidthPx, ribbonHeightPx, kind, std::move(old)));
        lastComposition.forget();
        if (painter->isActive()) {
            drawRibbon(*painter, g, kind, PreviewDecoration());
            painter->end();
        }
        emit ribbonRendered();
        return;
    }

    ribbonImage = std::make_unique<QImage>(composePreviewCanvas(g, decoration, std::move(old)));
    lastComposition.remember(input, decoration);

    previewCanvas = *ribbonImage;
    showPreviewCanvas();
    emit ribbonRendered();
}

void MainWindow::checkRibbonProblems(const RibbonGeometry &g)
{
    layoutProblems = checkRibbon(g, RibbonCheckLimits{pixelRate, pixelRateH, maxDriver});
    refreshRibbonProblems();
}

void MainWindow::refreshRibbonProblems()
{
    ribbonProblems = layoutProblems + spelling->problemsFor({ui->Texto1->text(), ui->Texto2->text()});
    if (ribbonProblems != shownProblems || problemsLanguage != shownLanguage)
        showRibbonProblems(ribbonProblems.isEmpty() ? QJsonObject() : readLanguageFile(problemsLanguage));
}

void MainWindow::showRibbonProblems(const QJsonObject &language)
{
    shownProblems = ribbonProblems;
    shownLanguage = problemsLanguage;
    if (ribbonProblems.isEmpty())
        ui->statusbar->clearMessage();
    else
        ui->statusbar->showMessage(problemsMessage(ribbonProblems, language, problemsLanguage));
}

void MainWindow::showPreviewCanvas()
{
    // Scaling the one-bit canvas before it becomes a pixmap keeps a long
    // ribbon from being expanded to 32 bits per pixel in full.
    QPixmap shown;
    const QSize box = ui->ShowRender->size();
    shownBox = box;
    if (!previewCanvas.isNull() && !box.isEmpty())
        shown = QPixmap::fromImage(previewCanvas.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation));
    ui->ShowRender->setPixmap(shown);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The first preview is composed before the window takes its maximised
    // size; whenever the label's size changes the last canvas is fitted to
    // it again, without composing anything.
    if (watched == ui->ShowRender && event->type() == QEvent::Resize && ribbonImage)
        showPreviewCanvas();
    return QMainWindow::eventFilter(watched, event);
}

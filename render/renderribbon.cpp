/*
 * Turns the window's controls into a drawn ribbon, either in the preview label or on a painter
 * handed in by the caller. readRibbonInput() takes a snapshot of the form, layoutRibbon() works
 * out the geometry from it, and drawRibbon() draws that geometry for the chosen kind. The pixel
 * size and the canvas stay in members; printing first renders without a painter to learn that size
 * before it sets the paper.
 */
#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "render/pictureloading.h"
#include "render/ribbonlayout.h"
#include "render/ribbonpainter.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>

namespace {

// A partially checked box counts as on, the same rule loading a project applies to the stored
// number.
bool isOn(const QCheckBox *box)
{
    return box->checkState() != Qt::Unchecked;
}

} // namespace

// CTotal is not read here, so the total written back by renderRibbon() does not feed into the next
// layout. A picture that is switched off keeps its path but has a null image.
RibbonInput MainWindow::readRibbonInput() const
{
    RibbonInput in;
    in.heightCm = ui->CAlto->value();
    in.borderCm = ui->CCenefa->value();
    in.lengthCm = ui->CLargo->value();
    in.orientation = ui->Orientacion->currentIndex();

    in.line1.text = ui->Texto1->text();
    in.line1.family = ui->Fuente1->currentText();
    in.line1.letterHeightCm = ui->LAltura1->value();
    in.line1.adjustMm = ui->LAjuste1->value();
    in.line1.bold = isOn(ui->Bold1);
    in.line1.italic = isOn(ui->Italic1);
    in.line1.upperCase = isOn(ui->Mayus1);
    in.line1.position = ui->Posicion1->currentIndex();

    in.line2.text = ui->Texto2->text();
    in.line2.family = ui->Fuente2->currentText();
    in.line2.letterHeightCm = ui->LAltura2->value();
    in.line2.adjustMm = ui->LAjuste2->value();
    in.line2.bold = isOn(ui->Bold2);
    in.line2.italic = isOn(ui->Italic2);
    in.line2.upperCase = isOn(ui->Mayus2);
    in.line2.position = ui->Posicion2->currentIndex();

    in.picture1.enabled = isOn(ui->IMGD);
    in.picture1.path = image1Path;
    in.picture1.heightCm = ui->IAltura1->value();
    in.picture1.spaceCm = ui->IEspacio1->value();
    in.picture1.adjustMm = ui->IAjuste1->value();
    in.picture1.situation = ui->ISituacion1->currentIndex();
    in.picture1.orientation = ui->IOrientacion1->currentIndex();

    in.picture2.enabled = isOn(ui->IMGT);
    in.picture2.path = image2Path;
    in.picture2.heightCm = ui->IAltura2->value();
    in.picture2.spaceCm = ui->IEspacio2->value();
    in.picture2.adjustMm = ui->IAjuste2->value();
    in.picture2.situation = ui->ISituacion2->currentIndex();
    in.picture2.orientation = ui->IOrientacion2->currentIndex();

    // Only pictures that take part are read.
    if (in.picture1.enabled)
        in.picture1.image = loadPicture(in.picture1.path);
    if (in.picture2.enabled)
        in.picture2.image = loadPicture(in.picture2.path);

    in.pixelRate = pixelRate;
    in.pixelRateH = pixelRateH;
    in.baseFont = QFont();
    return in;
}

// A null painter means the preview. A painter passed in is ended here, so the caller must begin it
// first and not draw with it afterwards. ribbonRendered() is emitted on both paths.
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

    // The old canvas goes first, so two never live at once.
    ribbonImage.reset();
    ribbonImage = std::make_unique<QImage>(makeRibbonCanvas(ribbonWidthPx, ribbonHeightPx, kind));

    if (painter) {
        if (painter->isActive()) {
            drawRibbon(*painter, g, kind, PreviewDecoration());
            // Ending the painter is what closes the page and lets the print job go.
            painter->end();
        }
        emit ribbonRendered();
        return;
    }

    if (!ribbonImage->isNull()) {
        PreviewDecoration decoration;
        if (input.borderCm > 0)
            decoration.border = loadPicture(QDir::currentPath() + QStringLiteral("/cenefa.png"));
        decoration.maxDriver = maxDriver;
        decoration.pixelRate = pixelRate;
        // Painting needs a real image, hence the null test above; the painter is ended before the
        // canvas is read for scaling.
        QPainter canvasPainter(ribbonImage.get());
        drawRibbon(canvasPainter, g, kind, decoration);
        canvasPainter.end();
    }

    // Scaling the one-bit canvas before it becomes a pixmap keeps a long
    // ribbon from being expanded to 32 bits per pixel in full.
    QPixmap shown;
    // The aspect ratio is kept: a 4000 x 400 canvas in an 800 x 200 box is shown at 800 x 80.
    // Without a canvas or a box the pixmap stays null and the label is cleared.
    const QSize box = ui->ShowRender->size();
    if (!ribbonImage->isNull() && !box.isEmpty())
        shown = QPixmap::fromImage(ribbonImage->scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation));
    ui->ShowRender->setPixmap(shown);
    emit ribbonRendered();
}

#include "app/mainwindow.h"

#include <QFileDialog>

namespace {

// The chosen name, or an empty one when the operator cancelled.
QString choosePicture(MainWindow *window, const QString &folder)
{
    return QFileDialog::getOpenFileName(window, QStringLiteral("Seleccionar imagen"), folder,
                                        MainWindow::tr("Ficheros de imagenes (*.png *.jpg *.gif *.bmp)"));
}

} // namespace

void MainWindow::on_IImagen1_clicked()
{
    const QString name = choosePicture(this, imgPath);
    if (name.isEmpty())
        return;
    image1Path = name;
    renderRibbon(nullptr);
}

void MainWindow::on_IImagen2_clicked()
{
    const QString name = choosePicture(this, imgPath);
    if (name.isEmpty())
        return;
    image2Path = name;
    renderRibbon(nullptr);
}

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/languagefile.h"

#include <QFileDialog>

namespace {

// The chosen name, or an empty one when the operator cancelled. A language
// file without the dialog's keys keeps the texts it always had.
QString choosePicture(MainWindow *window, const QString &folder)
{
    const QJsonObject language = readLanguageFile(languageCodeForIndex(window->ui->Languages->currentIndex()));
    const QString caption =
        interfaceMessage(language, QStringLiteral("SeleccionarImagen"), QStringLiteral("Seleccionar imagen"));
    const QString kind = interfaceMessage(language, QStringLiteral("FiltroImagenes"),
                                          MainWindow::tr("Ficheros de imagenes"));
    return QFileDialog::getOpenFileName(window, caption, folder,
                                        kind + QStringLiteral(" (*.png *.jpg *.gif *.bmp)"));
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

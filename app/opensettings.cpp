/*
 * Hands the window's current settings, the interface language and the window itself to a modal
 * settings dialog.
 */
#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/languagefile.h"
#include "app/settings.h"

void MainWindow::on_Configuracin_clicked()
{
    Settings settings;
    settings.setModal(true);
    settings.imgPath = imgPath;
    settings.prjPath = prjPath;
    settings.maxDriver = maxDriver;
    settings.printerName = printerName;
    settings.mainWindow = this;
    settings.languageCode = languageCodeForIndex(ui->Languages->currentIndex());
    // Must follow the assignments, so the form is filled from them; exec then blocks until the
    // dialog closes.
    settings.fillForm();
    settings.exec();
}

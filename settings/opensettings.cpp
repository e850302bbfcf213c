/*
 * Hands the window's folders, driver limit, printer and language to a modal settings dialog before
 * its form is filled, then blocks until it closes.
 */
#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "i18n/languagefile.h"
#include "settings/settings.h"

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
    settings.fillForm();
    settings.exec();
}

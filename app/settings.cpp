#include "app/settings.h"
#include "ui_settings.h"

#include "app/mainwindow.h"
#include "core/languagefile.h"
#include "core/pixels.h"

#include <QDir>
#include <QJsonObject>
#include <QMessageBox>
#include <QPrinterInfo>

Settings::Settings(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Settings>())
{
    ui->setupUi(this);
    // Read on every opening, so a printer installed meanwhile shows up.
    ui->Impresora->addItems(QPrinterInfo::availablePrinterNames());
}

Settings::~Settings() = default;

void Settings::fillForm()
{
    const int printer = ui->Impresora->findText(printerName);
    if (printer >= 0) {
        ui->Impresora->setCurrentIndex(printer);
    } else if (!printerName.isEmpty() && ui->Impresora->findData(printerName) < 0) {
        // A configured printer that is not installed (yet, or any more) is
        // listed, marked and chosen, so that OK never puts another in its
        // place behind the operator's back. The item's data is its name.
        const QString marked = interfaceMessage(readLanguageFile(languageCode),
                                                QStringLiteral("ImpresoraNoInstalada"),
                                                QStringLiteral("%1 (no instalada)"));
        ui->Impresora->insertItem(0, marked.arg(printerName), printerName);
        ui->Impresora->setCurrentIndex(0);
    }
    ui->MaxDriver->setValue(maxDriver);
    ui->Imagenes->setText(imgPath);
    ui->Desinys->setText(prjPath);
    applyLanguage();
}

void Settings::applyLanguage()
{
    const QJsonObject language = readLanguageFile(languageCode);
    ui->LPrinter->setText(languageText(language, QStringLiteral("LPrinter")));
    ui->LMaxLong->setText(languageText(language, QStringLiteral("LMaxLong")));
    ui->LImagefolder->setText(languageText(language, QStringLiteral("LImagefolder")));
    ui->LProjectsFolder->setText(languageText(language, QStringLiteral("LProjectsFolder")));
    setWindowTitle(languageText(language, QStringLiteral("Configuracin")));
}

void Settings::on_buttonBox_accepted()
{
    if (!mainWindow)
        return;
    mainWindow->imgPath = ui->Imagenes->text();
    mainWindow->prjPath = ui->Desinys->text();
    // The box goes up to twelve nines, the member is an int: truncated toward
    // zero and held at INT_MAX, so the saved value reads back as stored.
    mainWindow->maxDriver = saturateToInt(ui->MaxDriver->value());
    const QVariant uninstalled = ui->Impresora->currentData();
    mainWindow->printerName = uninstalled.isValid() ? uninstalled.toString() : ui->Impresora->currentText();
    QString why;
    if (!mainWindow->saveAppConfiguration(&why)) {
        // Said, or the change would be lost at the next start unnoticed.
        const QJsonObject language = readLanguageFile(languageCode);
        QMessageBox box(QMessageBox::Warning, interfaceMessage(language, QStringLiteral("Configuracin"),
                                                               QStringLiteral("Configuración")),
                        interfaceMessage(language, QStringLiteral("ErrorGuardarConfiguracion"),
                                         QStringLiteral("No se ha podido guardar la configuración en %1.\n%2\n"
                                                        "Los valores nuevos se usan hasta que se cierre el programa."))
                            .arg(QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/app.cnf")), why),
                        QMessageBox::Ok, mainWindow);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

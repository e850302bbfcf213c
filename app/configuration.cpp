#include "app/mainwindow.h"

#include "core/configuration.h"
#include "core/jsonfile.h"

#include <QDir>

namespace {

Configuration windowConfiguration(const MainWindow &w)
{
    Configuration c;
    c.pixelRate = w.pixelRate;
    c.pixelRateH = w.pixelRateH;
    c.maxDriver = w.maxDriver;
    c.printerName = w.printerName;
    c.imgPath = w.imgPath;
    c.prjPath = w.prjPath;
    c.languageIndex = w.languageIndex;
    return c;
}

} // namespace

void MainWindow::loadConfiguration()
{
    Configuration c = windowConfiguration(*this);
    readConfigurationFiles(QDir::currentPath(), c);
    pixelRate = c.pixelRate;
    pixelRateH = c.pixelRateH;
    maxDriver = c.maxDriver;
    printerName = c.printerName;
    imgPath = c.imgPath;
    prjPath = c.prjPath;
    languageIndex = c.languageIndex;
}

bool MainWindow::saveAppConfiguration(QString *error)
{
    // The settings stay in force for this run even when the file cannot be
    // written; the old file is then left as it was.
    return writeJsonFile(QDir::currentPath() + QStringLiteral("/app.cnf"),
                         appConfigurationObject(windowConfiguration(*this)), error);
}

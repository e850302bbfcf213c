#include "app/mainwindow.h"

#include "storage/jsonfile.h"

#include <QDir>

namespace {

QString configurationPath(const char *fileName)
{
    return QDir::currentPath() + QLatin1Char('/') + QLatin1String(fileName);
}

// An empty folder, or one that is not a string, would leave the dialogs
// nowhere to open, so the start-up folder stays.
void takeFolder(const QJsonValue &value, QString &folder)
{
    const QString text = value.toString();
    if (!text.isEmpty())
        folder = text;
}

// Zero would make every measure zero pixels wide; negative rates are taken.
void takeRate(const QJsonValue &value, double &rate)
{
    const double number = value.toDouble(0);
    if (number != 0)
        rate = number;
}

} // namespace

void MainWindow::loadConfiguration()
{
    const QJsonObject app = readJsonObjectFile(configurationPath("app.cnf"));
    if (app.contains(QLatin1String("MaxDriver")))
        maxDriver = jsonIntOrZero(app.value(QLatin1String("MaxDriver")));
    printerName = app.value(QLatin1String("Printer")).toString();
    takeFolder(app.value(QLatin1String("ImgPath")), imgPath);
    takeFolder(app.value(QLatin1String("PrjPath")), prjPath);

    const QJsonObject so = readJsonObjectFile(configurationPath("so.cnf"));
    takeRate(so.value(QLatin1String("PixelRate")), pixelRate);
    takeRate(so.value(QLatin1String("PixelRateH")), pixelRateH);

    const QJsonObject lng = readJsonObjectFile(configurationPath("lng.cnf"));
    const int language = jsonIntOrZero(lng.value(QLatin1String("Idioma")));
    if (language > 0)
        languageIndex = language;
}

void MainWindow::saveAppConfiguration()
{
    QJsonObject app;
    app.insert(QLatin1String("Printer"), printerName);
    app.insert(QLatin1String("MaxDriver"), maxDriver);
    app.insert(QLatin1String("ImgPath"), imgPath);
    app.insert(QLatin1String("PrjPath"), prjPath);
    // The settings stay in force for this run even when the file cannot be
    // written; the old file is then left as it was.
    writeJsonFile(configurationPath("app.cnf"), app);
}

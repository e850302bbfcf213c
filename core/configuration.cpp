/*
 * Fills a Configuration from the JSON settings files of a working folder and builds the object
 * that app.cnf is saved from. The defaults of startConfiguration come first, since the readers
 * write over the struct they are given and leave alone what a file does not usefully supply. The
 * takeFolder and takeRate helpers hold that rule for folders and pixel rates.
 */
#include "core/configuration.h"

#include "core/jsonfile.h"

namespace {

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
    // A missing rate, or one stored as text such as "3.7", reads as 0 here and so leaves the rate
    // as it was.
    const double number = value.toDouble(0);
    if (number != 0)
        rate = number;
}

} // namespace

Configuration startConfiguration(const QString &folder)
{
    Configuration c;
    c.imgPath = folder + QStringLiteral("/imagenes");
    c.prjPath = folder + QStringLiteral("/proyectos");
    return c;
}

void readAppConfiguration(const QJsonObject &app, Configuration &c)
{
    // Without this test an app.cnf lacking the key would lose the default of 1000.
    if (app.contains(QLatin1String("MaxDriver")))
        c.maxDriver = jsonIntOrZero(app.value(QLatin1String("MaxDriver")));
    c.printerName = app.value(QLatin1String("Printer")).toString();
    takeFolder(app.value(QLatin1String("ImgPath")), c.imgPath);
    takeFolder(app.value(QLatin1String("PrjPath")), c.prjPath);
}

void readRateConfiguration(const QJsonObject &so, Configuration &c)
{
    takeRate(so.value(QLatin1String("PixelRate")), c.pixelRate);
    takeRate(so.value(QLatin1String("PixelRateH")), c.pixelRateH);
}

void readLanguageConfiguration(const QJsonObject &lng, Configuration &c)
{
    const int language = jsonIntOrZero(lng.value(QLatin1String("Idioma")));
    // Zero and negative numbers are passed over, so a file cannot bring a higher index back to 0.
    if (language > 0)
        c.languageIndex = language;
}

void readConfigurationFiles(const QString &folder, Configuration &c)
{
    readAppConfiguration(readJsonObjectFile(folder + QStringLiteral("/app.cnf")), c);
    readRateConfiguration(readJsonObjectFile(folder + QStringLiteral("/so.cnf")), c);
    readLanguageConfiguration(readJsonObjectFile(folder + QStringLiteral("/lng.cnf")), c);
}

QJsonObject appConfigurationObject(const Configuration &c)
{
    QJsonObject app;
    app.insert(QLatin1String("Printer"), c.printerName);
    app.insert(QLatin1String("MaxDriver"), c.maxDriver);
    app.insert(QLatin1String("ImgPath"), c.imgPath);
    app.insert(QLatin1String("PrjPath"), c.prjPath);
    return app;
}

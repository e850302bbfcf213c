#ifndef CONFIGURATION_H
#define CONFIGURATION_H

#include <QJsonObject>
#include <QString>

// The installation's settings, from app.cnf, so.cnf and lng.cnf.
struct Configuration
{
    double pixelRate = 3.7;
    double pixelRateH = 3.7;
    int maxDriver = 1000;
    QString printerName;
    QString imgPath;
    QString prjPath;
    int languageIndex = 0;
};

// The settings a program starts with in a working folder: its imagenes and
// proyectos folders, every other value at its default.
Configuration startConfiguration(const QString &folder);

// Each reader takes what its file holds over the settings given; a setting
// the file lacks, or holds in an unusable form, keeps its value.
void readAppConfiguration(const QJsonObject &app, Configuration &configuration);
void readRateConfiguration(const QJsonObject &so, Configuration &configuration);
void readLanguageConfiguration(const QJsonObject &lng, Configuration &configuration);

// The three files of a working folder over the given settings; a missing or
// unreadable file changes nothing.
void readConfigurationFiles(const QString &folder, Configuration &configuration);

// app.cnf's object for the settings.
QJsonObject appConfigurationObject(const Configuration &configuration);

#endif // CONFIGURATION_H

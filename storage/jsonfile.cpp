/*
 * Reads and writes JSON files, giving an empty object for any failed read and replacing a file
 * only once its new text is complete.
 */
#include "storage/jsonfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

QJsonObject parseJsonObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

QJsonObject readJsonObjectFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QJsonObject();
    if (file.size() > MaxJsonFileBytes)
        return QJsonObject();
    // The read is bounded too, in case the file grows after its size was checked.
    return parseJsonObject(file.read(MaxJsonFileBytes + 1));
}

bool writeJsonFile(const QString &path, const QJsonObject &object, QString *errorString)
{
    QSaveFile file(path);
    // The chain stops at the first failure, and without commit() the old file stays.
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text)
            && file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0
            && file.commit();
    if (!ok && errorString)
        *errorString = file.errorString();
    return ok;
}

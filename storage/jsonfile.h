#ifndef JSONFILE_H
#define JSONFILE_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The program's JSON files are small; anything past this is not one of them
// and reads as an empty object rather than being loaded into memory.
const qint64 MaxJsonFileBytes = 16 * 1024 * 1024;

// The top-level object of a JSON text; empty when the text is not JSON or its
// top level is not an object.
QJsonObject parseJsonObject(const QByteArray &bytes);

// The top-level object of a file opened read-only in text mode; empty when the
// file is missing, unreadable, enormous, not JSON or not an object.
QJsonObject readJsonObjectFile(const QString &path);

// Writes the object as indented JSON in text mode, all or nothing: the old
// file stays as it was unless the whole new text reached the disk.
bool writeJsonFile(const QString &path, const QJsonObject &object, QString *errorString = nullptr);

#endif // JSONFILE_H

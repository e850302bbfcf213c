#ifndef JSONFILE_H
#define JSONFILE_H

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The program's JSON files are small; anything past this is not one of them
// and reads as an empty object rather than being loaded into memory.
const qint64 MaxJsonFileBytes = 16 * 1024 * 1024;

// The top-level object of a JSON text; empty when the text is not JSON or its
// top level is not an object.
QJsonObject parseJsonObject(const QByteArray &bytes);

// The top-level object of a file's bytes as a text-mode read gives them:
// every carriage return dropped, then parsed as parseJsonObject does.
QJsonObject parseJsonFileBytes(QByteArray bytes);

// The top-level object of a file as a text-mode read gives it (carriage
// returns dropped); empty when the file is missing, unreadable, not a regular
// file (a folder, FIFO, socket or device), enormous, not JSON or not an
// object. Never blocks on what the path names.
QJsonObject readJsonObjectFile(const QString &path);

// Writes the object as indented JSON in text mode, all or nothing: the old
// file stays as it was unless the whole new text reached the disk. A target
// that exists and is not a regular file is refused and left as it is.
bool writeJsonFile(const QString &path, const QJsonObject &object, QString *errorString = nullptr);

// A number with no fractional part that an int holds; anything else (other
// types, fractions, numbers past the int range) gives 0. This is how
// QJsonValue::toInt(0) reads numbers in Qt 5.15, made explicit because older
// Qt 5 releases convert out-of-range doubles with undefined behaviour.
int jsonIntOrZero(const QJsonValue &value);

// A number with no fractional part, brought into the int range (so 1e10 reads
// as the largest int, still "not 0" and still past the end of any list);
// other types and fractions give 0.
int jsonWholeNumberClamped(const QJsonValue &value);

#endif // JSONFILE_H

#include "core/jsonfile.h"

#include "core/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cerrno>
#include <cmath>
#include <limits>

QJsonObject parseJsonObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

QJsonObject parseJsonFileBytes(QByteArray bytes)
{
    // A text-mode read drops every carriage return, not only those before a
    // line feed; the files have always been read that way.
    bytes.replace('\r', QByteArray());
    return parseJsonObject(bytes);
}

QJsonObject readJsonObjectFile(const QString &path)
{
    // Only a regular file is read, and never in a way that could wait on a
    // FIFO or a device: anything else reads like a file that is not there.
    QByteArray bytes;
    if (readRegularFile(path, MaxJsonFileBytes, &bytes) != FileReadStatus::Ok)
        return QJsonObject();
    return parseJsonFileBytes(bytes);
}

namespace {

// Partial writes and failed flushes leave QFileDevice without an error of its
// own; the system's reason is the one worth showing.
QString writeFailure(const QSaveFile &file, int systemError)
{
    if (systemError != 0)
        return qt_error_string(systemError);
    return file.errorString();
}

} // namespace

bool writeJsonFile(const QString &path, const QJsonObject &object, QString *errorString)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // QSaveFile writes a temporary file and renames it over the target, which
    // would silently replace a FIFO, a socket or even a device node with a
    // regular file (and, run as root, could create its temporary file in
    // /dev). Such a target is refused before anything is created.
    if (namesNonRegularFile(path)) {
        if (errorString)
            *errorString = QFileInfo(path).isDir() ? qt_error_string(EISDIR)
                                                   : QStringLiteral("Not a regular file");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    // QSaveFile::commit() in Qt 5 does not notice when its buffer fails to
    // reach the disk (a full disk, a size limit) and would still replace the
    // old file with a truncated one, so the write and the flush are checked
    // here, and a failure leaves the temporary file to be discarded.
    errno = 0;
    if (file.write(text) != text.size() || !file.flush()) {
        const int systemError = errno;
        if (errorString)
            *errorString = writeFailure(file, systemError);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (errorString)
            *errorString = file.errorString();
        return false;
    }
    return true;
}

int jsonIntOrZero(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!(number >= double(std::numeric_limits<int>::min()) && number <= double(std::numeric_limits<int>::max())))
        return 0;
    if (std::trunc(number) != number)
        return 0;
    return int(number);
}

int jsonWholeNumberClamped(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return 0;
    if (number >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(number);
}

#ifndef SAFEFILE_H
#define SAFEFILE_H

#include <QByteArray>
#include <QString>

enum class FileReadStatus {
    Ok,
    Missing,    // cannot be opened (absent, no permission)
    NotRegular, // a folder, FIFO, socket or device: never read
    TooLarge,   // past the caller's bound
    Failed,     // a read error
};

// The whole content of a regular file (links followed), read without ever
// blocking on what the path names: it is opened non-blocking and the opened
// descriptor is checked, so a file swapped for a FIFO between a look and the
// open still cannot stall the caller.
FileReadStatus readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes);

// Whether the path names something other than a regular file (links
// followed): a folder, FIFO, socket or device. A missing path, or a link to
// nothing, names no such thing. Writers check this before they replace the
// target, since renaming a new file over a FIFO or a device would destroy it.
bool namesNonRegularFile(const QString &path);

// Why a read did not give the content, for messages to the operator.
QString fileReadProblem(FileReadStatus status);

#endif // SAFEFILE_H

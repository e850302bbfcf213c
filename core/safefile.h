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

// Why a read did not give the content, for messages to the operator.
QString fileReadProblem(FileReadStatus status);

#endif // SAFEFILE_H

/*
 * Builds the folder's path from the two values alone, without creating it or checking that it
 * exists.
 */
#include "core/userfolder.h"

#include <QDir>

QString userWorkingFolder(const QString &xdgDataHome, const QString &home)
{
    if (QDir::isAbsolutePath(xdgDataHome))
        return QDir(xdgDataHome).filePath(QStringLiteral("tesvalun"));
    if (home.isEmpty())
        return QString();
    return QDir(home).filePath(QStringLiteral(".local/share/tesvalun"));
}

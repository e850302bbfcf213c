#ifndef USERFOLDER_H
#define USERFOLDER_H

#include <QString>

// The user's working folder, as the launcher tesvalun-start prepares it:
// $XDG_DATA_HOME/tesvalun, or $HOME/.local/share/tesvalun when XDG_DATA_HOME
// is unset or relative (which XDG says to ignore); empty without a home.
QString userWorkingFolder(const QString &xdgDataHome, const QString &home);

#endif // USERFOLDER_H

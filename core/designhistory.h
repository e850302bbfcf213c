#ifndef DESIGNHISTORY_H
#define DESIGNHISTORY_H

#include <QDateTime>
#include <QString>

struct Design;

// Shops replace one-off designs all day, so the window asks nothing before
// Nuevo, Abrir or closing replaces a design; instead it keeps what it
// replaced, and what it printed, as project files in the projects folder's
// "historial", where Abrir reaches them like any other project.

// How many entries the history keeps; the oldest go first.
constexpr int DesignHistoryLength = 200;

// The history folder of a projects folder (the working folder's when none
// is configured).
QString designHistoryFolder(const QString &projectsFolder, const QString &workingFolder);

// "2026-12-18_23-41-05-123_Descansa-en-paz-mamá.prj": the time, so names sort
// oldest first, then the first words of the text; the time alone for a
// design without text.
QString designHistoryFileName(const Design &design, const QDateTime &when);

// Writes the design as the newest entry of the folder, made if missing, and
// removes the oldest entries past keep; files that are not entries are left
// alone. The path written, or an empty one with the reason.
QString addToDesignHistory(const QString &folder, const Design &design, const QDateTime &when,
                           int keep = DesignHistoryLength, QString *error = nullptr);

#endif // DESIGNHISTORY_H

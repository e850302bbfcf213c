#ifndef BATCHPLAN_H
#define BATCHPLAN_H

#include "batch/csvreader.h"
#include "batch/rowcells.h"
#include "core/configuration.h"
#include "core/design.h"
#include "core/pagesetup.h"
#include "core/ribboncheck.h"
#include "core/ribbonlayout.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

// A message for the operator: "FILE:LINE: KEY: why", the parts that are
// known.
struct BatchProblem
{
    QString file;
    int line = 0;
    QString key;
    QString why;

    QString text() const;
};

// The working folder's settings as the window starts with them: app.cnf,
// so.cnf and lng.cnf, the installed families and the default design that
// a project is loaded over.
struct WorkingFolder
{
    QString path;
    Configuration configuration;
    QStringList families;
    Design startDesign;
    QString languageCode;  // lng.cnf's language, "es" or "en"
    QJsonObject language;  // its language file
};
WorkingFolder readWorkingFolder(const QString &path, const QStringList &families);

// Where a picture of a ribbon comes from, for messages: the path as written
// and the file and line that give it.
struct PictureSource
{
    QString given;
    QString file;
    int line = 0;
    bool fromCsv = false; // a row's cell, not the project
};

// Where pictures may come from. A CSV comes from anywhere, so its pictures
// must lie in one of the folders (after .. and links are resolved) unless
// anywhere is set; a project's stored paths are the project format and
// are read wherever they lie. Of a picture outside the folders a message
// never tells whether the path exists.
struct PictureRules
{
    QStringList folders; // canonical paths
    QStringList knownFolders; // besides them, for a project's pictures: the working folder
    bool anywhere = false;
};
// The rules for a run: the CSV's folder (when there is one), the working
// folder's pictures folder and the configured one.
PictureRules pictureRules(const WorkingFolder &folder, const QString &csvPath, bool anywhere);
// Whether the path, resolved, lies inside one of the canonical folders.
bool pictureInside(const QString &path, const QStringList &folders);

// One ribbon to make: the design as read (the project with a row's cells
// applied, picture paths resolved), and where it comes from.
struct RibbonSource
{
    QString file;
    int line = 0; // 0: the project alone
    Design design;
    PictureSource pictures[2];
    QStringList fontKeysFromRow; // font members the row sets, to check the families exist
};

// The project as a design, its relative picture paths resolved against the
// working folder. The file must be a regular file within the JSON files'
// bound holding a JSON object.
bool readProject(const QString &path, const QString &folder, RibbonSource *source, BatchProblem *problem);

// Rows a CSV file takes the batch command by default, and at most what
// --max-rows may set: each costs memory while the run is checked.
const qint64 DefaultMaxRows = 100000;

// An upper bound on the data rows of a CSV text, without reading it: the
// lines under the first one, empty lines at the end left out (a quoted
// line break counts as a line). Cheap enough to refuse a file before its
// rows take memory.
qint64 csvRowBound(const QByteArray &bytes);

// How a CSV is read: its encoding (empty: found from the bytes) and the
// columns left out.
struct CsvReadChoice
{
    QString encoding;
    ColumnChoice columns;
};

// What reading a CSV found besides its rows.
struct CsvReadNotes
{
    QString encoding;
    bool encodingGuessed = false;
    QVector<int> blankLines;
};

// The rows of a CSV over a project: one ribbon per row, or the problems of
// the file (structure, header, cells).
bool ribbonsFromCsv(const QString &csvPath, const QByteArray &bytes, const RibbonSource &project,
                    std::vector<RibbonSource> *ribbons, std::vector<BatchProblem> *problems,
                    const CsvReadChoice &choice = {}, CsvReadNotes *notes = nullptr);

// A ribbon checked and ready: the design the window would hold, its size
// and its paper.
struct PlannedRibbon
{
    QString file;
    int line = 0;
    Design design;
    int widthPx = 0;
    int heightPx = 0;
    RibbonPage page;
    QVector<RibbonProblem> checked; // what the check found on its layout
    QStringList picturesElsewhere;  // "IImagen1: /path" read outside the rules' folders
    // The pictures as checked, what every page draws: held while the run's
    // distinct pictures fit a budget; past it, the file as checked (device,
    // inode, size, change time), so a changed one is refused, never drawn.
    QImage pictures[2];
    QByteArray pictureStamps[2];
};

// What identifies a file's content as checked; empty when it cannot be seen.
QByteArray fileStamp(const QString &path);

// The ribbon laid out with its checked pictures; false with the reason when
// a picture that was not held has changed or gone since the check.
bool layOutPlanned(const PlannedRibbon &ribbon, const Configuration &configuration, RibbonGeometry *geometry,
                   QString *error);

// Which of the check's problems stop a run. By default a cut text, an empty
// ribbon and, when printing, one beyond the printer; --force lets them
// through as warnings, --strict stops on warnings too.
enum class CheckStrictness { Normal, Force, Strict };
bool stopsTheRun(const RibbonProblem &problem, bool printing, CheckStrictness strictness);

// A problem of the check as a message naming the ribbon's file, line and
// the key of the line or picture, worded in the folder's language.
BatchProblem checkProblem(const PlannedRibbon &ribbon, const RibbonProblem &problem, const WorkingFolder &folder);

// The geometry of a design at the folder's pixel rates, its pictures loaded.
RibbonGeometry geometryOfDesign(const Design &design, const Configuration &configuration);

// Checks every ribbon before anything is made: each picture that takes part
// must load, each ribbon must have a size and fit the canvas and the paper
// at the given printer resolution, and none may be larger than maxPixels
// or longer or higher than maxSidePx (0: no bound beyond the canvas), the
// output format's limits; a CSV's pictures must keep the rules. Problems
// for a project's picture are given once. Warnings name fonts a row asks
// for that are not installed.
bool planRibbons(const std::vector<RibbonSource> &sources, const WorkingFolder &folder, int resolution,
                 qint64 maxPixels, int maxSidePx, const PictureRules &rules, std::vector<PlannedRibbon> *planned,
                 std::vector<BatchProblem> *problems, std::vector<BatchProblem> *warnings);

// "3  pedidos.csv:4  1000 x 106 mm  text / text" for a dry run.
QString describeRibbon(int number, const PlannedRibbon &ribbon);

#endif // BATCHPLAN_H

#ifndef BATCHOUTPUT_H
#define BATCHOUTPUT_H

#include "batch/batchplan.h"
#include "core/signalcleanup.h"
#include "print/printjob.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>


enum class OutputFormat { None, Pdf, Png };

// The format an output file's extension names (case ignored).
OutputFormat outputFormat(const QString &path);

// The files a PNG output of `count` ribbons gives: the path itself for one,
// otherwise NAME-001.EXT, NAME-002.EXT, ... with at least three digits.
QStringList pngOutputPaths(const QString &path, int count);

// The files of an earlier PNG series to this path that a series of count
// images does not replace: NAME-NNN.EXT (any number of digits) beyond it,
// and NAME.EXT itself beside a series. Removed after a run, so a folder
// holds the images of one run only.
QStringList stalePngOutputs(const QString &path, int count);

// The output's name held for one run: a second run to the same name at
// the same time is refused instead of mixing its files with this one's.
class OutputLock
{
public:
    OutputLock() = default;
    ~OutputLock();
    OutputLock(const OutputLock &) = delete;
    OutputLock &operator=(const OutputLock &) = delete;

    // False, with the reason, when another run holds the name.
    bool acquire(const QString &path, QString *error);

private:
    int fd = -1;
    QString lockPath;
    std::unique_ptr<SignalCleanupGuard> cleanup;
};

// Why a path cannot take an output: it exists and is not a regular file, or
// its folder does not exist; empty when it can.
QString outputPathProblem(const QString &path);

// A PNG image holds at most this many pixels here: 2^28, 1 GiB in 32 bits.
const qint64 MaxPngPixels = qint64(1) << 28;
// libpng refuses to write an image wider or higher than this.
const int MaxPngSidePixels = 1000000;

// Called before each ribbon is made, with its index from 0.
using RibbonProgress = std::function<void(int index)>;

// One PDF with one page per ribbon, each page its own paper; written to a
// temporary file beside the path and renamed over it only when complete.
bool writePdf(const QString &path, const std::vector<PlannedRibbon> &ribbons, const WorkingFolder &folder,
              const RibbonProgress &progress, QString *error);

// One ribbon as a PNG: the printer render on white at one image pixel per
// ribbon pixel, or the preview's two-colour canvas, its resolution the
// ribbon's pixel rates; written atomically.
bool writePng(const QString &path, const PlannedRibbon &ribbon, const WorkingFolder &folder, bool preview,
              QString *error);

// One print job of one ribbon on a queue (as choosePrinter() gives it), as
// the window prints it; what the printing system made of it.
PrintOutcome printRibbon(const QString &queue, const PlannedRibbon &ribbon, const WorkingFolder &folder,
                         const QString &jobName);

// The printer a run prints on, chosen as the window chooses (only when
// printing), and the resolution its ribbons are laid out at: the queue's, or
// the screen's for files.
struct RunPrinter
{
    PrinterChoice choice;
    int resolution = 0;
};
RunPrinter runPrinter(bool printing, const QString &name);

// What making a run's ribbons came to.
struct RunOutcome
{
    int failed = -1;     // the ribbon that failed, from 0; -1 when all went out
    QString error;       // why, naming the image file of a PNG series
    int firstJob = 0;    // the print jobs of the run
    int lastJob = 0;
    QStringList removed; // images of an earlier series to the same name, removed
};

// Writes the ribbons to one PDF or a PNG series at output, or (format None)
// prints them on the queue one job each, named after jobName; in order,
// stopping at the first that fails. A PDF fails whole, at ribbon 0.
RunOutcome makeRibbons(const std::vector<PlannedRibbon> &ribbons, const WorkingFolder &folder, OutputFormat format,
                       const QString &output, bool preview, const QString &queue, const QString &jobName,
                       const RibbonProgress &progress);

#endif // BATCHOUTPUT_H

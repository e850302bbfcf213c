/*
 * Makes planned ribbons into one PDF, PNG images or print jobs. makeRibbons takes the route that
 * the format names, and each route has layOutPlanned lay the ribbon out again before it is drawn.
 * Files are built under a temporary name and reach their own name only through replaceWith, so a
 * failure before the rename leaves the old output as it was. The writers do not take an OutputLock
 * themselves: the caller acquires it first and keeps the object alive until the run is over.
 */
#include "batch/batchoutput.h"

#include "print/printpage.h"
#include "core/ribbonpainter.h"
#include "core/safefile.h"
#include "core/signalcleanup.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Settles the printer render on the painter's device, as the window's print
// does: the page's pixels are the screen's, the rates need not match them.
void drawPrinterRender(QPainter &painter, const QPaintDevice &device, const RibbonGeometry &g,
                       const WorkingFolder &folder, bool scale)
{
    const Configuration &c = folder.configuration;
    // One painter draws all the pages of a PDF, so the scale set for the page before would still
    // be in force here.
    painter.resetTransform();
    // Off for a PNG, whose image has one pixel for each ribbon pixel; on for the PDF and the
    // printer.
    if (scale)
        scaleToRibbonRates(painter, device, c.pixelRate, c.pixelRateH);
    drawRibbon(painter, g, RenderKind::Printer, PreviewDecoration());
}

// A finished PDF ends with its end-of-file marker; a full disk leaves it
// cut short without the writer noticing.
bool endsLikePdf(const QString &path)
{
    QFile file(path);
    // A file under 16 bytes is refused first, as the seek below would go before its start.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    // The marker may be followed by a line end, so it is looked for within the last 16 bytes and
    // not compared with the very end.
    file.seek(file.size() - 16);
    return file.read(16).contains("%%EOF");
}

// Flushes the file to the disk and gives it the permissions a newly made
// file gets (or the old file's), before it replaces the old one.
bool settleFile(const QString &temporary, const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat old;
    mode_t mode;
    // The old file's mode is kept without its type bits: 0100640 & 07777 gives 0640. Where the
    // path is a link, stat gives the mode of the file it leads to.
    if (::stat(QFile::encodeName(path).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The mode is set first, so that the flush covers it too. The error is read before the close,
    // which could change errno.
    const bool ok = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (!ok)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return ok;
}

// Puts the finished temporary file in the output's place: the same rule for
// every output, a link at the path replaced rather than written through.
bool replaceWith(QTemporaryFile &temporary, const QString &path, QString *error)
{
    if (!settleFile(temporary.fileName(), path, error))
        return false;
    // Both names must be on one file system for the rename to work, which is why the temporary
    // file is made beside the output.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Until here any return lets the destructor delete the temporary file. Now it bears the
    // output's name and must stay.
    temporary.setAutoRemove(false);
    return true;
}

} // namespace

// Goes by the last extension alone, so "a.pdf.png" is a PNG. None also means printing to
// makeRibbons, so a caller with an output path has to turn down None itself.
OutputFormat outputFormat(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return OutputFormat::Pdf;
    if (suffix == QLatin1String("png"))
        return OutputFormat::Png;
    return OutputFormat::None;
}

// The path must have an extension: its length and one more for the dot are cut off to get the
// stem. For 12 ribbons "out/cinta.png" gives "out/cinta-001.png" to "out/cinta-012.png". A count
// of 1200 takes four digits, so the names are equally long and sort in ribbon order.
QStringList pngOutputPaths(const QString &path, int count)
{
    if (count == 1)
        return {path};
    const QFileInfo info(path);
    const QString stem = path.left(path.size() - info.suffix().size() - 1);
    const int digits = std::max(3, int(QString::number(count).size()));
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths << QStringLiteral("%1-%2.%3").arg(stem).arg(i, digits, 10, QLatin1Char('0')).arg(info.suffix());
    return paths;
}

QStringList stalePngOutputs(const QString &path, int count)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString stem = info.fileName().left(info.fileName().size() - suffix.size() - 1);
    // Both parts are escaped so that a dot or a parenthesis in the name stands for itself.
    const QRegularExpression series(QStringLiteral("^%1-(\\d+)\\.%2$")
                                        .arg(QRegularExpression::escape(stem), QRegularExpression::escape(suffix)));
    QStringList kept;
    for (const QString &file : pngOutputPaths(path, count))
        kept << QFileInfo(file).fileName();
    QStringList stale;
    const QDir folder(info.absolutePath());
    // The wildcard only shortens the list and lets cinta-roja.png through too; the anchored
    // expression decides what belongs to the series.
    const QStringList names = folder.entryList({stem + QStringLiteral("*")}, QDir::Files);
    for (const QString &name : names) {
        const bool ours = series.match(name).hasMatch() || name == info.fileName();
        if (ours && !kept.contains(name))
            stale << folder.filePath(name);
    }
    return stale;
}

// The name is removed while the lock is still held. Closed first, the file could be locked by
// another run and then be removed under it. An fd of -1 means that nothing was acquired, so there
// is nothing to remove.
OutputLock::~OutputLock()
{
    if (fd >= 0) {
        ::unlink(QFile::encodeName(lockPath).constData());
        ::close(fd);
    }
}

// Locks a hidden file beside the output, ".cinta.pdf.lock" for "cinta.pdf", without waiting for
// another holder. One object holds one name, so call it once on each.
bool OutputLock::acquire(const QString &path, QString *error)
{
    const QFileInfo info(path);
    lockPath = QStringLiteral("%1/.%2.lock").arg(info.absolutePath(), info.fileName());
    const QByteArray name = QFile::encodeName(lockPath);
    for (;;) {
        // The lock lasts as long as any copy of the descriptor, so O_CLOEXEC keeps it out of
        // programs started from here. With O_NOFOLLOW a link at the lock's name makes the open
        // fail.
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            *error = QStringLiteral("cannot hold %1: %2").arg(nativePath(lockPath), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            // Back to -1, or the destructor would remove the lock file that the other run holds.
            fd = -1;
            *error = why == EWOULDBLOCK ? QStringLiteral("another run is making %1 now").arg(nativePath(path))
                                        : QString::fromLocal8Bit(std::strerror(why));
            return false;
        }
        // The run before may have removed the file between our open and
        // our lock: hold the one that is there.
        struct stat held, there;
        // Device and inode agree only if the name still leads to the file we locked. A lock on a
        // removed file would stop nobody, as the next run would make a new file at that name; so
        // we close it and try again.
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &there) == 0 && held.st_ino == there.st_ino
            && held.st_dev == there.st_dev)
            break;
        ::close(fd);
    }
    // Registered only once the lock is ours: a refused run must leave the other run's file alone.
    cleanup = std::make_unique<SignalCleanupGuard>(lockPath);
    return true;
}

// An output that does not exist yet passes if its folder does. Whether the folder can be written
// to is found out when the temporary file is opened.
QString outputPathProblem(const QString &path)
{
    if (namesNonRegularFile(path))
        return QStringLiteral("exists and is not a regular file");
    const QFileInfo info(path);
    const QFileInfo parent(info.absolutePath());
    if (!parent.isDir())
        return QStringLiteral("its folder %1 does not exist").arg(nativePath(parent.filePath()));
    return QString();
}

// Lays out and draws one ribbon at a time, so only one geometry is held. Every failure returns
// with the reason in error and leaves the temporary file to its destructor.
bool writePdf(const QString &path, const std::vector<PlannedRibbon> &ribbons, const WorkingFolder &folder,
              const RibbonProgress &progress, QString *error)
{
    const QFileInfo info(path);
    removeStaleTemporaries(path);
    QTemporaryFile temporary(temporaryNameFor(path));
    if (!temporary.open()) {
        *error = QStringLiteral("cannot create a file in %1: %2").arg(nativePath(info.absolutePath()), temporary.errorString());
        return false;
    }
    const SignalCleanupGuard cleanup(temporary.fileName());
    // Only the name is needed from here: the printer opens the file itself, while this object
    // still sees to its removal.
    temporary.close();

    {
        // The block ends the painter and the printer before the file's end is checked. Screen
        // resolution is also what runPrinter gives for files, so the planned page sizes fit this
        // printer.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary.fileName());
        printer.setCreator(QStringLiteral("tesvalun-batch"));
        printer.setDocName(info.completeBaseName());
        QPainter painter;
        for (size_t i = 0; i < ribbons.size(); ++i) {
            if (progress)
                progress(int(i));
            // Each page takes its paper before it starts.
            setUpRibbonPage(printer, ribbons[i].page);
            // begin() starts the first page and newPage() each later one, so the paper is set
            // before either.
            if (i == 0) {
                if (!painter.begin(&printer)) {
                    *error = QStringLiteral("cannot write %1").arg(nativePath(temporary.fileName()));
                    return false;
                }
            } else if (!printer.newPage()) {
                *error = QStringLiteral("cannot start page %1").arg(i + 1);
                return false;
            }
            RibbonGeometry g;
            if (!layOutPlanned(ribbons[i], folder.configuration, &g, error)) {
                painter.end();
                QString origin = ribbons[i].file;
                if (ribbons[i].line > 0)
                    origin += QLatin1Char(':') + QString::number(ribbons[i].line);
                *error = origin + QStringLiteral(": ") + *error;
                return false;
            }
            drawPrinterRender(painter, printer, g, folder, true);
        }
        // Ending the painter writes out the rest of the PDF, so an error may show only now.
        if (!painter.end() || printer.printerState() == QPrinter::Error) {
            *error = QStringLiteral("cannot finish %1").arg(nativePath(temporary.fileName()));
            return false;
        }
    }
    if (!endsLikePdf(temporary.fileName())) {
        *error = QStringLiteral("%1 was cut short (disk full?)").arg(nativePath(temporary.fileName()));
        return false;
    }
    return replaceWith(temporary, path, error);
}

// Both kinds of image meet at the null test and share the encoding and the writing. The layout and
// the encoding come first, so their failures leave the disk untouched.
bool writePng(const QString &path, const PlannedRibbon &ribbon, const WorkingFolder &folder, bool preview,
              QString *error)
{
    QImage image;
    const Configuration &c = folder.configuration;
    RibbonGeometry g;
    if (!layOutPlanned(ribbon, c, &g, error))
        return false;
    if (preview) {
        image = composePreviewCanvas(g, previewDecoration(folder.path, ribbon.design.borderCm, c.maxDriver, c.pixelRate));
    } else {
        // QImage comes out null when its memory cannot be had; the drawing is then skipped and the
        // test below reports it.
        image = QImage(ribbon.widthPx, ribbon.heightPx, QImage::Format_RGB32);
        if (!image.isNull()) {
            // Fonts take their pixel size from the device: the screen's, as
            // on the printer and in the layout.
            const QScreen *screen = QGuiApplication::primaryScreen();
            // At 96 dots per inch this sets 96 / 0.0254, rounded to 3780 dots per metre. It has to
            // be set before the painter is opened on the image.
            const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
            image.setDotsPerMeterX(qRound(dpi / 0.0254));
            image.setDotsPerMeterY(qRound(dpi / 0.0254));
            image.fill(Qt::white);
            QPainter painter(&image);
            drawPrinterRender(painter, image, g, folder, false);
            painter.end();
        }
    }
    if (image.isNull()) {
        *error = QStringLiteral("no memory for an image of %1 x %2 pixels").arg(ribbon.widthPx).arg(ribbon.heightPx);
        return false;
    }
    // Printed at actual size, an image pixel is a ribbon pixel: its
    // resolution is the ribbon's own along and across.
    image.setDotsPerMeterX(qRound(c.pixelRate * 1000));
    // The rates are in pixels per millimetre: 8 gives 8000 per metre. This replaces the screen's
    // resolution, so it must come after the drawing.
    image.setDotsPerMeterY(qRound(c.pixelRateH * 1000));

    // Encoded in memory first: a PNG is small beside its image, and libpng
    // failing on a full disk would leave Qt's row buffer behind and say
    // nothing useful.
    QByteArray png;
    {
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
            *error = QStringLiteral("the PNG could not be encoded");
            return false;
        }
    }
    // Lets go of the pixels, as only the encoded bytes are needed from here.
    image = QImage();

    removeStaleTemporaries(path);
    QTemporaryFile file(temporaryNameFor(path));
    if (!file.open()) {
        *error = QStringLiteral("cannot create a file in %1: %2")
                     .arg(nativePath(QFileInfo(path).absolutePath()), file.errorString());
        return false;
    }
    const SignalCleanupGuard cleanup(file.fileName());
    // Qt says "Unknown error" for a failed write; the system's reason is
    // more use to the operator.
    errno = 0;
    // QFile buffers what it is given, so a full disk may show only at the flush. errno is copied
    // at once, before another call can change it.
    if (file.write(png) != png.size() || !file.flush()) {
        const int why = errno;
        *error = why != 0 ? QString::fromLocal8Bit(std::strerror(why)) : file.errorString();
        return false;
    }
    file.close();
    return replaceWith(file, path, error);
}

// A ribbon that cannot be laid out gives an outcome with the queue and the reason, and no job is
// begun. Otherwise the outcome comes from submit(), which is called even when begin() failed.
PrintOutcome printRibbon(const QString &queue, const PlannedRibbon &ribbon, const WorkingFolder &folder,
                         const QString &jobName)
{
    RibbonGeometry g;
    QString why;
    if (!layOutPlanned(ribbon, folder.configuration, &g, &why)) {
        PrintOutcome outcome;
        outcome.queue = queue;
        outcome.reason = why;
        return outcome;
    }
    RibbonPrintJob job(queue, jobName);
    QPainter painter;
    if (job.begin(painter, ribbon.page)) {
        drawPrinterRender(painter, *painter.device(), g, folder, true);
        // The page must be complete before the job is submitted.
        painter.end();
    }
    return job.submit();
}

// The resolution is the screen's both for files and when no printer was found, so a caller learns
// from choice.status, not from the resolution, whether it can print.
RunPrinter runPrinter(bool printing, const QString &name)
{
    RunPrinter printer;
    if (printing)
        printer.choice = choosePrinter(name);
    // This job is made only to ask the queue for its resolution; it is never begun or submitted.
    printer.resolution = printer.choice.status == PrinterChoice::Found
        ? RibbonPrintJob(printer.choice.queue, QString()).resolution()
        : QPrinter(QPrinter::ScreenResolution).resolution();
    return printer;
}

// What went out before a failure stays out: if the third of five images fails, failed is 2 and the
// first two are already in place.
RunOutcome makeRibbons(const std::vector<PlannedRibbon> &ribbons, const WorkingFolder &folder, OutputFormat format,
                       const QString &output, bool preview, const QString &queue, const QString &jobName,
                       const RibbonProgress &progress)
{
    RunOutcome outcome;
    const int total = int(ribbons.size());
    if (format == OutputFormat::Pdf) {
        if (!writePdf(output, ribbons, folder, progress, &outcome.error))
            outcome.failed = 0;
        return outcome;
    }
    const QStringList paths = format == OutputFormat::Png ? pngOutputPaths(output, total) : QStringList();
    for (int i = 0; i < total; ++i) {
        progress(i);
        const PlannedRibbon &ribbon = ribbons[size_t(i)];
        bool ok;
        if (format == OutputFormat::Png) {
            ok = writePng(paths.at(i), ribbon, folder, preview, &outcome.error);
            if (!ok)
                outcome.error = paths.at(i) + QStringLiteral(": ") + outcome.error;
        } else {
            const PrintOutcome job = printRibbon(queue, ribbon, folder,
                                                 QStringLiteral("%1 %2 of %3").arg(jobName).arg(i + 1).arg(total));
            ok = job.accepted();
            outcome.error = job.text();
            if (ok) {
                // 0 stands for no job yet, so the first number is kept and the last is
                // overwritten: jobs 41, 42 and 43 give 41 and 43.
                outcome.firstJob = outcome.firstJob == 0 ? job.jobId : outcome.firstJob;
                outcome.lastJob = job.jobId;
            }
        }
        if (!ok) {
            outcome.failed = i;
            return outcome;
        }
    }
    // The loop stores the text of accepted jobs here as well; a run that went out must end with no
    // error.
    outcome.error.clear();
    // The folder then holds this run's images only.
    if (format == OutputFormat::Png) {
        // Done only after the last image is in place, so a failed run removes nothing of the older
        // series. A file that cannot be removed is left off the list and does not fail the run.
        for (const QString &stale : stalePngOutputs(output, total)) {
            if (QFile::remove(stale))
                outcome.removed << QFileInfo(stale).fileName();
        }
    }
    return outcome;
}

/*
 * Turns a project file, or the rows of a CSV file laid over a project, into measured and checked
 * ribbons. readProject and ribbonsFromCsv give sources that remember the file and line each came
 * from; planRibbons settles their fonts and pictures against the working folder, lays them out and
 * tests their size. When the ribbons are made, layOutPlanned repeats the layout from the plan,
 * with the pictures held since the check or read again and compared by fileStamp. Problems are
 * gathered and not thrown, so one pass can tell of many; the returned bool says whether the result
 * may be used.
 */
#include "batch/batchplan.h"

#include "batch/rowcells.h"
#include "core/jsonfile.h"
#include "core/languagefile.h"
#include "core/picturecache.h"
#include "core/pictureloading.h"
#include "core/ribbonpainter.h"
#include "core/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>

namespace {

// The pictures a run keeps decoded from the check to the pages: the
// render cache's own budget.
const qint64 MaxHeldPictureBytes = qint64(256) << 20;

// Indexed by block, in the order of picture() and pictureInput(): block 0 is IImagen1. CSV columns
// are matched against these keys and messages name them.
const char *const PictureKeys[2] = {"IImagen1", "IImagen2"};

// The line of a project file on which a member is written, for messages;
// 0 when it cannot be found.
int memberLine(const QByteArray &bytes, const char *key)
{
    const int at = bytes.indexOf(QByteArray("\"") + key + "\"");
    return at < 0 ? 0 : bytes.left(at).count('\n') + 1;
}

// Gives a reference into the design, so that readProject can replace the path in place. Block 0 is
// the first picture and any other number the second.
PictureDesign &picture(Design &d, int block)
{
    return block == 0 ? d.picture1 : d.picture2;
}

PictureInput &pictureInput(RibbonInput &in, int block)
{
    return block == 0 ? in.picture1 : in.picture2;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Gives "lista.csv:7: IImagen1: why", without the line when it is 0 and without the key when it is
// empty. planRibbons also compares these texts to tell a problem once, so whatever sets two
// problems apart must show in them.
QString BatchProblem::text() const
{
    QString out = file;
    if (line > 0)
        out += QLatin1Char(':') + QString::number(line);
    if (!key.isEmpty())
        out += QStringLiteral(": ") + key;
    return out + QStringLiteral(": ") + why;
}

// The configuration is read first because the language depends on it. The start design made here
// is what planRibbons later loads each ribbon's design over.
WorkingFolder readWorkingFolder(const QString &path, const QStringList &families)
{
    WorkingFolder f;
    f.path = path;
    f.configuration = startConfiguration(path);
    readConfigurationFiles(path, f.configuration);
    f.families = families;
    // The window's font lists select their first family before any design
    // is loaded; the default design then goes over that.
    Design first;
    // value(0) gives an empty name when there are no families, where an index would be out of
    // range.
    first.line1.family = first.line2.family = families.value(0);
    f.startDesign = designAsLoaded(designFromJson(readJsonObjectFile(path + QStringLiteral("/Tesvalun.cnf"))), first,
                                   families);
    // An index with no language code falls back to Spanish, so the file read below is then es.lng.
    f.languageCode = languageCodeForIndex(f.configuration.languageIndex);
    if (f.languageCode.isEmpty())
        f.languageCode = QStringLiteral("es");
    f.language = readJsonObjectFile(path + QLatin1Char('/') + f.languageCode + QStringLiteral(".lng"));
    return f;
}

// The source is touched only once the file has been read and parsed; after a failure it still
// holds what it held before.
bool readProject(const QString &path, const QString &folder, RibbonSource *source, BatchProblem *problem)
{
    QByteArray bytes;
    const FileReadStatus status = readRegularFile(path, MaxJsonFileBytes, &bytes);
    if (status != FileReadStatus::Ok) {
        *problem = {path, 0, QString(), fileReadProblem(status)};
        return false;
    }
    // Read as the window reads it, carriage returns and all.
    const QJsonObject object = parseJsonFileBytes(bytes);
    // Catches bytes that do not parse as well as an object with no members.
    if (object.isEmpty()) {
        *problem = {path, 0, QString(), QStringLiteral("is not a project (no JSON object with members)")};
        return false;
    }
    *source = RibbonSource();
    source->file = path;
    source->design = designFromJson(object);
    for (int block = 0; block < 2; ++block) {
        QString &p = picture(source->design, block).path;
        // The path is kept as the project gives it, for messages, before the next line replaces it
        // with the one resolved against the folder.
        source->pictures[block] = {p, path, memberLine(bytes, PictureKeys[block])};
        p = pictureInFolder(folder, p);
    }
    return true;
}

// Counts line ends without looking at quotes, so a line break inside a quoted cell makes the bound
// higher, never lower. A header, one row and one empty line, each with its line end, make 3 lines
// with 1 empty at the end: 3 - 1 - 1 = 1 row.
qint64 csvRowBound(const QByteArray &bytes)
{
    // Every line but the first, less the empty ones at the end, which the
    // reader ignores: never fewer than the rows it finds.
    qint64 lines = 0;
    qint64 trailingEmpty = 0;
    bool empty = true;
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    for (; p != end; ++p) {
        const char c = *p;
        if (c == '\n' || c == '\r') {
            ++lines;
            // A line with something in it starts the count again, so empty lines between rows stay
            // in the bound.
            trailingEmpty = empty ? trailingEmpty + 1 : 0;
            empty = true;
            // Carriage return and line feed together are one line end.
            if (c == '\r' && p + 1 != end && p[1] == '\n')
                ++p;
        } else {
            empty = false;
        }
    }
    // The last line may have no line end.
    if (!empty) {
        ++lines;
        trailingEmpty = 0;
    }
    // Empty input would give -1 for the header it lacks.
    return std::max<qint64>(0, lines - trailingEmpty - 1);
}

// Each row starts as a copy of the project and has its own cells laid over it. A bad row is
// reported and still added, so that the rows after it are checked too; after false the list may
// therefore hold ribbons that must not be made.
bool ribbonsFromCsv(const QString &csvPath, const QByteArray &bytes, const RibbonSource &project,
                    std::vector<RibbonSource> *ribbons, std::vector<BatchProblem> *problems,
                    const CsvReadChoice &choice, CsvReadNotes *notes)
{
    ribbons->clear();
    const auto report = [&](const QVector<CsvProblem> &found) {
        for (const CsvProblem &p : found)
            problems->push_back({csvPath, p.line, p.key, p.why});
    };
    CsvTable table;
    QVector<CsvProblem> found;
    const bool read = readCsv(bytes, &table, &found, choice.encoding);
    // Filled in before any return, so the caller learns the encoding even when the reading failed.
    // notes may be null.
    if (notes) {
        notes->encoding = table.encoding;
        notes->encodingGuessed = table.encodingGuessed;
        notes->blankLines = table.blankLines;
    }
    std::vector<const DesignField *> fields;
    // If the reading failed but a header was found, its columns are still checked, so that both
    // sorts of problem are told at once. The run ends below all the same.
    const bool header = read || !table.header.cells.isEmpty()
            ? headerFields(table.header, &fields, &found, table.rows, choice.columns)
            : false;
    if (!read || !header) {
        report(found);
        return false;
    }
    if (table.rows.isEmpty()) {
        problems->push_back({csvPath, table.header.line, QString(), QStringLiteral("no rows under the header")});
        return false;
    }

    const QString pictureFolder = QFileInfo(csvPath).absolutePath();
    // Settled once from the whole table, so that every row is read with the same sign.
    const DecimalSign sign = csvDecimalSign(table, fields);
    bool ok = true;
    for (const CsvRecord &row : qAsConst(table.rows)) {
        RibbonSource ribbon = project;
        ribbon.file = csvPath;
        ribbon.line = row.line;
        if (!applyRow(fields, row, pictureFolder, &ribbon.design, &found, sign))
            ok = false;
        // A row may have fewer or more cells than the header; the smaller count keeps both indexes
        // in range.
        const int n = std::min<int>(int(fields.size()), row.cells.size());
        for (int column = 0; column < n; ++column) {
            const DesignField *field = fields[size_t(column)];
            const QString &cell = row.cells.at(column);
            // A column without a field or a blank cell records nothing, so the picture's origin
            // stays the project's.
            if (!field || cell.trimmed().isEmpty())
                continue;
            // planRibbons warns of a font that is not installed only when the row itself asked for
            // it.
            if (field->kind == DesignFieldKind::Font)
                ribbon.fontKeysFromRow << QLatin1String(field->key);
            for (int block = 0; block < 2; ++block) {
                // From here messages about this picture quote the cell and its row. The last value
                // marks it as coming from the CSV file, which puts it under the stricter folder
                // rules.
                if (qstrcmp(field->key, PictureKeys[block]) == 0)
                    ribbon.pictures[block] = {cell, csvPath, row.line, true};
            }
        }
        ribbons->push_back(ribbon);
    }
    report(found);
    return ok;
}

// Gathers the folders that pictures may come from: the CSV file's own, "imagenes" in the working
// folder and the configured one. They are stored with links resolved, as pictureInside compares
// resolved paths; a folder that does not exist resolves to nothing and is left out.
PictureRules pictureRules(const WorkingFolder &folder, const QString &csvPath, bool anywhere)
{
    PictureRules rules;
    rules.anywhere = anywhere;
    QStringList candidates;
    if (!csvPath.isEmpty())
        candidates << QFileInfo(csvPath).absolutePath();
    candidates << folder.path + QStringLiteral("/imagenes");
    // A relative imgPath starts from the working folder; an absolute one is kept as it is.
    if (!folder.configuration.imgPath.isEmpty())
        candidates << QDir(folder.path).absoluteFilePath(folder.configuration.imgPath);
    for (const QString &candidate : qAsConst(candidates)) {
        const QString real = QFileInfo(candidate).canonicalFilePath();
        if (!real.isEmpty() && !rules.folders.contains(real))
            rules.folders << real;
    }
    // A project's relative paths start from the working folder.
    const QString working = QFileInfo(folder.path).canonicalFilePath();
    // Kept apart from the others because only a project's pictures may use it; for a CSV picture
    // it does not count.
    if (!working.isEmpty())
        rules.knownFolders << working;
    return rules;
}

// Links are resolved, so a link in an allowed folder that leads elsewhere counts as elsewhere.
// With /a/fotos there but not its x, "/a/fotos/x/y.png" is climbed to /a/fotos, and "x/y.png" is
// put back behind the resolved folder. The folders given must be resolved already and have no
// slash at the end.
bool pictureInside(const QString &path, const QStringList &folders)
{
    // The nearest part of the path that exists, resolved; the rest, which
    // holds no .. once cleaned, as it is.
    QString rest;
    QString existing = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
    QString real = QFileInfo(existing).canonicalFilePath();
    while (real.isEmpty()) {
        const QFileInfo info(existing);
        const QString parent = info.absolutePath();
        // The root is its own parent; without this test the climb would not end.
        if (parent == existing)
            return false;
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        existing = parent;
        real = QFileInfo(existing).canonicalFilePath();
    }
    if (!rest.isEmpty())
        real += QLatin1Char('/') + rest;
    for (const QString &folder : folders) {
        // The slash keeps /a/fotos2 from passing as inside /a/fotos. The root needs its own case,
        // as "//" starts no resolved path.
        if (real.startsWith(folder + QLatin1Char('/')) || (folder == QLatin1String("/") && real.size() > 1))
            return true;
    }
    return false;
}

// A file put in another's place has another inode, and one written in place has new times; the
// change time moves even when the modification time has been set back. Empty when the file cannot
// be reached, which layOutPlanned takes as a failure.
QByteArray fileStamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino)) + ':'
            + QByteArray::number(qlonglong(info.st_size)) + ':' + QByteArray::number(qlonglong(info.st_mtim.tv_sec))
            + '.' + QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + ':'
            + QByteArray::number(qlonglong(info.st_ctim.tv_sec)) + '.' + QByteArray::number(qlonglong(info.st_ctim.tv_nsec));
}

// Builds the input from the same design and rates as planRibbons did, so the geometry matches the
// size that was checked. It fails only over a picture, and geometry is then left as it was.
bool layOutPlanned(const PlannedRibbon &ribbon, const Configuration &c, RibbonGeometry *geometry, QString *error)
{
    RibbonInput input = ribbonInputFromDesign(ribbon.design, c.pixelRate, c.pixelRateH);
    for (int block = 0; block < 2; ++block) {
        PictureInput &in = block == 0 ? input.picture1 : input.picture2;
        if (!in.enabled || in.path.isEmpty())
            continue;
        // A picture held since the check is used as it is; what has become of its file no longer
        // matters.
        if (!ribbon.pictures[block].isNull()) {
            in.image = ribbon.pictures[block];
            continue;
        }
        // The stamp is compared after the picture is read, so a change made at any time up to that
        // read is noticed. A ribbon without a stamp is refused as well.
        const QByteArray before = ribbon.pictureStamps[block];
        in.image = PictureCache::picture(in.path);
        if (in.image.isNull() || before.isEmpty() || fileStamp(in.path) != before) {
            *error = QStringLiteral("%1: \"%2\" changed or went away after the check")
                         .arg(QLatin1String(PictureKeys[block]), QDir::toNativeSeparators(in.path));
            return false;
        }
    }
    *geometry = layoutRibbon(input);
    return true;
}

// Lays out a design that is not part of a plan. A picture that cannot be read is not reported, so
// this suits measuring and not checking.
RibbonGeometry geometryOfDesign(const Design &design, const Configuration &c)
{
    RibbonInput input = ribbonInputFromDesign(design, c.pixelRate, c.pixelRateH);
    loadRibbonPictures(input);
    return layoutRibbon(input);
}

// A ribbon with a problem is reported and left out, and the loop goes on with the next. The
// planned ribbons therefore match the sources by index only when this returns true. Warnings do
// not change the result.
bool planRibbons(const std::vector<RibbonSource> &sources, const WorkingFolder &folder, int resolution,
                 qint64 maxPixels, int maxSidePx, const PictureRules &rules, std::vector<PlannedRibbon> *planned,
                 std::vector<BatchProblem> *problems, std::vector<BatchProblem> *warnings)
{
    planned->clear();
    planned->reserve(sources.size());
    const Configuration &c = folder.configuration;
    // A project's bad picture has the same file and line in every row that uses it, so 500 rows
    // give one message. A picture named by the rows has a new line each time and is told for each.
    QSet<QString> told;
    // The run's distinct pictures, held once however many rows use them.
    QSet<qint64> held;
    // Images that share their data share a cache key, so a picture used by 300 rows is counted
    // once.
    qint64 heldBytes = 0;
    bool ok = true;
    for (const RibbonSource &source : sources) {
        PlannedRibbon ribbon;
        ribbon.file = source.file;
        ribbon.line = source.line;
        ribbon.design = designAsLoaded(source.design, folder.startDesign, folder.families);

        for (const QString &key : source.fontKeysFromRow) {
            // Not tested for null: the keys were taken from design fields in ribbonsFromCsv.
            const DesignField *field = findDesignField(key);
            // Taken from the source, since ribbon.design already holds the family that is used
            // instead.
            const QString &asked = field->string(source.design);
            if (!folder.families.contains(asked))
                warnings->push_back({source.file, source.line, key,
                                     quoted(asked) + QStringLiteral(" is not installed; ") + quoted(field->string(ribbon.design))
                                         + QStringLiteral(" is used")});
        }

        // Laid out here with the pictures read once; the images are let go
        // with the input, so checking many rows holds one ribbon at a time.
        RibbonInput input = ribbonInputFromDesign(ribbon.design, c.pixelRate, c.pixelRateH);
        bool picturesOk = true;
        // A block with no picture to look at stays true and is skipped again further on.
        bool inside[2] = {true, true};
        for (int block = 0; block < 2; ++block) {
            const PictureInput &in = pictureInput(input, block);
            if (!in.enabled || in.path.isEmpty())
                continue;
            const PictureSource &from = source.pictures[block];
            // A project's relative paths start from the working folder, which
            // holds the program's own files.
            inside[block] = pictureInside(in.path, from.fromCsv ? rules.folders : rules.folders + rules.knownFolders);
            if (inside[block])
                continue;
            // Only a CSV picture is refused for its place, and only without the "anywhere" choice.
            // Others outside the folders are noted on the ribbon and go on to be loaded.
            if (from.fromCsv && !rules.anywhere) {
                // Never read, and nothing said of what is there.
                problems->push_back({from.file, from.line, QLatin1String(PictureKeys[block]),
                                     quoted(from.given)
                                         + QStringLiteral(" cannot be used as a picture: a CSV file's pictures are "
                                                          "read from %1 only (--pictures-anywhere reads others)")
                                               .arg(rules.folders.join(QStringLiteral(", ")))});
                picturesOk = false;
            } else {
                ribbon.picturesElsewhere << QLatin1String(PictureKeys[block]) + QStringLiteral(": ")
                        + QDir::toNativeSeparators(in.path);
            }
        }
        // Must come before the loading, so that a refused picture is never opened.
        if (!picturesOk) {
            ok = false;
            continue;
        }
        loadRibbonPictures(input);
        for (int block = 0; block < 2; ++block) {
            const PictureInput &in = pictureInput(input, block);
            if (!in.enabled || in.path.isEmpty() || !in.image.isNull())
                continue;
            const QFileInfo info(in.path);
            // For a picture outside these folders the message does not say whether the file exists
            // or what it is.
            const bool tell = inside[block] || pictureInside(in.path, rules.knownFolders);
            // Existence is tested before the kind, because isFile() is also false for a file that
            // is not there.
            const QString why = !tell          ? QStringLiteral("cannot be used as a picture")
                    : !info.exists()           ? QStringLiteral("no such file")
                    : !info.isFile()           ? QStringLiteral("is not a regular file")
                                               : QStringLiteral("cannot be read as a picture of at most 8192 x 8192 pixels");
            const PictureSource &from = source.pictures[block];
            const BatchProblem problem{from.file, from.line, QLatin1String(PictureKeys[block]),
                                       quoted(from.given) + QLatin1Char(' ') + why};
            picturesOk = false;
            const QString text = problem.text();
            if (!told.contains(text)) {
                told.insert(text);
                problems->push_back(problem);
            }
        }
        if (!picturesOk) {
            ok = false;
            continue;
        }

        for (int block = 0; block < 2; ++block) {
            const PictureInput &in = pictureInput(input, block);
            if (!in.enabled || in.image.isNull())
                continue;
            const qint64 key = in.image.cacheKey();
            // A picture already held costs nothing more. One of 8192 x 8192 pixels at four bytes
            // takes 268435456 bytes, the whole budget, and still fits if it comes first.
            if (held.contains(key) || heldBytes + in.image.sizeInBytes() <= MaxHeldPictureBytes) {
                if (!held.contains(key))
                    heldBytes += in.image.sizeInBytes();
                held.insert(key);
                ribbon.pictures[block] = in.image;
            } else {
                // Over the budget only the stamp is kept; layOutPlanned reads the file again and
                // compares.
                ribbon.pictureStamps[block] = fileStamp(in.path);
            }
        }

        const RibbonGeometry g = layoutRibbon(input);
        ribbon.widthPx = g.width;
        ribbon.heightPx = g.height;
        // Fills in ribbon.page as well, which the plan keeps for the printer. In the cases below,
        // continue goes on to the next ribbon, while break only leaves the switch.
        switch (ribbonPage(g.width, g.height, c.pixelRate, c.pixelRateH, resolution, &ribbon.page)) {
        case RibbonPageCheck::Fits:
            break;
        case RibbonPageCheck::Empty:
            // The ribbon's width in pixels runs along the page's height, so the millimetres are
            // given height first.
            problems->push_back({source.file, source.line, QString(),
                                 QStringLiteral("the ribbon has no size (%1 x %2 pixels, %3 x %4 mm)")
                                     .arg(g.width).arg(g.height).arg(ribbon.page.heightMm).arg(ribbon.page.widthMm)});
            ok = false;
            continue;
        case RibbonPageCheck::TooLarge:
            problems->push_back({source.file, source.line, QString(),
                                 QStringLiteral("the ribbon (%1 x %2 pixels) is beyond the canvas limit of %3 pixels")
                                     .arg(g.width).arg(g.height).arg(MaxCanvasPixels)});
            ok = false;
            continue;
        }
        // A limit of 0 or less is no limit, here and in the next test.
        if (maxSidePx > 0 && (g.width > maxSidePx || g.height > maxSidePx)) {
            problems->push_back({source.file, source.line, QString(),
                                 QStringLiteral("the ribbon (%1 x %2 pixels) is too long for a PNG image, which "
                                                "holds at most %3 pixels a side")
                                     .arg(g.width).arg(g.height).arg(maxSidePx)});
            ok = false;
            continue;
        }
        // Widened before the multiplication: 60000 x 50000 is 3000000000, more than an int holds.
        if (maxPixels > 0 && qint64(g.width) * g.height > maxPixels) {
            problems->push_back({source.file, source.line, QString(),
                                 QStringLiteral("the ribbon (%1 x %2 pixels) is too large for a PNG image here, "
                                                "which holds at most %3 pixels")
                                     .arg(g.width).arg(g.height).arg(maxPixels)});
            ok = false;
            continue;
        }
        // What is found here does not fail the plan; stopsTheRun decides on each finding.
        ribbon.checked = checkRibbon(g, RibbonCheckLimits{c.pixelRate, c.pixelRateH, c.maxDriver});
        planned->push_back(ribbon);
    }
    return ok;
}

// Strict stops on every kind of problem and Force on none; only between the two does the kind
// matter. Being beyond the printer counts only when the run prints, not when it writes files.
bool stopsTheRun(const RibbonProblem &problem, bool printing, CheckStrictness strictness)
{
    if (strictness == CheckStrictness::Strict)
        return true;
    if (strictness == CheckStrictness::Force)
        return false;
    switch (problem.kind) {
    case RibbonProblemKind::TextCut:
    case RibbonProblemKind::Empty: return true;
    case RibbonProblemKind::BeyondPrinter: return printing;
    case RibbonProblemKind::OverBorder:
    case RibbonProblemKind::SmallLetters:
    case RibbonProblemKind::UnknownWord: return false;
    }
    return false;
}

// A problem with a line or a picture is given its project key, such as Texto1 or IImagen2. For
// other parts the key stays empty, and BatchProblem::text() leaves it out.
BatchProblem checkProblem(const PlannedRibbon &ribbon, const RibbonProblem &problem, const WorkingFolder &folder)
{
    QString key;
    if (problem.part == RibbonPart::Line)
        key = QStringLiteral("Texto%1").arg(problem.number);
    else if (problem.part == RibbonPart::Picture)
        key = QStringLiteral("IImagen%1").arg(problem.number);
    return {ribbon.file, ribbon.line, key, problemMessage(problem, folder.language, folder.languageCode)};
}

// The two texts are joined with " / ", the second only when there is one, and the origin gets its
// line number only when that is above 0.
QString describeRibbon(int number, const PlannedRibbon &ribbon)
{
    QString origin = ribbon.file;
    if (ribbon.line > 0)
        origin += QLatin1Char(':') + QString::number(ribbon.line);
    QString text = ribbon.design.line1.text;
    if (!ribbon.design.line2.text.isEmpty())
        text += QStringLiteral(" / ") + ribbon.design.line2.text;
    // One line a ribbon, its columns split by tabs: a text's own line
    // breaks, tabs and other controls are shown escaped.
    QString shown;
    for (const QChar c : qAsConst(text)) {
        // The backslash is doubled so that a typed "\n" shows as "\\n" and cannot be taken for a
        // line break. A control without a short form is shown by its code: a bell becomes "\x07".
        if (c == QLatin1Char('\\'))
            shown += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            shown += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            shown += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            shown += QStringLiteral("\\r");
        else if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    // The page's height comes first because the ribbon's length runs along it.
    return QStringLiteral("%1\t%2\t%3 x %4 mm\t%5")
        .arg(number)
        .arg(origin)
        .arg(ribbon.page.heightMm)
        .arg(ribbon.page.widthMm)
        .arg(shown);
}

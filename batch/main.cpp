/*
 * Runs the batch command from its arguments to an exit status: options are checked first, then the
 * working folder, the project and the CSV file are read, every ribbon is planned and checked, and
 * only then is anything written or printed. Faults of the input or printer gather in one list that
 * always stops the run, while findings of the check are sorted into errors and warnings by --force
 * and --strict. A dry run goes through the same checks and ends with a listing in place of output.
 * run does the work and main catches running out of memory, with outputStarted telling it whether
 * ribbons may already be out.
 */
#include "batch/batchoutput.h"
#include "batch/batchplan.h"
#include "batch/batchspelling.h"
#include "core/platformsetup.h"
#include "core/safefile.h"
#include "core/signalcleanup.h"
#include "core/userfolder.h"
#include "spell/spellchecker.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSaveFile>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

// What the process returns, and what the help text lists: a change here needs one there.
// OutputFailed does not mean something was written; an unusable output path or a name held by
// another run gives it too.
enum ExitCode { Done = 0, BadInput = 1, WrongUsage = 2, OutputFailed = 3 };

// Hundreds of thousands of rows: far beyond a day's orders, and still a
// bound on what is read into memory.
const qint64 MaxCsvBytes = qint64(64) * 1024 * 1024;

const char Description[] =
    "Makes ribbons from a Tesvalun project without the window: proofs as PDF\n"
    "or PNG files, one ribbon per row of a CSV file, print runs.\n"
    "\n"
    "Without -o every ribbon is printed, one job each, on the printer of the\n"
    "working folder's app.cnf or on -p NAME. With -o FILE.pdf all ribbons go to\n"
    "one PDF, one page of the ribbon's own paper each; with -o FILE.png each\n"
    "ribbon becomes an image (FILE-001.png, FILE-002.png, ... for several).\n"
    "Everything is checked before anything is written or printed: a text cut\n"
    "short, an empty ribbon and, when printing, a ribbon longer than the\n"
    "printer takes are errors; a text or picture over the border, small\n"
    "letters and, for files, a ribbon longer than the printer takes are\n"
    "warnings. --force lets errors through, --strict stops on warnings.\n"
    "\n"
    "CSV files may be UTF-8 (with or without a byte order mark), UTF-16 with\n"
    "a byte order mark, or Windows-1252; comma, semicolon or tab separated.\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  bad input: nothing was written or printed\n"
    "  2  wrong usage\n"
    "  3  a write or a print job failed (the message says which ribbons went out)";

// Whole, a NUL from a file included: printf would stop at it.
void say(const QString &text)
{
    // Goes to stderr, as all messages do, which leaves stdout to the help, the version and the dry
    // run's listing. The NUL is shown as a backslash and a zero.
    QByteArray bytes = text.toUtf8();
    bytes.replace('\0', "\\0");
    bytes += '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// For messages about the run itself; those about a file go to say with the file's path in front.
void sayProgram(const QString &text)
{
    say(QStringLiteral("tesvalun-batch: ") + text);
}

// Tells which ribbon is being made. On a terminal it rewrites one line, elsewhere, as in a log, it
// writes a line per ribbon. finish must come before another message, or that would be added to the
// live line; the destructor sees to it when an exception leaves run.
class Progress
{
public:
    // A single ribbon shows no progress, quiet or not.
    Progress(int total, bool quiet)
        : total(total)
        , shown(!quiet && total > 1)
        , live(::isatty(STDERR_FILENO) == 1)
    {
    }
    ~Progress() { finish(); }

    // Takes the index from 0 and shows it from 1: step(0) of five says "ribbon 1 of 5".
    void step(int index)
    {
        if (!shown)
            return;
        const QByteArray text = QStringLiteral("ribbon %1 of %2").arg(index + 1).arg(total).toUtf8();
        if (live) {
            std::fprintf(stderr, "\r%s", text.constData());
            std::fflush(stderr);
            pending = true;
        } else {
            std::fprintf(stderr, "%s\n", text.constData());
        }
    }

    // Clears the live line before anything else is said.
    void finish()
    {
        // Back to the start of the line, then erase to its end, so that a message shorter than the
        // progress text leaves no remains of it. With nothing pending no control codes are
        // written, so calling finish twice does no harm.
        if (pending)
            std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        pending = false;
    }

private:
    int total;
    bool shown;
    bool live;
    bool pending = false;
};

// Numbers count from 1 and both ends belong to the range: 1 and 1 give "ribbon 1", 1 and 4
// "ribbons 1 to 4". Callers holding an index from 0 add one.
QString ribbonRange(int from, int to)
{
    if (to < from)
        return QStringLiteral("none");
    return from == to ? QStringLiteral("ribbon %1").arg(from) : QStringLiteral("ribbons %1 to %2").arg(from).arg(to);
}

// Qt's note that it made up a runtime folder tells the operator nothing; its
// other messages pass on as they are.
QtMessageHandler qtHandler = nullptr;
// qtHandler is what qInstallMessageHandler returned in run, the handler in place before this one;
// passing messages to it keeps Qt's usual output.
void filterQtMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    qtHandler(type, context, message);
}

// The columns shops fill in, in the order they usually come.
const char *const TemplateColumns[] = {"Texto1", "Texto2", "CLargo", "CAlto", "IImagen1", "IImagen2"};

// Gives the exit status, which run returns unchanged. Needs neither a project nor a working
// folder.
int writeCsvTemplate(const QString &path, const QString &separator)
{
    QString sep = separator;
    // A shell hands over \t in plain quotes as a backslash and a t, so these two characters are
    // taken as a tab as well as the word; a real tab passes the test below as it is.
    if (sep == QLatin1String("tab") || sep == QLatin1String("\\t"))
        sep = QStringLiteral("\t");
    if (sep != QLatin1String(";") && sep != QLatin1String(",") && sep != QLatin1String("\t")) {
        sayProgram(QStringLiteral("--separator takes \";\", \",\" or \"tab\", not \"%1\"").arg(separator));
        sayProgram(QStringLiteral("try --help"));
        return WrongUsage;
    }
    QStringList columns;
    for (const char *column : TemplateColumns)
        columns << QLatin1String(column);
    const QByteArray bytes = (columns.join(sep) + QStringLiteral("\r\n")).toUtf8();
    // Asked before QSaveFile is opened, so a name that is, say, a device is refused with nothing
    // written to it.
    if (namesNonRegularFile(path)) {
        say(path + QStringLiteral(": exists and is not a regular file"));
        return OutputFailed;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place at commit. A failure in any of the
    // three steps therefore leaves an older file under this name as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        say(path + QStringLiteral(": ") + file.errorString());
        return OutputFailed;
    }
    return Done;
}

// Returns the status so that a check can say why and leave run in one statement.
int usage(const QString &why)
{
    sayProgram(why);
    sayProgram(QStringLiteral("try --help"));
    return WrongUsage;
}

} // namespace

// Set once the first ribbon goes out: running out of memory after that
// may leave ribbons made.
bool outputStarted = false;

// The order of the stages matters: each return before makeRibbons leaves the ribbons unmade, so a
// new check belongs above that call. The lists of problems, errors and warnings are filled over
// several stages and judged together, to show the operator as much as possible in one run.
int run(int argc, char *argv[])
{
    // No display is needed; a platform the caller chose still applies.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    preferNoOpenGLIntegration();
    qtHandler = qInstallMessageHandler(filterQtMessages);
    // A file size limit then fails the write, which is told, instead of
    // killing the command half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    installSignalCleanup();
    // Built after the steps above because it chooses and loads the platform while being
    // constructed: the variable must be set by then, and messages of the start already pass the
    // filter. The font database read further down needs it to exist.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tesvalun-batch"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TESVALUN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    parser.addHelpOption();
    // -V, as every program of the package takes it (-v often means verbose).
    const QCommandLineOption versionOption({QStringLiteral("V"), QStringLiteral("version")},
                                           QStringLiteral("Show the version and exit."));
    parser.addOption(versionOption);
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Write FILE (.pdf or .png) instead of printing."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption printerOption({QStringLiteral("p"), QStringLiteral("printer")},
                                           QStringLiteral("Print on NAME instead of app.cnf's printer."),
                                           QStringLiteral("NAME"));
    const QCommandLineOption csvOption(QStringLiteral("csv"),
                                       QStringLiteral("One ribbon per data row of FILE; the header row names "
                                                      "project keys."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption folderOption({QStringLiteral("d"), QStringLiteral("folder")},
                                          QStringLiteral("Working folder with app.cnf, so.cnf, lng.cnf, "
                                                         "Tesvalun.cnf and cenefa.png (default: the current "
                                                         "folder, or the user's working folder when the "
                                                         "current one has no Tesvalun.cnf)."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"),
                                          QStringLiteral("Check everything and list the ribbons; write and print "
                                                         "nothing."));
    const QCommandLineOption previewOption(QStringLiteral("preview"),
                                           QStringLiteral("PNG output shows the screen's preview (two colours, "
                                                          "border strips, limit mark)."));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("No progress messages (errors are still shown)."));
    const QCommandLineOption maxRowsOption(QStringLiteral("max-rows"),
                                           QStringLiteral("Refuse a CSV file of more than N data rows (default %1).")
                                               .arg(DefaultMaxRows),
                                           QStringLiteral("N"));
    const QCommandLineOption forceOption(QStringLiteral("force"),
                                         QStringLiteral("Make ribbons the check finds wrong (errors become warnings)."));
    const QCommandLineOption strictOption(QStringLiteral("strict"),
                                          QStringLiteral("Make nothing when the check warns of anything."));
    const QCommandLineOption encodingOption(QStringLiteral("encoding"),
                                            QStringLiteral("Read the CSV file in encoding NAME (UTF-8, UTF-16LE, "
                                                           "windows-1252, ISO-8859-15, ...)."),
                                            QStringLiteral("NAME"));
    const QCommandLineOption ignoreColumnOption(QStringLiteral("ignore-column"),
                                                QStringLiteral("Leave out the CSV column NAME (repeatable)."),
                                                QStringLiteral("NAME"));
    const QCommandLineOption ignoreUnknownOption(QStringLiteral("ignore-unknown-columns"),
                                                 QStringLiteral("Leave out every CSV column that names no project "
                                                                "key."));
    const QCommandLineOption templateOption(QStringLiteral("csv-template"),
                                            QStringLiteral("Write FILE, a CSV header of the columns shops fill in, "
                                                           "and stop."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption separatorOption(QStringLiteral("separator"),
                                             QStringLiteral("The template's separator: \";\" (default), \",\" or "
                                                            "\"tab\"."),
                                             QStringLiteral("SEP"), QStringLiteral(";"));
    const QCommandLineOption anywhereOption(QStringLiteral("pictures-anywhere"),
                                            QStringLiteral("Read a CSV file's pictures from any folder, not only "
                                                           "its own and the pictures folder."));
    parser.addOptions({outputOption, printerOption, csvOption, folderOption, dryRunOption, previewOption, quietOption,
                       forceOption, strictOption, encodingOption, ignoreColumnOption, ignoreUnknownOption,
                       templateOption, separatorOption, maxRowsOption, anywhereOption});
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.prj)."));

    // parse and not process: process would end the program by itself on an error, with status 1,
    // while here wrong usage must give 2.
    if (!parser.parse(QCoreApplication::arguments()))
        return usage(parser.errorText());
    // Help and version are answered before the combinations are checked, so they work without a
    // project and beside options that do not go together.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return Done;
    }
    if (parser.isSet(versionOption)) {
        std::printf("tesvalun-batch %s\n", TESVALUN_VERSION);
        return Done;
    }
    const QStringList positional = parser.positionalArguments();
    // Handled before the checks below, which ask for a project the template does not need.
    if (parser.isSet(templateOption)) {
        if (!positional.isEmpty())
            return usage(QStringLiteral("--csv-template takes no project"));
        return writeCsvTemplate(parser.value(templateOption), parser.value(separatorOption));
    }
    // Asks whether it was given, not for its value: the option has a default, so its value is
    // never missing.
    if (parser.isSet(separatorOption))
        return usage(QStringLiteral("--separator is for --csv-template"));
    if (parser.isSet(forceOption) && parser.isSet(strictOption))
        return usage(QStringLiteral("--force and --strict do not go together"));
    if (!parser.isSet(csvOption)
        && (parser.isSet(encodingOption) || parser.isSet(ignoreColumnOption) || parser.isSet(ignoreUnknownOption)))
        return usage(QStringLiteral("--encoding, --ignore-column and --ignore-unknown-columns are for --csv"));
    // Checked before any file is read, so a misspelt name is wrong usage (2) and not bad input
    // (1).
    if (parser.isSet(encodingOption) && !isKnownEncoding(parser.value(encodingOption)))
        return usage(QStringLiteral("no encoding is called \"%1\"").arg(parser.value(encodingOption)));
    // Both options together were refused above, so the order of the two tests decides nothing.
    const CheckStrictness strictness = parser.isSet(forceOption) ? CheckStrictness::Force
            : parser.isSet(strictOption)                         ? CheckStrictness::Strict
                                                                 : CheckStrictness::Normal;
    if (positional.size() != 1)
        return usage(positional.isEmpty() ? QStringLiteral("no project given")
                                          : QStringLiteral("one project only, %1 given").arg(positional.size()));
    const QString projectPath = positional.first();
    const QString output = parser.value(outputOption);
    const bool printing = !parser.isSet(outputOption);
    // None stands for printing as well as for an ending that is not known; printing tells the two
    // apart, which is why the next test asks for both.
    const OutputFormat format = printing ? OutputFormat::None : outputFormat(output);
    if (!printing && format == OutputFormat::None)
        return usage(QStringLiteral("%1: the output must end in .pdf or .png").arg(output));
    if (!printing && parser.isSet(printerOption))
        return usage(QStringLiteral("-p names a printer; it does not go with -o"));
    // Refuses --preview for printing too, since the format is None there.
    if (parser.isSet(previewOption) && format != OutputFormat::Png)
        return usage(QStringLiteral("--preview is for PNG output"));
    const bool quiet = parser.isSet(quietOption);
    const bool dryRun = parser.isSet(dryRunOption);
    qint64 maxRows = DefaultMaxRows;
    if (parser.isSet(maxRowsOption)) {
        bool number = false;
        // number turns false for text and for a value too large for 64 bits; 0 and negative
        // numbers are caught by the second test.
        maxRows = parser.value(maxRowsOption).toLongLong(&number);
        if (!number || maxRows < 1)
            return usage(QStringLiteral("--max-rows takes a whole number of at least 1, not \"%1\"")
                             .arg(parser.value(maxRowsOption)));
    }

    QString folderPath = parser.isSet(folderOption) ? parser.value(folderOption) : QDir::currentPath();
    // Typed anywhere, the command reads the folder the window works in, as
    // the launcher prepares it; the project and CSV paths stay relative to
    // where it was run.
    if (!parser.isSet(folderOption) && !QFileInfo::exists(QDir(folderPath).filePath(QStringLiteral("Tesvalun.cnf")))) {
        const QString user = userWorkingFolder(qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("HOME"));
        // When the user's folder does not exist the current one stays chosen, and the settings are
        // read from there even without Tesvalun.cnf.
        if (!user.isEmpty() && QFileInfo(user).isDir()) {
            folderPath = user;
            if (!quiet)
                sayProgram(QStringLiteral("no Tesvalun.cnf here; reading the working folder %1")
                               .arg(QDir::toNativeSeparators(user)));
        }
    }
    if (!QFileInfo(folderPath).isDir()) {
        say(QStringLiteral("%1: not a folder").arg(folderPath));
        return BadInput;
    }
    // Made absolute because the project's relative picture paths are resolved against it.
    const WorkingFolder folder = readWorkingFolder(QDir(folderPath).absolutePath(), QFontDatabase().families());

    // The input, all of it, before anything goes out.
    RibbonSource project;
    BatchProblem problem;
    // Stops at once instead of gathering further problems: the CSV's rows are applied over the
    // project, so without it nothing can be checked.
    if (!readProject(projectPath, folder.path, &project, &problem)) {
        say(problem.text());
        return BadInput;
    }
    std::vector<RibbonSource> sources;
    // Holds what no option lets through: faults of the CSV file, of the printer and of the
    // planning. One entry is enough to stop the run, even with --force.
    std::vector<BatchProblem> problems;
    CsvReadNotes notes;
    QString csvPath;
    if (parser.isSet(csvOption)) {
        csvPath = parser.value(csvOption);
        QByteArray bytes;
        const FileReadStatus status = readRegularFile(csvPath, MaxCsvBytes, &bytes);
        if (status != FileReadStatus::Ok) {
            say(csvPath + QStringLiteral(": ") + fileReadProblem(status));
            return BadInput;
        }
        // Refused before the rows are read: each takes memory while checked.
        const qint64 bound = csvRowBound(bytes);
        // The bound counts lines, not rows, so it may refuse a file that would fit: 900 rows with
        // one quoted line break each count as 1800 and need --max-rows 1800 or more. This is why
        // the message speaks of lines.
        if (bound > maxRows) {
            say(QStringLiteral("%1: %2 lines of rows, more than the %3 a run takes (--max-rows)")
                    .arg(csvPath)
                    .arg(bound)
                    .arg(maxRows));
            sayProgram(QStringLiteral("nothing was written or printed"));
            return BadInput;
        }
        CsvReadChoice choice;
        choice.encoding = parser.value(encodingOption);
        choice.columns.ignored = parser.values(ignoreColumnOption);
        choice.columns.ignoreUnknown = parser.isSet(ignoreUnknownOption);
        // A failure is read from problems further down and not from the return value, so that the
        // printer and the ribbons that could be read are still checked and told in the same run.
        ribbonsFromCsv(csvPath, bytes, project, &sources, &problems, choice, &notes);
        if (notes.encodingGuessed)
            say(csvPath + QStringLiteral(": not UTF-8 text; read as %1 (--encoding NAME reads it in another)")
                              .arg(notes.encoding));
    } else {
        // No CSV makes a run of one: the project as it is, its line left at 0.
        sources.push_back(project);
    }

    // As the window chooses: the named printer only, no name the default.
    const RunPrinter printer =
        runPrinter(printing, parser.isSet(printerOption) ? parser.value(printerOption) : folder.configuration.printerName);
    // Added to the problems instead of returned, and asked in a dry run as well: a dry run without
    // -o fails when the printer is not found.
    if (printing && printer.choice.status != PrinterChoice::Found)
        problems.push_back({QStringLiteral("tesvalun-batch"), 0, QString(), printer.choice.text()});
    const int resolution = printer.resolution;

    std::vector<PlannedRibbon> ribbons;
    std::vector<BatchProblem> warnings;
    // A 0 switches a limit off. The pixel limit holds for PNG files except previews, the side
    // limit for PNG files and previews alike, and PDF and printing have neither here. With no
    // sources there is nothing to plan, and the CSV's problems stop the run below.
    if (!sources.empty())
        planRibbons(sources, folder, resolution,
                    format == OutputFormat::Png && !parser.isSet(previewOption) ? MaxPngPixels : 0,
                    format == OutputFormat::Png ? MaxPngSidePixels : 0,
                    pictureRules(folder, parser.isSet(csvOption) ? parser.value(csvOption) : QString(),
                                 parser.isSet(anywhereOption)),
                    &ribbons,
                    &problems, &warnings);
    {
        QString why;
        // The result is null when no checker could be loaded. That is only a warning, though one
        // that stops a strict run like any other. The block around it releases the checker before
        // the ribbons are made. It must come before the findings are gathered, as the spelling's
        // are appended to the same lists.
        const std::unique_ptr<SpellChecker> spelling =
            loadShopSpelling(systemDictionaryFolder(), folder.path, folder.languageCode, &why);
        if (spelling)
            addSpellingProblems(ribbons, *spelling);
        else
            warnings.push_back({QStringLiteral("tesvalun-batch"), 0, QString(),
                                QStringLiteral("the spelling was not checked: ") + why});
    }
    // The check's findings, ribbon by ribbon; strict, every warning stops
    // the run.
    std::vector<std::vector<std::pair<bool, BatchProblem>>> findings(ribbons.size());
    std::vector<BatchProblem> checkErrors;
    const bool strict = strictness == CheckStrictness::Strict;
    // Each finding is kept twice: under its ribbon, for the dry run's listing, and among the
    // errors or warnings that decide the run.
    for (size_t i = 0; i < ribbons.size(); ++i) {
        for (const RibbonProblem &p : qAsConst(ribbons[i].checked)) {
            const bool error = stopsTheRun(p, printing, strictness);
            const BatchProblem message = checkProblem(ribbons[i], p, folder);
            findings[i].push_back({error, message});
            if (error)
                checkErrors.push_back(message);
            else
                warnings.push_back(message);
        }
    }
    // Also covers warnings tied to no ribbon's findings, such as a missing spelling check: strict
    // turns them into errors here, so that one alone ends the run with status 1.
    for (const BatchProblem &w : warnings) {
        if (strict)
            checkErrors.push_back(w);
        else
            say(w.text() + QStringLiteral(" (warning)"));
    }
    if (!problems.empty()) {
        for (const BatchProblem &p : problems)
            say(p.text());
        sayProgram(QStringLiteral("nothing was written or printed"));
        return BadInput;
    }
    // Said now but acted on later, so that a dry run can still list the ribbons before it fails.
    for (const BatchProblem &p : checkErrors)
        say(p.text());
    const int total = int(ribbons.size());

    const QStringList paths = format == OutputFormat::Png ? pngOutputPaths(output, total)
            : format == OutputFormat::Pdf                 ? QStringList(output)
                                                          : QStringList();
    // Every name is tried before the first is written: of 200 images none is made when the 150th
    // has a path that cannot be used. Printing has no paths and passes straight through.
    for (const QString &path : paths) {
        const QString why = outputPathProblem(path);
        if (!why.isEmpty()) {
            say(path + QStringLiteral(": ") + why);
            sayProgram(QStringLiteral("nothing was written"));
            return OutputFailed;
        }
    }

    if (dryRun) {
        // Skipped rows have no ribbon number, so a dash stands in its column.
        for (const int line : qAsConst(notes.blankLines))
            std::printf("-\t%s:%d\tblank row skipped\n", qUtf8Printable(csvPath), line);
        for (int i = 0; i < total; ++i) {
            std::printf("%s\n", qUtf8Printable(describeRibbon(i + 1, ribbons[size_t(i)])));
            // Whoever checks a run sees every file it reads from elsewhere.
            for (const QString &picture : qAsConst(ribbons[size_t(i)].picturesElsewhere))
                std::printf("\tpicture from elsewhere: %s\n", qUtf8Printable(picture));
            for (const auto &finding : findings[size_t(i)]) {
                const BatchProblem &p = finding.second;
                // Strict calls every finding an error, matching what the loop over the warnings
                // did with it. The key is left out with its colon when there is none.
                std::printf("\t%s: %s%s\n", finding.first || strict ? "error" : "warning",
                            p.key.isEmpty() ? "" : qUtf8Printable(p.key + QStringLiteral(": ")), qUtf8Printable(p.why));
            }
        }
        // A listing that did not reach its reader is no check at all.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            // The flush brings out failures that buffering hid, such as a full disk; ferror
            // remembers one from an earlier line.
            sayProgram(QStringLiteral("the listing could not be written: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
            return OutputFailed;
        }
        // Gives the status the check would give a real run, so a script can rely on the dry run's
        // result.
        if (!checkErrors.empty()) {
            sayProgram(QStringLiteral("the run would stop: %1 (--force makes them anyway)")
                           .arg(checkErrors.size() == 1 ? QStringLiteral("1 error") : QStringLiteral("%1 errors").arg(checkErrors.size())));
            return BadInput;
        }
        return Done;
    }
    if (!checkErrors.empty()) {
        sayProgram(QStringLiteral("nothing was written or printed"));
        return BadInput;
    }

    QString error;
    // One run to a name at a time; a second is refused before it writes.
    OutputLock lock;
    // Taken after the dry run has returned, since that writes nothing, and for files only. The
    // lock is a local of run, so it lasts until the ribbons are made and their outcome is told.
    if (!paths.isEmpty() && !lock.acquire(output, &error)) {
        say(output + QStringLiteral(": ") + error);
        sayProgram(QStringLiteral("nothing was written"));
        return OutputFailed;
    }
    Progress progress(total, quiet);
    // Set before the call, not after the first ribbon: from here on main can no longer promise
    // that nothing went out.
    outputStarted = true;
    // A failed of 0 or more in the outcome is the index of the ribbon that failed; a negative one
    // means all were made. The callback holds progress by reference, which outlives the call.
    const RunOutcome outcome = makeRibbons(ribbons, folder, format, output, parser.isSet(previewOption),
                                           printer.choice.queue, QFileInfo(projectPath).completeBaseName(),
                                           [&progress](int i) { progress.step(i); });
    progress.finish();
    // A PDF is one file for all ribbons, so it is told apart: no count of those that went out, as
    // none did.
    if (outcome.failed >= 0 && format == OutputFormat::Pdf) {
        say(output + QStringLiteral(": ") + outcome.error);
        sayProgram(QStringLiteral("no ribbon was written; an old %1 is as it was").arg(output));
        return OutputFailed;
    }
    if (outcome.failed >= 0) {
        const PlannedRibbon &ribbon = ribbons[size_t(outcome.failed)];
        QString origin = ribbon.file;
        if (ribbon.line > 0)
            origin += QLatin1Char(':') + QString::number(ribbon.line);
        say(origin + QStringLiteral(": ") + outcome.error);
        // With index 2 of 5 the message reads "ribbon 3 of 5 failed; ribbons 1 to 2 went out,
        // ribbons 3 to 5 did not": the failed one counts among those that did not.
        const int i = outcome.failed;
        sayProgram(QStringLiteral("ribbon %1 of %2 failed; %3")
                       .arg(i + 1)
                       .arg(total)
                       .arg(i == 0 ? QStringLiteral("no ribbon went out")
                                   : QStringLiteral("%1 went out, %2 did not")
                                         .arg(ribbonRange(1, i), ribbonRange(i + 1, total))));
        return OutputFailed;
    }
    // Both texts go into one arg call: put in one after the other, a "%2" inside the file's name
    // would be taken for the place of the list.
    if (!outcome.removed.isEmpty())
        sayProgram(QStringLiteral("removed the images of an earlier run to %1: %2")
                       .arg(output, outcome.removed.join(QStringLiteral(", "))));
    // Said where progress was: which jobs to look for in the queue.
    if (printing && !quiet && total > 1)
        sayProgram(QStringLiteral("%1 went out on %2 (%3)")
                       .arg(ribbonRange(1, total), printer.choice.queue,
                            outcome.firstJob == outcome.lastJob
                                ? QStringLiteral("job %1").arg(outcome.firstJob)
                                : QStringLiteral("jobs %1 first, %2 last").arg(outcome.firstJob).arg(outcome.lastJob)));
    // Warnings alone leave the status at 0, as does --force when it let errors through as
    // warnings.
    return Done;
}

// When the catch is reached run's locals are gone, which has freed their memory and cleared a live
// progress line, so the message starts on a line of its own.
int main(int argc, char *argv[])
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        // Said without allocating more.
        std::fputs(outputStarted ? "tesvalun-batch: out of memory while making the ribbons; the messages above "
                                   "say what went out\n"
                                 : "tesvalun-batch: out of memory while reading and checking the input; nothing was "
                                   "written or printed (try fewer rows per run)\n",
                   stderr);
        // Memory that ran out during the checks counts as bad input, since fewer rows may pass;
        // after output began it counts as failed output.
        return outputStarted ? OutputFailed : BadInput;
    }
}

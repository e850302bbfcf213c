/*
 * Starts the orders program either as a window on one working folder or as a command that copies
 * one order book into another. main() parses the options before any application object exists,
 * answers help and version at once, then branches: copying runs under a QCoreApplication, while
 * the window needs a folder that exists and a full QApplication. Problems are reported on standard
 * error and become the exit status; those a user may meet when starting from a menu are also shown
 * in a message box.
 */
#include "book/booklocation.h"
#include "book/orderbook.h"
#include "orders/orderswindow.h"

#include "core/jsonfile.h"
#include "core/languagefile.h"
#include "core/platformsetup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

namespace {

// Printed by --help. The exit statuses listed here must stay in step with the values returned by
// main() and copyBookCommand().
const char Description[] =
    "The day's orders at the counter: customers' orders and their ribbons in\n"
    "the order book pedidos.sqlite of the working folder, with previews, proofs,\n"
    "print runs, import of a day's CSV and export.\n"
    "\n"
    "The working folder is DIR with -d; otherwise the current folder when it\n"
    "holds Tesvalun.cnf; otherwise the window's installed one,\n"
    "${XDG_DATA_HOME:-~/.local/share}/tesvalun.\n"
    "\n"
    "With --copy-book, every order of the book FROM is copied into the book TO,\n"
    "which must hold none, and both are read again and compared order by order;\n"
    "no window opens. Each is a working folder (its pedidos.cnf or\n"
    "pedidos.sqlite), a settings file like pedidos.cnf, or a SQLite file.\n"
    "\n"
    "Exit status:\n"
    "  0  closed normally; or the book copied and found the same\n"
    "  1  the order book could not be opened; or the copy failed\n"
    "  2  wrong usage";

// Only an absolute XDG_DATA_HOME counts; unset, empty or relative values fall back to the home
// folder. With /data the result is /data/tesvalun, with data it is ~/.local/share/tesvalun.
QString installedFolder()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    const QString data = xdg.startsWith('/') ? QString::fromLocal8Bit(xdg) : QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/tesvalun");
}

// Returns the exit status for main(). Index 0 is FROM and index 1 is TO throughout.
int copyBookCommand(const QString &fromName, const QString &toName, bool quiet)
{
    BookLocation locations[2];
    OrderBook books[2];
    const QString names[2] = {fromName, toName};
    // FROM is resolved and opened before TO is touched, so a bad FROM returns before TO is opened.
    for (int i = 0; i < 2; ++i) {
        QString why;
        if (!bookLocationFromArgument(names[i], &locations[i], &why)) {
            std::fprintf(stderr, "tesvalun-pedidos: %s\n", qUtf8Printable(why));
            return 1;
        }
        // A file book is only created by the copy, never by a misspelt FROM.
        if (i == 0 && locations[0].engine == BookLocation::Engine::Sqlite && !QFileInfo::exists(locations[0].sqlitePath)) {
            std::fprintf(stderr, "tesvalun-pedidos: %s: no such book\n", qUtf8Printable(locations[0].sqlitePath));
            return 1;
        }
        if (!books[i].open(locations[i])) {
            std::fprintf(stderr, "tesvalun-pedidos: %s: %s\n", qUtf8Printable(locations[i].describe()),
                         qUtf8Printable(books[i].errorDetail()));
            return 1;
        }
    }
    // Compares the resolved locations, not the arguments, so a folder and the settings file inside
    // it can be recognised as one book. This counts as wrong usage, hence 2 and not 1.
    if (locations[0] == locations[1]) {
        std::fprintf(stderr, "tesvalun-pedidos: %s: FROM and TO are the same book\n",
                     qUtf8Printable(locations[0].describe()));
        return 2;
    }
    QString why;
    if (!copyBook(books[0], books[1], &why)) {
        std::fprintf(stderr, "tesvalun-pedidos: %s\n", qUtf8Printable(why));
        return 1;
    }
    // The count comes from reading TO again, not from a tally kept while copying; with quiet set
    // that extra read is skipped.
    if (!quiet)
        std::printf("%d orders copied from %s to %s and compared\n", int(books[1].allOrders().size()),
                    qUtf8Printable(locations[0].describe()), qUtf8Printable(locations[1].describe()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Registers the resources explicitly, which is needed when they are linked in from a static
    // library, since the linker may drop their automatic registration.
    Q_INIT_RESOURCE(tesvalun);
    // The options are read before the application object, which needs a
    // display: --help and --version work without one.
    QStringList arguments;
    // QCoreApplication::arguments() is not available yet, so the list is built by hand. The
    // program name stays at index 0, where the parser expects it.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication::setApplicationName(QStringLiteral("tesvalun-pedidos"));

    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOption(help);
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption folderOption({QStringLiteral("d"), QStringLiteral("folder")},
                                          QStringLiteral("Work in DIR."), QStringLiteral("DIR"));
    const QCommandLineOption copyOption(QStringLiteral("copy-book"), QStringLiteral("Copy the book FROM into TO."));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Say nothing unless something fails."));
    parser.addOptions({version, folderOption, copyOption, quietOption});
    // parse() reports errors through its result, whereas process() would exit by itself and needs
    // the application object. An unknown option therefore fails here even beside --help.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "tesvalun-pedidos: %s\nTry 'tesvalun-pedidos --help'.\n", qUtf8Printable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        // QCommandLineParser's own help needs the application object.
        std::printf("Usage: tesvalun-pedidos [-d DIR]\n"
                    "       tesvalun-pedidos --copy-book [-q] FROM TO\n\n%s\n\nOptions:\n"
                    "  -d, --folder DIR  Work in DIR.\n"
                    "      --copy-book   Copy the book FROM into TO and compare them.\n"
                    "  -q, --quiet       With --copy-book: say nothing unless it fails.\n"
                    "  -h, --help        Show this help and exit.\n"
                    "  -V, --version     Show the version and exit.\n\n"
                    "See tesvalun-pedidos(1).\n",
                    Description);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("tesvalun-pedidos %s\n", TESVALUN_VERSION);
        return 0;
    }
    // Handled before the folder is worked out, so -d plays no part in a copy.
    if (parser.isSet(copyOption)) {
        const QStringList books = parser.positionalArguments();
        if (books.size() != 2) {
            std::fprintf(stderr, "tesvalun-pedidos: --copy-book takes FROM and TO\nTry 'tesvalun-pedidos --help'.\n");
            return 2;
        }
        // No window opens, so the core application is enough and a copy runs without a display.
        QCoreApplication app(argc, argv);
        return copyBookCommand(books.at(0), books.at(1), parser.isSet(quietOption));
    }
    // Outside a copy, bare words are refused: a folder must be given with -d, not as a plain
    // argument.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "tesvalun-pedidos: unexpected argument %s\nTry 'tesvalun-pedidos --help'.\n",
                     qUtf8Printable(parser.positionalArguments().first()));
        return 2;
    }
    QString folder = parser.value(folderOption);
    // The current folder is chosen only if it holds Tesvalun.cnf.
    if (folder.isEmpty())
        folder = QFileInfo::exists(QStringLiteral("Tesvalun.cnf")) ? QDir::currentPath() : installedFolder();
    const bool given = parser.isSet(folderOption);
    // Has to come before either QApplication below, since the platform integration is chosen when
    // that object is constructed.
    preferNoOpenGLIntegration();
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "tesvalun-pedidos: %s: no such folder\n", qUtf8Printable(folder));
        // A folder named on the command line is reported on standard error alone, without needing
        // a display.
        if (given)
            return 2;
        // Started from the menu before the window ever ran: the folder the
        // window's launcher makes does not exist yet. Said on screen, in the
        // words of the shipped language file.
        QApplication app(argc, argv);
        // applicationDirPath() needs the application object just made. For a program in /usr/bin
        // the file read is /usr/share/tesvalun/es.lng, because the working folder that would hold
        // a copy is the very thing that is absent.
        const QJsonObject language = readJsonObjectFile(QCoreApplication::applicationDirPath()
                                                        + QStringLiteral("/../share/tesvalun/es.lng"));
        const QString text = languageText(language, QStringLiteral("PedSinCarpeta"));
        QMessageBox::critical(nullptr, languageText(language, QStringLiteral("PedTitulo")),
                              text.isEmpty() ? folder : text.arg(folder));
        return 2;
    }
    // Made absolute before the current folder changes. Started in /home with -d shop, this gives
    // /home/shop; left relative, it would mean /home/shop/shop after setCurrent().
    folder = QDir(folder).absolutePath();
    QApplication app(argc, argv);
    // Projects and pictures are found from the working folder, as the window
    // finds them.
    QDir::setCurrent(folder);

    // Declared after the application, so it is destroyed before it, as widgets must be.
    OrdersWindow window(folder);
    QString message;
    // The book is opened before the window is shown. On failure the reason goes to both the
    // terminal and a message box, and the event loop never starts.
    if (!window.openBook(&message)) {
        std::fprintf(stderr, "tesvalun-pedidos: %s\n", qUtf8Printable(message));
        QMessageBox::critical(nullptr, window.windowTitle(), message);
        return 1;
    }
    window.showMaximized();
    return app.exec();
}

/*
 * Holds the state that the fuzz targets share between inputs: an application object, a temporary
 * folder and one main window, made once and then reused. window() runs initialize() first and then
 * builds the window from inside the folder. The file helpers and InWorkingFolder dereference the
 * folder pointer without a test, so window() has to run before them; the targets see to that in
 * LLVMFuzzerInitialize. After each render checkRender() compares the window's fields with its
 * canvas and preview label, and a broken expectation ends the process through fail().
 */
#include "fuzz/fuzzsupport.h"

#include "app/mainwindow.h"
#include "core/ribbonpainter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <memory>

namespace fuzz {

namespace {

// Doubles as the flag that set-up has been done. It is never deleted, nor is the window.
QApplication *application = nullptr;
// QTemporaryDir removes its directory when destroyed, so this object has to last as long as
// anything uses the path.
std::unique_ptr<QTemporaryDir> folder;
MainWindow *mainWindow = nullptr;

// The toolkit's warnings (unknown font families, unreadable pictures) are
// expected by the thousand and would only slow the run down.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only a fatal message is printed and stops the run; warnings and critical messages are
    // dropped.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

const char *const LanguageFile = R"({
    "Nuevo": "Nuevo", "Abrir": "Abrir", "Guardar": "Guardar", "Filename": "Fichero:",
    "Horizontal": "Horizontal", "Vertical": "Vertical",
    "Izquierda": "Izquierda", "Centro": "Centro", "Derecha": "Derecha"
})";

const char *const DefaultProject = R"({
    "CLargo": 0, "CAlto": 0, "CCenefa": 1, "CTotal": 0, "Orientacion": 0,
    "LAltura1": 0, "Posicion1": 1, "Fuente1": "DejaVu Sans", "Bold1": 0, "Italic1": 0,
    "Mayus1": 0, "LAjuste1": 0, "Texto1": "Felicidades", "LAltura2": 0, "Posicion2": 1,
    "Fuente2": "DejaVu Serif", "Bold2": 0, "Italic2": 2, "Mayus2": 0, "LAjuste2": 0,
    "Texto2": "de tus amigos", "IMGD": 0, "IAltura1": 0, "IImagen1": "", "IAjuste1": 0,
    "IEspacio1": 0, "ISituacion1": 0, "IOrientacion1": 0, "IMGT": 0, "IAltura2": 0,
    "IImagen2": "", "IAjuste2": 0, "IEspacio2": 0, "ISituacion2": 0, "IOrientacion2": 0
})";

QImage borderPicture()
{
    QImage border(48, 16, QImage::Format_RGB32);
    border.fill(Qt::white);
    QPainter p(&border);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 40, 40));
    p.drawEllipse(QRect(4, 2, 12, 12));
    p.drawRect(QRect(24, 6, 20, 4));
    return border;
}

} // namespace

// Makes the application and the working folder, once.
static void initialize()
{
    if (application)
        return;
    // Installed before the application is built, so that messages from its start-up pass through
    // the filter too.
    qInstallMessageHandler(quietMessages);
    // The platform is read when QApplication is constructed, so the default must be set before
    // that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        fail("temporary working folder", __FILE__, __LINE__);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));

    // The toolkit keeps references to argc and argv for the whole run, and
    // libFuzzer's options are none of its business.
    static int argc = 1;
    // argv needs writable characters, hence an array and not a string literal. The closing nullptr
    // is not counted in argc.
    static char name[] = "tesvalun-fuzz";
    static char *argv[] = {name, nullptr};
    application = new QApplication(argc, argv);

    QDir(folder->path()).mkpath(QStringLiteral("imagenes"));
    QDir(folder->path()).mkpath(QStringLiteral("proyectos"));
    // The folder's files are written before initialize() returns, so they are in place when
    // window() constructs MainWindow.
    borderPicture().save(folder->path() + QStringLiteral("/cenefa.png"), "PNG");
    writeFile(QStringLiteral("es.lng"), LanguageFile);
    writeFile(QStringLiteral("en.lng"), LanguageFile);
    writeFile(QStringLiteral("Tesvalun.cnf"), DefaultProject);
}

MainWindow &window()
{
    initialize();
    if (!mainWindow) {
        // Restores the earlier current folder at the end of this block, after settle() has handled
        // the events that show() posted.
        const InWorkingFolder here;
        mainWindow = new MainWindow;
        mainWindow->show();
        settle();
    }
    return *mainWindow;
}

InWorkingFolder::InWorkingFolder()
    : previous(QDir::currentPath())
{
    if (!QDir::setCurrent(folder->path()))
        fail("entering the working folder", __FILE__, __LINE__);
}

InWorkingFolder::~InWorkingFolder()
{
    QDir::setCurrent(previous);
}

QString workingFolder()
{
    return folder->path();
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = folder->path() + QLatin1Char('/') + name;
    QFile file(path);
    // Truncation matters because names are reused from one input to the next: a short file must
    // not keep the tail of a longer one. A partial write counts as failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("writing a fuzz input file", __FILE__, __LINE__);
    return path;
}

void removeFile(const QString &name)
{
    QFile::remove(folder->path() + QLatin1Char('/') + name);
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives the same empty result as an empty file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void settle()
{
    // processEvents() alone does not deliver deferred deletions outside a running event loop, so
    // they are sent explicitly, for any receiver, before the rest.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void checkRender(MainWindow &w)
{
    FUZZ_CHECK(w.ribbonImage != nullptr);
    const QImage &canvas = *w.ribbonImage;
    // The same limit test decides which outcome is right: a two-colour canvas of exactly the
    // laid-out size, or a null image.
    if (canvasFits(w.ribbonWidthPx, w.ribbonHeightPx)) {
        FUZZ_CHECK(canvas.width() == w.ribbonWidthPx);
        FUZZ_CHECK(canvas.height() == w.ribbonHeightPx);
        FUZZ_CHECK(canvas.format() == QImage::Format_Mono);
        FUZZ_CHECK(canvas.colorCount() == 2);
    } else {
        FUZZ_CHECK(canvas.isNull());
    }
    const QLabel *shown = w.findChild<QLabel *>(QStringLiteral("ShowRender"));
    FUZZ_CHECK(shown != nullptr);
#if QT_VERSION >= QT_VERSION_CHECK(5, 15, 0)
    const QPixmap pixmap = shown->pixmap(Qt::ReturnByValue);
#else
    // Before Qt 5.15 the label returns a pointer, which is null when it shows no pixmap.
    const QPixmap pixmap = shown->pixmap() ? *shown->pixmap() : QPixmap();
#endif
    // A missing preview is accepted even beside a valid canvas, but a preview without a canvas is
    // not.
    if (!pixmap.isNull()) {
        FUZZ_CHECK(!canvas.isNull());
        FUZZ_CHECK(pixmap.width() <= shown->width() && pixmap.height() <= shown->height());
    }
}

void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    // Aborting, unlike a normal exit, makes libFuzzer report a crash and keep the input that led
    // to it.
    std::abort();
}

} // namespace fuzz

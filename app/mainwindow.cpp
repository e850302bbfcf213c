#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/phrasecompleter.h"
#include "app/spellingstatus.h"
#include "core/languagefile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QTranslator>
#include <QUrl>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , imgPath(QDir::currentPath() + QStringLiteral("/imagenes"))
    , prjPath(QDir::currentPath() + QStringLiteral("/proyectos"))
    , ui(std::make_unique<Ui::MainWindow>())
{
    setWindowTitle(QStringLiteral("TESVALUN \u2013 VORDANE"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tesvalun.png")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowState(Qt::WindowMaximized);
    ui->setupUi(this);
    // The form's resize() drops the maximised state set just before it.
    setWindowState(windowState() | Qt::WindowMaximized);
    ui->ShowRender->installEventFilter(this);
    ui->CTotal->setStyleSheet(QStringLiteral("QDoubleSpinBox  { color: red; }"));
    phrases1 = new PhraseCompleter(ui->Texto1);
    phrases2 = new PhraseCompleter(ui->Texto2);
    spelling = new SpellingStatus(ui->statusbar, {ui->Texto1, ui->Texto2}, this);
    connect(spelling, &SpellingStatus::checked, this, &MainWindow::refreshRibbonProblems);

    // The first family appended selects itself in each list, and that
    // selection already composes a preview.
    const QStringList families = QFontDatabase().families();
    for (const QString &family : families) {
        ui->Fuente1->addItem(family);
        ui->Fuente2->addItem(family);
    }

    loadConfiguration();

    ui->Languages->addItem(QStringLiteral("Espa\u00f1ol"));
    ui->Languages->addItem(QStringLiteral("English"));
    ui->Languages->setCurrentIndex(languageIndex);
    switch (ui->Languages->currentIndex()) {
    case 0: applyLanguage(QStringLiteral("es")); break;
    case 1: applyLanguage(QStringLiteral("en")); break;
    default: break;
    }

    loadProject(QDir::currentPath() + QStringLiteral("/Tesvalun.cnf"));
    // The dictionary is read once the window runs, not before its first
    // preview.
    spelling->start();
}

MainWindow::~MainWindow() = default;

namespace {

// Whether the desktop names a program for PDF files. Without xdg-utils there
// is nobody to ask, and opening the help is tried all the same.
bool desktopOpensPdf()
{
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true;
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(query, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return true;
    }
    return !process.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

void MainWindow::on_Ayuda_clicked()
{
    const QString path = QDir::currentPath() + QStringLiteral("/help.pdf");
    const QString code = languageCodeForIndex(ui->Languages->currentIndex());
    const auto tell = [&](const QString &key, const QString &fallback) {
        QMessageBox box(QMessageBox::Information, interfaceMessage(code, QStringLiteral("AyudaTitulo"),
                                                                   QStringLiteral("Ayuda")),
                        interfaceMessage(code, key, fallback).arg(QDir::toNativeSeparators(path)), QMessageBox::Ok,
                        this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    // Otherwise the click would seem to do nothing at all.
    if (!QFileInfo(path).isFile()) {
        tell(QStringLiteral("ErrorAyudaFalta"), QStringLiteral("No se encuentra la ayuda %1."));
        return;
    }
    if (!desktopOpensPdf() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        tell(QStringLiteral("ErrorAyuda"),
             QStringLiteral("No se ha podido abrir la ayuda %1: no hay ning\u00fan programa instalado que abra "
                            "ficheros PDF."));
}

void MainWindow::on_MainWindow_destroyed()
{
}

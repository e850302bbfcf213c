#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/phrasecompleter.h"
#include "app/spellingstatus.h"

#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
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

void MainWindow::on_Ayuda_clicked()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::currentPath() + QStringLiteral("/help.pdf")));
}

void MainWindow::on_MainWindow_destroyed()
{
}

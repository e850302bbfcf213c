// The settings dialog, opened from the main window as the operator opens it,
// against a real CUPS scheduler of the test's own.

#include "app/mainwindow.h"
#include "app/settings.h"
#include "ui_mainwindow.h"
#include "ui_settings.h"

#include "cups/privatecups.h"
#include "core/languagefile.h"
#include "storagetesthelpers.h"

#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPrinterInfo>
#include <QPushButton>
#include <QMessageBox>
#include <QtTest>

#include <climits>
#include <functional>
#include <memory>

namespace {

// Upper limit, one minute, on the wait for the scheduler to finish a print job.
const int JobTimeoutMs = 60000;

// The texts the dialog takes from a language file.
struct DialogTexts
{
    // Filled by position in textsOf and textsIn, so a change of order here has to be made in both.
    QString title, printer, maxLength, pictures, designs;
};

DialogTexts textsOf(const Settings &d)
{
    return {d.windowTitle(), d.ui->LPrinter->text(), d.ui->LMaxLong->text(), d.ui->LImagefolder->text(),
            d.ui->LProjectsFolder->text()};
}

// The expected texts, looked up in the language file under the names the dialog's texts go by. An
// empty code reads the file called ".lng"; when there is none the texts come back empty.
DialogTexts textsIn(const QString &code)
{
    const QJsonObject file = readLanguageFile(code);
    return {languageText(file, QStringLiteral("Configuracin")), languageText(file, QStringLiteral("LPrinter")),
            languageText(file, QStringLiteral("LMaxLong")), languageText(file, QStringLiteral("LImagefolder")),
            languageText(file, QStringLiteral("LProjectsFolder"))};
}

// The exact bytes OK should leave in app.cnf. QJsonObject keeps its keys sorted, so the order in
// which the members are listed here does not affect the result.
QByteArray appCnf(const QString &printer, int maxDriver, const QString &imgPath, const QString &prjPath)
{
    const QJsonObject app {{QStringLiteral("Printer"), printer},
                           {QStringLiteral("MaxDriver"), maxDriver},
                           {QStringLiteral("ImgPath"), imgPath},
                           {QStringLiteral("PrjPath"), prjPath}};
    return textModeBytes(QJsonDocument(app).toJson(QJsonDocument::Indented));
}

// An app.cnf as a person might have written it: compact, with a member the
// program does not know.
const QByteArray HandWrittenAppCnf =
    "{\"Printer\":\"Tesvalun_B\",\"MaxDriver\":640,\"ImgPath\":\"/srv/imagenes\",\"PrjPath\":\"/srv/proyectos\","
    "\"Nota\":\"taller\"}";

} // namespace

// Most tests here build a MainWindow, open its settings dialog through openSettings, act on the
// form and then compare the window's members and the bytes of app.cnf. They share one scheduler
// and one working folder for the whole run: init removes app.cnf and .lng before each row, but
// queues and language files stay as the last test left them. So a test that changes those puts
// them back, and the one that removes the queues comes last. A file the window should read has to
// be written before the MainWindow is built.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void formIsBuiltAsDesigned();
    void listsTheSchedulersPrinters();
    void fillsTheFormFromTheMainWindow_data();
    void fillsTheFormFromTheMainWindow();
    void okStoresAndSavesTheValues_data();
    void okStoresAndSavesTheValues();
    void okWithoutChangesRewritesAppCnf();
    void okTellsWhenAppCnfCannotBeSaved_data();
    void okTellsWhenAppCnfCannotBeSaved();
    void closingWithoutOkChangesNothing_data();
    void closingWithoutOkChangesNothing();
    void textsFollowTheMainWindowsLanguage_data();
    void textsFollowTheMainWindowsLanguage();
    void resizingLeavesTheContentsInPlace_data();
    void resizingLeavesTheContentsInPlace();
    void readsThePrinterListAtEveryOpening();
    void nextPrintGoesToTheChosenPrinter();
    // Removes every queue, so it runs last.
    void uninstalledPrinterSurvivesOk_data();
    void uninstalledPrinterSurvivesOk();
    void withoutPrintersOkKeepsTheConfiguredName();

private:
    // Presses Configuracin and runs the action on the dialog it opens; the
    // number of dialogs seen.
    int openSettings(MainWindow &w, const std::function<void(Settings *)> &action);

    // A pointer because the folder is made in initTestCase and removed in cleanupTestCase, not
    // with the test object.
    std::unique_ptr<WorkFolder> folder;
    // Shared by all tests: a queue added or removed in one shows up in the printer lists of those
    // that follow.
    PrivateCups cups;
};

// The scheduler is started first, before anything asks Qt for printers. When a check fails here
// QTest runs none of the tests, so they can rely on both queues and both language files.
void TestSettings::initTestCase()
{
    QVERIFY2(cups.startWithQueues({QueueA, QueueB}), qPrintable(cups.errorString()));

    folder = std::make_unique<WorkFolder>();
    QVERIFY(folder->isValid());
    QVERIFY(folder->copy(fixturePath(QStringLiteral("print/es.lng")), QStringLiteral("es.lng")));
    QVERIFY(folder->copy(fixturePath(QStringLiteral("print/en.lng")), QStringLiteral("en.lng")));
}

// QTest calls this before each row, not just each test, so every MainWindow starts without
// settings unless the row writes some. QFile::remove does not delete a folder; a test that puts
// one under app.cnf's name has to clear it itself.
void TestSettings::init()
{
    QFile::remove(folder->file(QStringLiteral("app.cnf")));
    QFile::remove(folder->file(QStringLiteral(".lng")));
}

void TestSettings::cleanupTestCase()
{
    folder.reset();
    cups.stop();
}

// The click does not return until the modal dialog is closed, so the driver must exist beforehand
// to run the action from inside that wait. The actions passed in therefore end by closing the
// dialog. Callers compare the count with 1, because checks inside an action that never ran would
// otherwise pass unseen. A failed QVERIFY or QCOMPARE in an action leaves only that lambda, not
// the test.
int TestSettings::openSettings(MainWindow &w, const std::function<void(Settings *)> &action)
{
    ModalDriver<Settings> driver(action);
    w.ui->Configuracin->click();
    return driver.count();
}

void TestSettings::formIsBuiltAsDesigned()
{
    // Built directly, with no main window and no fillForm, so what is checked is the bare form.
    Settings d;
    QCOMPARE(d.metaObject()->className(), "Settings");
    QCOMPARE(d.objectName(), QStringLiteral("Settings"));
    QCOMPARE(d.size(), QSize(400, 300));
    QCOMPARE(d.windowTitle(), QStringLiteral("Configuraci\u00f3n"));
    QCOMPARE(d.windowFlags(), QDialog().windowFlags());
    // With no layout on the dialog itself, the inner widget keeps the fixed geometry checked
    // below; resizingLeavesTheContentsInPlace relies on this.
    QVERIFY(!d.layout());
    // The name has the on_object_signal form by which Qt connects slots to child widgets. Renaming
    // the slot or the button box would break such a connection without a compile error.
    const int slot = d.metaObject()->indexOfSlot("on_buttonBox_accepted()");
    QVERIFY(slot >= 0);
    QCOMPARE(d.metaObject()->method(slot).access(), QMetaMethod::Private);

    const Ui::Settings &ui = *d.ui;
    QCOMPARE(ui.layoutWidget->parentWidget(), &d);
    QCOMPARE(ui.layoutWidget->geometry(), QRect(30, 10, 341, 271));
    QCOMPARE(ui.layoutWidget->layout(), ui.verticalLayout_2);
    QCOMPARE(ui.verticalLayout_2->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(ui.verticalLayout_2->count(), 2);
    QCOMPARE(ui.verticalLayout_2->itemAt(0)->layout(), ui.verticalLayout);
    QCOMPARE(ui.verticalLayout_2->itemAt(1)->widget(), ui.buttonBox);

    // Top to bottom as shown. One entry is a layout and the rest are widgets, hence the common
    // QObject type.
    const QList<QObject *> column {ui.LPrinter, ui.Impresora, ui.LMaxLong, ui.horizontalLayout,
                                   ui.LImagefolder, ui.Imagenes, ui.LProjectsFolder, ui.Desinys};
    QCOMPARE(ui.verticalLayout->count(), column.size());
    for (int i = 0; i < column.size(); ++i) {
        QLayoutItem *item = ui.verticalLayout->itemAt(i);
        // An item that holds a nested layout has no widget. The cast gives both branches a common
        // type, since QWidget and QLayout pointers do not convert to each other.
        QObject *held = item->widget() ? static_cast<QObject *>(item->widget()) : item->layout();
        QCOMPARE(held, column.at(i));
    }
    QCOMPARE(ui.horizontalLayout->count(), 2);
    QCOMPARE(ui.horizontalLayout->itemAt(0)->widget(), ui.MaxDriver);
    QCOMPARE(ui.horizontalLayout->itemAt(1)->widget(), ui.label_3);
    const QList<QWidget *> widgets {ui.LPrinter, ui.Impresora, ui.LMaxLong, ui.MaxDriver, ui.label_3,
                                    ui.LImagefolder, ui.Imagenes, ui.LProjectsFolder, ui.Desinys, ui.buttonBox};
    // Layouts do not become parents of widgets: even those in the nested horizontal layout belong
    // to the inner widget.
    for (QWidget *widget : widgets)
        QCOMPARE(widget->parentWidget(), ui.layoutWidget);

    QCOMPARE(ui.LPrinter->text(), QStringLiteral("Impresora"));
    QCOMPARE(ui.LMaxLong->text(), QStringLiteral("Longitud M\u00e1xima del driver"));
    QCOMPARE(ui.label_3->text(), QStringLiteral("Cm"));
    QCOMPARE(ui.LImagefolder->text(), QStringLiteral("Carpeta Imagenes"));
    QCOMPARE(ui.LProjectsFolder->text(), QStringLiteral("Carpeta Dise\u00f1os"));
    QVERIFY(!ui.Impresora->isEditable());
    // Far above the largest int, so the field accepts lengths that the window's int member cannot
    // hold; okStoresAndSavesTheValues covers that case.
    QCOMPARE(ui.MaxDriver->maximum(), 999999999999.0);
    QCOMPARE(ui.MaxDriver->minimum(), 0.0);
    QCOMPARE(ui.MaxDriver->decimals(), 2);
    QCOMPARE(ui.MaxDriver->singleStep(), 1.0);
    QCOMPARE(ui.buttonBox->orientation(), Qt::Horizontal);
    QCOMPARE(ui.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // These stay empty until the dialog is filled from a main window.
    QVERIFY(d.imgPath.isEmpty() && d.prjPath.isEmpty() && d.printerName.isEmpty() && d.languageCode.isEmpty());
}

void TestSettings::listsTheSchedulersPrinters()
{
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    // Shows first that Qt sees exactly the test's own queues. A printer from the machine's real
    // scheduler would upset the lists and indexes expected in the later tests.
    QCOMPARE(installed, QStringList({QueueA, QueueB}));
    Settings d;
    QStringList listed;
    for (int i = 0; i < d.ui->Impresora->count(); ++i)
        listed << d.ui->Impresora->itemText(i);
    QCOMPARE(listed, installed);
    QCOMPARE(d.ui->Impresora->currentIndex(), 0);
}

void TestSettings::fillsTheFormFromTheMainWindow_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<int>("maxDriver");
    QTest::addColumn<QString>("shownPrinter");
    QTest::addColumn<double>("shownMaxDriver");

    QTest::newRow("installed printer") << QueueB << 1234 << QueueB << 1234.0;
    QTest::newRow("printer not installed") << QStringLiteral("Vieja") << 800 << QStringLiteral("Vieja (no instalada)")
                                           << 800.0;
    // Names are matched with case: tesvalun_b is not taken for the installed Tesvalun_B and gets
    // the mark.
    QTest::newRow("name differing in case") << QStringLiteral("tesvalun_b") << 800
                                            << QStringLiteral("tesvalun_b (no instalada)") << 800.0;
    // With no name configured there is nothing to mark, and the first installed printer is shown.
    QTest::newRow("no printer configured") << QString() << 5 << QueueA << 5.0;
    // The field's minimum is 0, so -20 is shown as 0.
    QTest::newRow("negative length") << QueueB << -20 << QueueB << 0.0;
    QTest::newRow("largest length") << QueueA << INT_MAX << QueueA << double(INT_MAX);
}

void TestSettings::fillsTheFormFromTheMainWindow()
{
    QFETCH(QString, printer);
    QFETCH(int, maxDriver);
    QFETCH(QString, shownPrinter);
    QFETCH(double, shownMaxDriver);

    MainWindow w;
    // Set on the window after it was built, with no app.cnf present, so the dialog can only have
    // these values from the window's members.
    w.printerName = printer;
    w.maxDriver = maxDriver;
    w.imgPath = QStringLiteral("/srv/im\u00e1genes");
    w.prjPath = QStringLiteral("/srv/dise\u00f1os");
    // Becomes null when the dialog is destroyed, which is how the last check tells whether it was
    // deleted or just hidden.
    QPointer<Settings> seen;
    const int opened = openSettings(w, [&](Settings *d) {
        seen = d;
        QVERIFY(d->isModal());
        // The dialog has no parent, so the main window would not delete it as a child; it has to
        // be gone by the time the click returns.
        QCOMPARE(d->parentWidget(), nullptr);
        QCOMPARE(d->mainWindow, &w);
        QCOMPARE(d->ui->Impresora->currentText(), shownPrinter);
        QCOMPARE(d->ui->MaxDriver->value(), shownMaxDriver);
        QCOMPARE(d->ui->Imagenes->text(), w.imgPath);
        QCOMPARE(d->ui->Desinys->text(), w.prjPath);
        d->reject();
    });
    QCOMPARE(opened, 1);
    QVERIFY2(!seen, "the dialog outlived its opening");
}

void TestSettings::okStoresAndSavesTheValues_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");

    // Decimals are cut off, not rounded: 250.75 gives 250, and 800.99 in the next row gives 800,
    // not 801.
    QTest::newRow("250.75") << QStringLiteral("250.75") << 250;
    QTest::newRow("800.99") << QStringLiteral("800.99") << 800;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("largest int") << QStringLiteral("2147483647") << INT_MAX;
    // Past what the member holds: kept at the largest int rather than wrapped.
    QTest::newRow("twelve nines") << QStringLiteral("999999999999") << INT_MAX;
}

void TestSettings::okStoresAndSavesTheValues()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);

    MainWindow w;
    w.printerName = QueueA;
    // Differs from each stored value in the table, so a length that was not taken over cannot
    // pass.
    w.maxDriver = 1000;
    const QString pictures = QStringLiteral("/srv/fotos de boda");
    QCOMPARE(openSettings(w, [&](Settings *d) {
                 // Selected so that the typed digits replace the 1000 already in the field.
                 d->ui->MaxDriver->selectAll();
                 QTest::keyClicks(d->ui->MaxDriver, typed);
                 // The keys pass through the field's own validation. This shows that the whole
                 // text was accepted, so a wrong stored value below comes from the conversion and
                 // not from the typing.
                 QCOMPARE(d->ui->MaxDriver->value(), typed.toDouble());
                 d->ui->Impresora->setCurrentIndex(d->ui->Impresora->findText(QueueB));
                 d->ui->Imagenes->selectAll();
                 QTest::keyClicks(d->ui->Imagenes, pictures);
                 // An emptied path is a valid entry: it is stored and saved as an empty string,
                 // and the old path does not come back.
                 d->ui->Desinys->clear();
                 d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
                 // The dialog's own copies stay as they were.
                 QCOMPARE(d->maxDriver, 1000);
                 // OK writes to the main window's members, not to the dialog's. Code that reads
                 // the dialog's fields after OK still gets the values it was opened with.
                 QCOMPARE(d->printerName, QueueA);
             }),
             1);
    QCOMPARE(w.maxDriver, stored);
    QCOMPARE(w.printerName, QueueB);
    QCOMPARE(w.imgPath, pictures);
    QCOMPARE(w.prjPath, QString());
    QCOMPARE(fileBytes(folder->file(QStringLiteral("app.cnf"))), appCnf(QueueB, stored, pictures, QString()));
}

void TestSettings::okWithoutChangesRewritesAppCnf()
{
    QVERIFY(folder->write(QStringLiteral("app.cnf"), HandWrittenAppCnf));
    MainWindow w;
    // Shows that the window did read the hand-written file, so what OK saves below comes from
    // there.
    QCOMPARE(w.printerName, QueueB);
    QCOMPARE(openSettings(w, [](Settings *d) { d->ui->buttonBox->button(QDialogButtonBox::Ok)->click(); }), 1);
    QCOMPARE(w.printerName, QueueB);
    QCOMPARE(w.maxDriver, 640);
    // The file is written anew from the four known values: it comes out indented and the unknown
    // member Nota is gone.
    QCOMPARE(fileBytes(folder->file(QStringLiteral("app.cnf"))),
             appCnf(QueueB, 640, QStringLiteral("/srv/imagenes"), QStringLiteral("/srv/proyectos")));
}

void TestSettings::okTellsWhenAppCnfCannotBeSaved_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("start");

    // %1 stands for the path of app.cnf; the text ends in a colon because a reason follows it.
    QTest::newRow("Spanish") << 0 << QStringLiteral("Configuración (prueba)") << QStringLiteral("Prueba: no se guardó %1: ");
    QTest::newRow("English") << 1 << QStringLiteral("Settings (test)") << QStringLiteral("Test: %1 not saved: ");
}

// As root no permission stops a write, so a folder takes app.cnf's name.
void TestSettings::okTellsWhenAppCnfCannotBeSaved()
{
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, start);

    // Made before the window is built, so the name is already taken when OK tries to save.
    QVERIFY(folder->makeFolder(QStringLiteral("app.cnf")));
    // Needed because init cannot remove a folder. It also runs when a check fails and returns
    // early, so later tests do not find the folder in their way.
    const auto removeFolder = qScopeGuard([this] { QDir(folder->file(QStringLiteral("app.cnf"))).removeRecursively(); });
    MainWindow w;
    w.ui->Languages->setCurrentIndex(language);
    // The message comes while OK's click runs, inside the driver's own
    // timer, which does not fire again meanwhile; another one answers it.
    QStringList told;
    QCOMPARE(openSettings(w, [&](Settings *d) {
                 d->ui->MaxDriver->setValue(432);
                 // Local to the action, so it stops and its connection ends when the action
                 // returns. The lambda's reference to told stays valid throughout.
                 QTimer answer;
                 answer.setInterval(5);
                 QObject::connect(&answer, &QTimer::timeout, [&told]() {
                     // Before the message appears the active modal widget is the settings dialog;
                     // the cast fails for it and the tick does nothing.
                     if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                         // Three entries for each box, so a size of 3 afterwards means that
                         // exactly one message was shown.
                         told << box->windowTitle() << box->text()
                              << (box->icon() == QMessageBox::Warning && box->textFormat() == Qt::PlainText
                                          ? QStringLiteral("plain warning")
                                          : QStringLiteral("other"));
                         box->accept();
                     }
                 });
                 // Has to run before the click, which does not return until the message box has
                 // been answered.
                 answer.start();
                 d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
             }),
             1);
    QCOMPARE(told.size(), 3);
    QCOMPARE(told.at(0), title);
    QCOMPARE(told.at(2), QStringLiteral("plain warning"));
    const QString prefix = start.arg(QDir::toNativeSeparators(folder->file(QStringLiteral("app.cnf"))));
    // The text must go on past the prefix, so the reason for the failure cannot be empty. Its
    // wording depends on the system and is not compared.
    QVERIFY2(told.at(1).startsWith(prefix) && told.at(1).size() > prefix.size(), qPrintable(told.at(1)));
    // In use for the rest of the run; the folder as it was.
    QCOMPARE(w.maxDriver, 432);
    QVERIFY(QFileInfo(folder->file(QStringLiteral("app.cnf"))).isDir());
}

void TestSettings::closingWithoutOkChangesNothing_data()
{
    // 0, 1 and 2 select the way of closing in the switch of the test.
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("window closed") << 2;
}

void TestSettings::closingWithoutOkChangesNothing()
{
    QFETCH(int, how);

    QVERIFY(folder->write(QStringLiteral("app.cnf"), HandWrittenAppCnf));
    MainWindow w;
    // Noted inside the action, right after the closing step, because the dialog may be gone once
    // openSettings returns.
    bool hidden = false;
    QCOMPARE(openSettings(w, [&](Settings *d) {
                 d->ui->MaxDriver->selectAll();
                 QTest::keyClicks(d->ui->MaxDriver, QStringLiteral("12"));
                 // The configured printer is the second queue, so index 0 is a real change that
                 // must be dropped.
                 d->ui->Impresora->setCurrentIndex(0);
                 d->ui->Imagenes->setText(QStringLiteral("/otra"));
                 d->ui->Desinys->clear();
                 switch (how) {
                 case 0: d->ui->buttonBox->button(QDialogButtonBox::Cancel)->click(); break;
                 case 1: QTest::keyClick(d, Qt::Key_Escape); break;
                 default: d->close(); break;
                 }
                 hidden = !d->isVisible();
             }),
             1);
    QVERIFY(hidden);
    // The compact form and the Nota member are still there, so the file was not written at all;
    // even saving the old values would have changed its bytes.
    QCOMPARE(fileBytes(folder->file(QStringLiteral("app.cnf"))), HandWrittenAppCnf);
    QCOMPARE(w.printerName, QueueB);
    QCOMPARE(w.maxDriver, 640);
    QCOMPARE(w.imgPath, QStringLiteral("/srv/imagenes"));
    QCOMPARE(w.prjPath, QStringLiteral("/srv/proyectos"));
}

void TestSettings::textsFollowTheMainWindowsLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("dotLng"); // a file named ".lng" in the working folder

    QTest::newRow("Spanish") << 0 << QStringLiteral("es") << false;
    QTest::newRow("English") << 1 << QStringLiteral("en") << false;
    // Index -1 leaves the language list without a selection, which gives the dialog an empty code.
    QTest::newRow("no language chosen") << -1 << QString() << false;
    QTest::newRow("no language chosen, .lng present") << -1 << QString() << true;
}

void TestSettings::textsFollowTheMainWindowsLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, code);
    QFETCH(bool, dotLng);

    if (dotLng) {
        QVERIFY(folder->write(QStringLiteral(".lng"),
                              "{\"Configuracin\": \"Sin idioma\", \"LPrinter\": \"P\", \"LMaxLong\": \"M\","
                              " \"LImagefolder\": \"I\", \"LProjectsFolder\": \"D\"}"));
    }
    const DialogTexts wanted = textsIn(code);
    // Where a language file exists the expected texts must not be empty, or the comparisons below
    // could pass by matching nothing with nothing. With no code and no .lng file, empty texts are
    // what is expected.
    if (!code.isEmpty() || dotLng)
        QVERIFY(!wanted.title.isEmpty() && !wanted.printer.isEmpty() && !wanted.designs.isEmpty());

    // Gives the button texts Qt itself uses here; the dialog's OK and Cancel must match them in
    // each language, as the language files do not change them.
    const QDialogButtonBox reference(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    MainWindow w;
    w.ui->Languages->setCurrentIndex(language);
    QCOMPARE(openSettings(w, [&](Settings *d) {
                 QCOMPARE(d->languageCode, code);
                 const DialogTexts shown = textsOf(*d);
                 QCOMPARE(shown.title, wanted.title);
                 QCOMPARE(shown.printer, wanted.printer);
                 QCOMPARE(shown.maxLength, wanted.maxLength);
                 QCOMPARE(shown.pictures, wanted.pictures);
                 QCOMPARE(shown.designs, wanted.designs);
                 QCOMPARE(d->ui->label_3->text(), QStringLiteral("Cm"));
                 for (QDialogButtonBox::StandardButton button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
                     QCOMPARE(d->ui->buttonBox->button(button)->text(), reference.button(button)->text());
                 // The title and the main window's button take the same text, so they must agree.
                 // Without a language the two are not compared.
                 if (!code.isEmpty())
                     QCOMPARE(d->windowTitle(), w.ui->Configuracin->text());
                 d->reject();
             }),
             1);
}

void TestSettings::resizingLeavesTheContentsInPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(900, 700);
    // Less than the 341 by 271 of the inner widget: the dialog has to accept the size and let the
    // contents be cut off, not shrink them.
    QTest::newRow("smaller") << QSize(180, 120);
    QTest::newRow("wider, lower") << QSize(700, 150);
}

void TestSettings::resizingLeavesTheContentsInPlace()
{
    QFETCH(QSize, size);

    Settings d;
    // Called with no main window behind it; the fields just need to be laid out as in use.
    d.fillForm();
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The search is recursive, so inner parts such as the line edits within the spin box are
    // compared as well.
    const QList<QWidget *> children = d.findChildren<QWidget *>();
    QVector<QRect> before;
    for (const QWidget *child : children)
        before << child->geometry();
    d.resize(size);
    // Handles the events that are still pending, so a layout that did react to the resize would
    // have moved its widgets before they are measured.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(d.size(), size);
    QCOMPARE(d.ui->layoutWidget->geometry(), QRect(30, 10, 341, 271));
    for (int i = 0; i < children.size(); ++i)
        QCOMPARE(children.at(i)->geometry(), before.at(i));
}

void TestSettings::readsThePrinterListAtEveryOpening()
{
    MainWindow w;
    QStringList first, second;
    // Makes an action that writes to the given list. The pointer is captured by value because the
    // parameter is gone by the time the action runs.
    const auto list = [](QStringList *into) {
        return [into](Settings *d) {
            for (int i = 0; i < d->ui->Impresora->count(); ++i)
                *into << d->ui->Impresora->itemText(i);
            d->reject();
        };
    };
    QCOMPARE(openSettings(w, list(&first)), 1);
    const QString added = QStringLiteral("Tesvalun_C");
    QVERIFY2(cups.addPdfQueue(added), qPrintable(cups.errorString()));
    QCOMPARE(openSettings(w, list(&second)), 1);
    // Removed before the comparisons: if one of them failed first, the later tests would find a
    // third printer.
    QVERIFY2(cups.removeQueue(added), qPrintable(cups.errorString()));
    QCOMPARE(first, QStringList({QueueA, QueueB}));
    QCOMPARE(second, QStringList({QueueA, QueueB, added}));
}

void TestSettings::nextPrintGoesToTheChosenPrinter()
{
    MainWindow w;
    w.printerName = QueueA;
    // The text to be printed, so that the label is not empty.
    w.ui->Texto1->setText(QStringLiteral("HOLA"));
    QCOMPARE(openSettings(w, [](Settings *d) {
                 d->ui->Impresora->setCurrentIndex(d->ui->Impresora->findText(QueueB));
                 d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
             }),
             1);
    // Cleared after the settings are saved and before printing, so the PDFs counted below come
    // from this one job.
    cups.clearOutput(QueueA);
    cups.clearOutput(QueueB);
    const int jobsBefore = cups.jobCount();
    w.ui->Imprimir->click();
    QCOMPARE(cups.jobCount(), jobsBefore + 1);
    // The job is queued at once but its PDF is written later, so the output can be counted only
    // when the scheduler is idle.
    QVERIFY2(cups.waitUntilIdle(JobTimeoutMs), qPrintable(cups.errorString() + cups.logs()));
    QCOMPARE(cups.outputPdfs(QueueB).size(), 1);
    // Shows that the job did not go to the printer the window had before the dialog was opened.
    QCOMPARE(cups.outputPdfs(QueueA).size(), 0);
}

void TestSettings::uninstalledPrinterSurvivesOk_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("marked");
    // The test's language files have no mark: the built-in one.
    QTest::newRow("Spanish, built-in mark") << 0 << QStringLiteral("Vieja (no instalada)");
    // The English row replaces the test's en.lng with the shipped one, which has the mark.
    QTest::newRow("English") << 1 << QStringLiteral("Vieja (not installed)");
}

void TestSettings::uninstalledPrinterSurvivesOk()
{
    QFETCH(int, language);
    QFETCH(QString, marked);
    if (language == 1)
        QVERIFY(folder->copy(shippedPath(QStringLiteral("en.lng")), QStringLiteral("en.lng")));
    QVERIFY(folder->write(QStringLiteral("app.cnf"),
                          appCnf(QStringLiteral("Vieja"), 640, QStringLiteral("/srv/i"), QStringLiteral("/srv/p"))));
    MainWindow w;
    w.ui->Languages->setCurrentIndex(language);
    QCOMPARE(w.printerName, QStringLiteral("Vieja"));

    // Untouched, OK keeps it; twice, so nothing piles up in the list.
    for (int opening = 0; opening < 2; ++opening) {
        QCOMPARE(openSettings(w, [&](Settings *d) {
                     QStringList items;
                     for (int i = 0; i < d->ui->Impresora->count(); ++i)
                         items << d->ui->Impresora->itemText(i);
                     // The missing printer is added once, ahead of the installed ones, and
                     // selected. If OK had saved the marked text as the name, the second opening
                     // would show something else here.
                     QCOMPARE(items, QStringList({marked, QueueA, QueueB}));
                     QCOMPARE(d->ui->Impresora->currentIndex(), 0);
                     d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
                 }),
                 1);
        QCOMPARE(w.printerName, QStringLiteral("Vieja"));
        // Only the Printer member matters here, so the file is parsed and not compared byte for
        // byte.
        QCOMPARE(QJsonDocument::fromJson(fileBytes(folder->file(QStringLiteral("app.cnf"))))
                     .object()
                     .value(QStringLiteral("Printer"))
                     .toString(),
                 QStringLiteral("Vieja"));
    }

    // Chosen by the operator, an installed printer takes its place.
    QCOMPARE(openSettings(w, [](Settings *d) {
                 d->ui->Impresora->setCurrentText(QueueB);
                 d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
             }),
             1);
    QCOMPARE(w.printerName, QueueB);
    QCOMPARE(openSettings(w, [](Settings *d) {
                 // The marked entry exists only while the configured printer is missing. With an
                 // installed one configured, the list is back to the two queues.
                 QCOMPARE(d->ui->Impresora->count(), 2);
                 QCOMPARE(d->ui->Impresora->currentText(), QueueB);
                 d->reject();
             }),
             1);
    // init does not restore language files, so the test's own en.lng is put back here for whatever
    // runs next.
    if (language == 1)
        QVERIFY(folder->copy(fixturePath(QStringLiteral("print/en.lng")), QStringLiteral("en.lng")));
}

void TestSettings::withoutPrintersOkKeepsTheConfiguredName()
{
    // The list is fetched once, before the loop starts, so removing queues does not disturb the
    // iteration.
    for (const QString &queue : QPrinterInfo::availablePrinterNames())
        QVERIFY2(cups.removeQueue(queue), qPrintable(cups.errorString()));
    QVERIFY(folder->write(QStringLiteral("app.cnf"), HandWrittenAppCnf));
    MainWindow w;
    QCOMPARE(openSettings(w, [](Settings *d) {
                 // With no queues left the list holds just the marked name, and OK must save it
                 // without the mark.
                 QCOMPARE(d->ui->Impresora->count(), 1);
                 QCOMPARE(d->ui->Impresora->currentText(), QStringLiteral("Tesvalun_B (no instalada)"));
                 d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
             }),
             1);
    QCOMPARE(w.printerName, QueueB);
    QCOMPARE(fileBytes(folder->file(QStringLiteral("app.cnf"))),
             appCnf(QueueB, 640, QStringLiteral("/srv/imagenes"), QStringLiteral("/srv/proyectos")));

    // With nothing configured and nothing installed, the name stays empty.
    w.printerName.clear();
    QCOMPARE(openSettings(w, [](Settings *d) {
                 // An empty list has no current entry, and OK must cope with that: the name it
                 // stores is an empty string.
                 QCOMPARE(d->ui->Impresora->count(), 0);
                 d->ui->buttonBox->button(QDialogButtonBox::Ok)->click();
             }),
             1);
    QCOMPARE(w.printerName, QString());
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"

// The window meets FIFOs, sockets, devices and folders where it expects
// files, at start-up and while it runs: every read returns at once and acts
// as if the file were missing, saving over one is refused like any failed
// save, the thing itself is left as it was, and the window keeps working.
// A reader that waited would hang here until the test runner's timeout.

#include "app/mainwindow.h"
#include "ui_mainwindow.h"
#include "app/settings.h"

#include "core/design.h"

#include "robustnesshelpers.h"
#include "oddfiles.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// The settings files of the working folder, each with values other than the
// defaults so that reading one shows.
const char *const AppConfiguration = R"({"MaxDriver": 700, "Printer": "Cola", "ImgPath": "", "PrjPath": ""})";
// The two rates differ from each other too, so stateOf() would show one stored in the other's
// member.
const char *const RateConfiguration = R"({"PixelRate": 3.1, "PixelRateH": 3.3})";
// This starts the window on the second language. Cases that need index 0 or the Spanish message
// remove lng.cnf before they make the window.
const char *const LanguageConfiguration = R"({"Idioma": 1})";

// The default project with the IMG-D block on, showing imagenes/foto.png.
QByteArray projectWithPicture(const WorkFolder &folder)
{
    // The shipped project supplies every other key, so only these two differ from the default. If
    // it could not be parsed, object() would be empty and the result would hold just the two keys
    // inserted here.
    QJsonObject project = QJsonDocument::fromJson(fileBytes(shippedPath(QStringLiteral("Tesvalun.cnf")))).object();
    project.insert(QStringLiteral("IMGD"), 2);
    project.insert(QStringLiteral("IImagen1"), folder.file(QStringLiteral("imagenes/foto.png")));
    return QJsonDocument(project).toJson();
}

// The chain stops at the first step that fails and returns false, so callers check it before
// making a window. prepareRibbonFolder() goes first because the Tesvalun.cnf written later has to
// be the one that stays. QImage::save() creates no folder, so imagenes must exist by the time the
// picture is saved.
bool prepareFolder(const WorkFolder &folder)
{
    // One solid dark colour makes the picture show on the canvas. choosingAnOddPicture() depends
    // on the canvas with it differing from the canvas without it.
    QImage picture(30, 50, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    return prepareRibbonFolder(folder) && folder.write(QStringLiteral("app.cnf"), AppConfiguration)
            && folder.write(QStringLiteral("so.cnf"), RateConfiguration)
            && folder.write(QStringLiteral("lng.cnf"), LanguageConfiguration)
            && folder.write(QStringLiteral("Tesvalun.cnf"), projectWithPicture(folder))
            && picture.save(folder.file(QStringLiteral("imagenes/foto.png")), "PNG");
}

// Turns the composed canvas into a short text, its size followed by a SHA-1 of its pixels, which
// stateOf() can store and a failed comparison can print.
QByteArray canvasDigest(const MainWindow &w)
{
    // A missing canvas and a null one count as the same state, so the comparison also works when
    // nothing was composed.
    if (!w.ribbonImage || w.ribbonImage->isNull())
        return QByteArray("none");
    const QImage &canvas = *w.ribbonImage;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Rows are hashed one by one because QImage pads its scan lines to 32 bits and the padding is
    // not part of the picture. At one bit a pixel, a width of 100 gives (100 + 7) / 8 = 13 bytes
    // out of a 16-byte line.
    for (int y = 0; y < canvas.height(); ++y)
        hash.addData(reinterpret_cast<const char *>(canvas.constScanLine(y)), (canvas.width() + 7) / 8);
    // The size is part of the digest because rows 9 and 16 pixels wide both hash 2 bytes, so the
    // hash alone could not tell such canvases apart.
    return QByteArray::number(canvas.width()) + 'x' + QByteArray::number(canvas.height()) + ' ' + hash.result().toHex();
}

// Everything a file could have changed: the design, the settings, every
// text and list item, and the composed canvas.
QVariantMap stateOf(const MainWindow &w)
{
    // The keys of labels, buttons and lists carry a prefix, so a label and a list with the same
    // object name cannot overwrite each other in the map.
    QVariantMap state;
    state.insert(QStringLiteral("design"), designToBytes(w.formDesign()));
    state.insert(QStringLiteral("pixelRate"), w.pixelRate);
    state.insert(QStringLiteral("pixelRateH"), w.pixelRateH);
    state.insert(QStringLiteral("maxDriver"), w.maxDriver);
    state.insert(QStringLiteral("printerName"), w.printerName);
    state.insert(QStringLiteral("imgPath"), w.imgPath);
    state.insert(QStringLiteral("prjPath"), w.prjPath);
    state.insert(QStringLiteral("languageIndex"), w.languageIndex);
    state.insert(QStringLiteral("filenameCaption"), w.filenameCaption);
    // Labels without a name would all share one key, so they are skipped. ShowRender is left out
    // as well, since the composed ribbon goes in as the canvas digest.
    for (const QLabel *label : w.findChildren<QLabel *>()) {
        if (!label->objectName().isEmpty() && label != w.ui->ShowRender)
            state.insert(QStringLiteral("label ") + label->objectName(), label->text());
    }
    // QAbstractButton also finds check boxes and radio buttons, whose captions come from the same
    // kind of text.
    for (const QAbstractButton *button : w.findChildren<QAbstractButton *>()) {
        if (!button->objectName().isEmpty())
            state.insert(QStringLiteral("button ") + button->objectName(), button->text());
    }
    // The items go in with their order, so a list that was filled twice or left empty shows as a
    // difference.
    for (const QComboBox *list : choiceLists(w)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        state.insert(QStringLiteral("items ") + list->objectName(), items);
    }
    state.insert(QStringLiteral("canvas"), canvasDigest(w));
    return state;
}

// Names the first difference, which a plain map comparison would not.
QString difference(const QVariantMap &actual, const QVariantMap &expected)
{
    // value() gives an invalid QVariant for a key that is absent, so a member missing from actual
    // is reported here like a changed one.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (actual.value(it.key()) != it.value()) {
            // Values are cut to 200 characters because a whole serialised design would swamp the
            // test's output.
            return QStringLiteral("%1 is %2 instead of %3")
                    .arg(it.key(), actual.value(it.key()).toString().left(200), it.value().toString().left(200));
        }
    }
    // The loop has matched every expected key by now, so what is left to find is an extra key in
    // actual. QMap keeps its keys sorted, which lets the two key lists be compared directly.
    return actual.keys() == expected.keys() ? QString() : QStringLiteral("different members");
}

// After a name that is not a regular file: an edit still lays out,
// composes and shows.
QString stillWorks(MainWindow &w)
{
    // The spy is in place before the edit and counted straight after it, with no event loop
    // between, so the render must happen inside setText().
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    // Text is appended, not replaced, because QLineEdit emits no textChanged when the new text
    // equals the old one.
    w.ui->Texto1->setText(w.ui->Texto1->text() + QStringLiteral(" y más"));
    if (renders.count() < 1)
        return QStringLiteral("an edit did not render");
    // An empty string means that all is well; callers print whatever else comes back as the reason
    // for the failure.
    return renderFault(w);
}

// Answers the file dialog with the name, relative to its folder; replaces
// the chosen file by a FIFO once the dialog has checked it, when asked to.
class ChooseFile
{
public:
    // Create this before the click that opens the dialog: a modal dialog blocks the click until
    // something answers it. The callback keeps a pointer to this object, so the object must stay
    // where it is while the driver runs.
    ChooseFile(const QString &name, bool swap = false)
        : driver([this, name, swap](QWidget *modal) { answer(modal, name, swap); })
    {
    }

    int dialogs() const { return fileDialogs; }
    // Counts the overwrite questions answered with Yes. Those boxes are not added to messages().
    int overwriteQuestions() const { return questions; }
    // Holds the other message boxes as "title|text", in the order they appeared.
    QStringList messages() const { return shown; }
    // Null until a file has been chosen with swap on. The FIFO stays owned by this object.
    const OddFile *swapped() const { return swappedIn.get(); }

private:
    // Handles one modal widget for each call of the driver: a file dialog gets the name and is
    // accepted, a message box is noted and accepted, and any other widget is left alone.
    void answer(QWidget *modal, const QString &name, bool swap)
    {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            ++fileDialogs;
            if (swap) {
                // fileSelected comes from inside accept(), after the dialog's checks and before
                // the window gets the name back. That puts the swap exactly between the check and
                // the read.
                QObject::connect(dialog, &QFileDialog::fileSelected, [this](const QString &file) {
                    // The name has to be free before a FIFO can be made there.
                    QFile::remove(file);
                    swappedIn = std::make_unique<OddFile>(file, OddKind::Fifo);
                });
            }
            // The dialog asks before it replaces an existing file; the
            // driver's own timer does not fire again while it is busy here,
            // so another one answers.
            QTimer confirm;
            // The timer lives on the stack, so it stops when this branch ends. It gets to fire
            // while accept() runs the nested event loop of the question.
            confirm.setInterval(5);
            QObject::connect(&confirm, &QTimer::timeout, [this]() {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                // A box without a Yes button is not the overwrite question, so it is neither
                // counted nor clicked here.
                if (QAbstractButton *yes = box ? box->button(QMessageBox::Yes) : nullptr) {
                    ++questions;
                    yes->click();
                }
            });
            confirm.start();
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
            // QFileDialog::accept() is protected. Calling it through QDialog, where it is public,
            // still reaches the override because the function is virtual.
            static_cast<QDialog *>(dialog)->accept(); // the dialog's own checks run
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            shown << box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        }
    }

    ModalDriver<QWidget> driver;
    // Kept as a member so that the FIFO outlives the dialog and the test can still ask whether it
    // was touched.
    std::unique_ptr<OddFile> swappedIn;
    int fileDialogs = 0;
    int questions = 0;
    QStringList shown;
};

} // namespace

// The reading cases first record what the window does with the file missing, then put an odd file
// at the same name and demand the same result. The saving cases compare the window and the folder
// before and after the attempt.
class TestOddFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startUpTakesOddFilesForMissingFiles_data();
    void startUpTakesOddFilesForMissingFiles();
    void openingAnOddProject_data();
    void openingAnOddProject();
    void choosingAnOddPicture_data();
    void choosingAnOddPicture();
    void newWithAnOddDefaultProject_data();
    void newWithAnOddDefaultProject();
    void switchingToAnOddLanguageFile_data();
    void switchingToAnOddLanguageFile();
    void savingOverAnOddIsRefused_data();
    void savingOverAnOddIsRefused();
    void savingSettingsOverAnOddIsSilent_data();
    void savingSettingsOverAnOddIsSilent();
    void markupIsNeverRead_data();
    void markupIsNeverRead();
    void labelsArePlainText();
};

void TestOddFiles::initTestCase()
{
    // ChooseFile finds the line edit of Qt's own file dialog by its object name, and a native
    // dialog has no such child.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestOddFiles::startUpTakesOddFilesForMissingFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<OddKind>("kind");
    // The list covers the default project, the three settings files, both language files and two
    // pictures. Each name is crossed with all the odd kinds.
    const char *const files[] = {"Tesvalun.cnf", "app.cnf", "so.cnf", "lng.cnf", "es.lng", "en.lng",
                                 "cenefa.png", "imagenes/foto.png"};
    for (const char *file : files) {
        for (OddKind kind : AllOddKinds)
            QTest::addRow("%s, %s", file, oddKindName(kind)) << QString::fromLatin1(file) << kind;
    }
}

void TestOddFiles::startUpTakesOddFilesForMissingFiles()
{
    QFETCH(QString, name);
    QFETCH(OddKind, kind);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));

    // What start-up makes of the folder without the file.
    QVERIFY(QFile::remove(folder.file(name)));
    QVariantMap missing;
    {
        // The inner block destroys the reference window before the second one is made, so the two
        // cannot influence each other.
        MainWindow reference;
        missing = stateOf(reference);
    }

    OddFile odd(folder.file(name), kind);
    QVERIFY(odd.isValid());
    MainWindow w;
    const QString different = difference(stateOf(w), missing);
    QVERIFY2(different.isEmpty(), qPrintable(different));
    // This edits Texto1, so it has to come after the state comparison.
    const QString fault = stillWorks(w);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Checked last, so that it also covers what the edit's own render may have read.
    QVERIFY(odd.untouched());
}

void TestOddFiles::openingAnOddProject_data()
{
    QTest::addColumn<OddKind>("kind");
    QTest::addColumn<bool>("swap");
    // A folder cannot be chosen: the dialog opens it instead.
    for (OddKind kind : AllOddKinds) {
        if (kind != OddKind::Folder)
            QTest::newRow(oddKindName(kind)) << kind << false;
    }
    // ChooseFile makes the FIFO in this row, so the kind column is filled in but not used to
    // create anything.
    QTest::newRow("file swapped for a FIFO after the dialog's check") << OddKind::Fifo << true;
}

void TestOddFiles::openingAnOddProject()
{
    QFETCH(OddKind, kind);
    QFETCH(bool, swap);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    // The app.cnf of prepareFolder() sets PrjPath to an empty string. Without the file the window
    // uses its built-in folder, and the bare name typed into the dialog has to lead to
    // proyectos/elegido.prj.
    QVERIFY(QFile::remove(folder.file(QStringLiteral("app.cnf"))));
    MainWindow w;
    const QString chosen = folder.file(QStringLiteral("proyectos/elegido.prj"));

    // Loading a name that does not exist gives the design and canvas that the odd file must also
    // lead to.
    w.loadProject(folder.file(QStringLiteral("proyectos/no-existe.prj")));
    const QByteArray missingDesign = designToBytes(w.formDesign());
    const QByteArray missingCanvas = canvasDigest(w);
    w.loadProject(folder.file(QStringLiteral("Tesvalun.cnf")));
    // If the default project gave the same design as a missing one, the comparison after the click
    // would prove nothing.
    QVERIFY(designToBytes(w.formDesign()) != missingDesign);

    std::unique_ptr<OddFile> odd;
    // A real project is put there, so the dialog accepts it, and its contents would show in the
    // design if the window had read them.
    if (swap)
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("projects/full.prj")), chosen));
    else
        odd = std::make_unique<OddFile>(chosen, kind);
    QVERIFY(!odd || odd->isValid());

    ChooseFile choose(QStringLiteral("elegido.prj"), swap);
    w.ui->Abrir->click();
    QCOMPARE(choose.dialogs(), 1);
    if (swap) {
        QVERIFY(choose.swapped() && choose.swapped()->isValid());
        QVERIFY(choose.swapped()->untouched());
    } else {
        QVERIFY(odd->untouched());
    }
    // The label names the chosen file even though nothing could be read from it.
    QCOMPARE(w.ui->Filename->text(), w.filenameCaption + QLatin1Char(' ') + chosen);
    QCOMPARE(designToBytes(w.formDesign()), missingDesign);
    QCOMPARE(canvasDigest(w), missingCanvas);
    const QString fault = stillWorks(w);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestOddFiles::choosingAnOddPicture_data()
{
    openingAnOddProject_data();
}

void TestOddFiles::choosingAnOddPicture()
{
    QFETCH(OddKind, kind);
    QFETCH(bool, swap);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    QVERIFY(QFile::remove(folder.file(QStringLiteral("app.cnf"))));
    MainWindow w;
    // With the IMG-D block off no picture would be composed, and all the canvases below would be
    // equal.
    QVERIFY(w.ui->IMGD->isChecked());
    const QString chosen = folder.file(QStringLiteral("imagenes/elegida.png"));

    // The path is set directly and rendered by hand to get both reference canvases, without and
    // with the picture, before any dialog is involved.
    w.image1Path = folder.file(QStringLiteral("imagenes/no-existe.png"));
    w.renderRibbon(nullptr);
    const QByteArray missingCanvas = canvasDigest(w);
    w.image1Path = folder.file(QStringLiteral("imagenes/foto.png"));
    w.renderRibbon(nullptr);
    QVERIFY(canvasDigest(w) != missingCanvas);

    std::unique_ptr<OddFile> odd;
    if (swap)
        QVERIFY(QFile::copy(folder.file(QStringLiteral("imagenes/foto.png")), chosen));
    else
        odd = std::make_unique<OddFile>(chosen, kind);
    QVERIFY(!odd || odd->isValid());

    ChooseFile choose(QStringLiteral("elegida.png"), swap);
    // Created after the manual renders, so the count of 1 below belongs to the click alone.
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    w.ui->IImagen1->click();
    QCOMPARE(choose.dialogs(), 1);
    QCOMPARE(w.image1Path, chosen);
    QCOMPARE(renders.count(), 1);
    QCOMPARE(canvasDigest(w), missingCanvas);
    if (swap)
        QVERIFY(choose.swapped() && choose.swapped()->untouched());
    else
        QVERIFY(odd->untouched());
    const QString fault = stillWorks(w);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestOddFiles::newWithAnOddDefaultProject_data()
{
    QTest::addColumn<OddKind>("kind");
    for (OddKind kind : AllOddKinds)
        QTest::newRow(oddKindName(kind)) << kind;
}

void TestOddFiles::newWithAnOddDefaultProject()
{
    QFETCH(OddKind, kind);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    // This is the design that start-up made from the default project. The second click on Nuevo
    // has to bring it back.
    const QByteArray defaultDesign = designToBytes(w.formDesign());
    const QString path = folder.file(QStringLiteral("Tesvalun.cnf"));
    const QByteArray project = fileBytes(path);

    QVERIFY(QFile::remove(path));
    w.ui->Nuevo->click();
    const QVariantMap missing = stateOf(w);
    QVERIFY(writeBytes(path, project));
    // Putting the project back and clicking again moves the window away from the missing-file
    // state, so a match after the third click cannot be left over from the first.
    w.ui->Nuevo->click();
    QCOMPARE(designToBytes(w.formDesign()), defaultDesign);

    QVERIFY(QFile::remove(path));
    OddFile odd(path, kind);
    QVERIFY(odd.isValid());
    w.ui->Nuevo->click();
    const QString different = difference(stateOf(w), missing);
    QVERIFY2(different.isEmpty(), qPrintable(different));
    QVERIFY(odd.untouched());
    const QString fault = stillWorks(w);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestOddFiles::switchingToAnOddLanguageFile_data()
{
    newWithAnOddDefaultProject_data();
}

void TestOddFiles::switchingToAnOddLanguageFile()
{
    QFETCH(OddKind, kind);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    // Without lng.cnf the window starts at index 0. That matters because setCurrentIndex() signals
    // only a real change, so starting at 1 would make the switch below do nothing.
    QVERIFY(QFile::remove(folder.file(QStringLiteral("lng.cnf"))));
    MainWindow w;
    QCOMPARE(w.ui->Languages->currentIndex(), 0);
    const QString path = folder.file(QStringLiteral("en.lng"));

    QVERIFY(QFile::remove(path));
    w.ui->Languages->setCurrentIndex(1);
    const QVariantMap missing = stateOf(w);
    // A missing language file leaves the captions empty. Going back to index 0 fills them again,
    // so the second switch starts from a visibly different state.
    QVERIFY(w.ui->Nuevo->text().isEmpty());
    w.ui->Languages->setCurrentIndex(0);
    QVERIFY(!w.ui->Nuevo->text().isEmpty());

    OddFile odd(path, kind);
    QVERIFY(odd.isValid());
    w.ui->Languages->setCurrentIndex(1);
    const QString different = difference(stateOf(w), missing);
    QVERIFY2(different.isEmpty(), qPrintable(different));
    QVERIFY(odd.untouched());
    const QString fault = stillWorks(w);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestOddFiles::savingOverAnOddIsRefused_data()
{
    QTest::addColumn<OddKind>("kind");
    for (OddKind kind : WriterOddKinds) {
        // The dialog would enter a folder instead of choosing it, so no save would be tried.
        if (kind != OddKind::Folder)
            QTest::newRow(oddKindName(kind)) << kind;
    }
}

void TestOddFiles::savingOverAnOddIsRefused()
{
    QFETCH(OddKind, kind);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    QVERIFY(QFile::remove(folder.file(QStringLiteral("app.cnf"))));
    // Index 0 gives the Spanish wording that the message is compared with below.
    QVERIFY(QFile::remove(folder.file(QStringLiteral("lng.cnf"))));
    MainWindow w;
    const QString target = folder.file(QStringLiteral("proyectos/p.prj"));
    OddFile odd(target, kind);
    QVERIFY(odd.isValid());
    // QDir lists FIFOs, sockets and devices only with the System flag. Hidden is there so that a
    // temporary file left behind by the refused save would show up too.
    const QStringList before = QDir(w.prjPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                         | QDir::NoDotAndDotDot);
    const QVariantMap state = stateOf(w);

    ChooseFile choose(QStringLiteral("p.prj"));
    w.ui->Guardar->click();
    QCOMPARE(choose.dialogs(), 1);
    QCOMPARE(choose.overwriteQuestions(), 1);
    // The message of any failed save, naming the file and the reason.
    QCOMPARE(choose.messages().size(), 1);
    // Only the start of the message is fixed. The reason after the line break comes from the
    // failure and varies with the kind.
    const QString prefix = QStringLiteral("Guardar|No se ha podido guardar el proyecto en %1.\n")
                                   .arg(QDir::toNativeSeparators(target));
    QVERIFY2(choose.messages().first().startsWith(prefix), qPrintable(choose.messages().first()));
    QVERIFY(odd.untouched());
    QCOMPARE(QDir(w.prjPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             before);
    const QString different = difference(stateOf(w), state);
    QVERIFY2(different.isEmpty(), qPrintable(different));
    const QString fault = stillWorks(w);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestOddFiles::savingSettingsOverAnOddIsSilent_data()
{
    QTest::addColumn<OddKind>("kind");
    for (OddKind kind : WriterOddKinds)
        QTest::newRow(oddKindName(kind)) << kind;
}

// The settings stay in force for the run and nothing is said, as when
// app.cnf cannot be written for any other reason.
void TestOddFiles::savingSettingsOverAnOddIsSilent()
{
    QFETCH(OddKind, kind);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    QVERIFY(QFile::remove(folder.file(QStringLiteral("app.cnf"))));
    // The odd file is there before the window is made, so start-up meets it as well as the save.
    OddFile odd(folder.file(QStringLiteral("app.cnf")), kind);
    QVERIFY(odd.isValid());
    MainWindow w;
    const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot);
    // Answers nothing and just counts, so any dialog at all fails the case.
    ModalDriver<QWidget> anyDialog([](QWidget *) {});
    w.maxDriver = 321;
    w.saveAppConfiguration();
    // Gives a dialog that was queued rather than opened directly the chance to appear before the
    // count is read.
    QCoreApplication::processEvents();
    QCOMPARE(anyDialog.count(), 0);
    QCOMPARE(w.maxDriver, 321);
    QVERIFY(odd.untouched());
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             before);
    const QString fault = stillWorks(w);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestOddFiles::markupIsNeverRead_data()
{
    QTest::addColumn<QString>("where");

    QTest::newRow("language file text on a label") << QStringLiteral("language");
    QTest::newRow("project file name") << QStringLiteral("project");
}

// A label showing a language file's text or a file name as rich text would
// open the FIFO an <img> names and wait there for ever; as plain text it
// shows the markup as written.
void TestOddFiles::markupIsNeverRead()
{
    QFETCH(QString, where);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    OddFile fifo(folder.file(QStringLiteral("fifo")), OddKind::Fifo);
    QVERIFY(fifo.isValid());
    const QString markup = QStringLiteral("<img src=\"fifo\" width=20000 height=20000>CINTA");
    // Both language files get the markup, so it does not matter which of them the window loads.
    for (const QString &file : {QStringLiteral("es.lng"), QStringLiteral("en.lng")}) {
        if (where != QLatin1String("language"))
            break;
        QJsonObject language = QJsonDocument::fromJson(fileBytes(folder.file(file))).object();
        language[QStringLiteral("LCinta")] = markup;
        QVERIFY(folder.write(file, QJsonDocument(language).toJson()));
    }

    // Should a label ever wait on the FIFO, opening its other end lets it
    // go on, and the test fails instead of hanging.
    std::atomic<bool> done {false};
    // Both flags are atomic because the watchdog thread and the test thread use them at the same
    // time.
    std::atomic<bool> waited {false};
    const QByteArray fifoPath = QFile::encodeName(folder.file(QStringLiteral("fifo")));
    std::thread watchdog([&] {
        // A grace period of 400 times 50 ms, or 20 seconds, which ends early once the test is
        // done.
        for (int i = 0; i < 400 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            // Opening a FIFO for writing with O_NONBLOCK fails while nobody has it open for
            // reading. A valid descriptor therefore proves that something is reading it, and
            // closing it again gives that reader an end of file.
            const int fd = ::open(fifoPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                waited = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // A failing QVERIFY returns from the function, and destroying a std::thread that was not
    // joined ends the program. The guard is declared before the window, so the window is destroyed
    // first, while the watchdog still runs.
    const auto stopWatchdog = qScopeGuard([&] {
        // Set before join(), or the watchdog's second loop would not end.
        done = true;
        watchdog.join();
    });

    MainWindow w;
    QLabel *label = w.ui->LCinta;
    QString shown = markup;
    if (where == QLatin1String("project")) {
        // No file of this name exists; the label shows the name all the same, markup included.
        const QString name = folder.file(markup + QStringLiteral(".prj"));
        w.loadProject(name);
        label = w.ui->Filename;
        shown = w.filenameCaption + QLatin1Char(' ') + name;
    }
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Rendering the window into a pixmap makes the labels paint, the point at which rich text
    // would load its picture.
    QVERIFY(!w.grab().isNull());
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // The text's own width, not a 20 000-pixel picture's.
    QVERIFY2(label->sizeHint().width() < label->fontMetrics().horizontalAdvance(shown) + 100,
             qPrintable(QString::number(label->sizeHint().width())));
    QVERIFY2(!waited, "the window opened the FIFO a text names");
}

// Every label of the window and of the settings dialog shows its text as
// written, whatever a language file or a file name puts in it.
void TestOddFiles::labelsArePlainText()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    Settings settings;
    QList<QLabel *> labels = w.findChildren<QLabel *>();
    labels += settings.findChildren<QLabel *>();
    // Without this a search that found no labels would let the loop pass without checking
    // anything.
    QVERIFY(labels.size() > 30);
    for (const QLabel *label : qAsConst(labels))
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
}

QTEST_MAIN(TestOddFiles)
#include "tst_oddfiles.moc"

/*
 * Drives the two picture buttons of a real MainWindow and checks what a choice in the file dialog
 * does to the stored path, the redraw count, the ribbon width and the saved project. Each test
 * makes a fresh WorkFolder, fills it with two small pictures, then builds the window. A
 * ModalDriver armed before the click fills in the dialog and closes it, so results can be compared
 * as soon as click() returns. This rests on Qt's own dialog being used rather than the platform's,
 * which is settled once before the tests run.
 */
#include "app/mainwindow.h"

#include "storagetesthelpers.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// A working folder with a picture folder holding two small pictures.
bool prepareFolder(const WorkFolder &folder)
{
    if (!folder.isValid() || !folder.makeFolder(QStringLiteral("imagenes")))
        return false;
    // A new QImage has uninitialised pixels, hence the fill before saving.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    // No format is passed, so QImage picks PNG or BMP from the suffix. The first failure makes the
    // result false, which the callers' QVERIFY turns into a failed test.
    return picture.save(folder.file(QStringLiteral("imagenes/rosa.png")))
            && picture.save(folder.file(QStringLiteral("imagenes/otra.bmp")));
}

// Returns a reference so a test can plant a path as well as read one. Every name other than
// IImagen1 gives the second path.
QString &pathFor(MainWindow &w, const QString &button)
{
    return button == QLatin1String("IImagen1") ? w.image1Path : w.image2Path;
}

QString switchFor(const QString &button)
{
    return button == QLatin1String("IImagen1") ? QStringLiteral("IMGD") : QStringLiteral("IMGT");
}

// The defaults for mode and accept are deliberately different from what the tests expect, so a
// dialog that was never recorded cannot pass the comparison.
struct Seen
{
    QString title;
    QString directory;
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
};

// Picks the given name (relative to the dialog's folder) and records what
// the dialog looked like.
std::function<void(QFileDialog *)> pick(const QString &name, Seen *seen = nullptr)
{
    // The name is copied into the lambda, but seen is held as a bare pointer, so the Seen must
    // outlive the driver; the tests declare it first.
    return [name, seen](QFileDialog *dialog) {
        if (seen) {
            seen->title = dialog->windowTitle();
            seen->directory = dialog->directory().absolutePath();
            seen->filters = dialog->nameFilters();
            seen->mode = dialog->fileMode();
            seen->accept = dialog->acceptMode();
        }
        // fileNameEdit is the object name of the line edit inside Qt's own dialog; a native dialog
        // has no such child, and findChild would give null.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
        // QFileDialog::accept() is protected while QDialog's is public; the cast gets past that,
        // and the virtual call still reaches the QFileDialog version.
        static_cast<QDialog *>(dialog)->accept(); // the dialog's own checks run
    };
}

} // namespace

class TestPictureChoice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choosingStoresPathAndRedraws_data();
    void choosingStoresPathAndRedraws();
    void cancelKeepsPictureAndDoesNotRedraw_data();
    void cancelKeepsPictureAndDoesNotRedraw();
    void choosingSameFileAgainRedraws();
    void pictureChosenWhileOffIsDrawnWhenOn();
    void dialogOpensInConfiguredFolder();
    void savedProjectHoldsChosenPaths();
};

void TestPictureChoice::initTestCase()
{
    // Has to be set before the first dialog is made, since pick() and the cancel test reach into
    // the dialog's widgets.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestPictureChoice::choosingStoresPathAndRedraws_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("IMG-D") << QStringLiteral("IImagen1");
    QTest::newRow("IMG-T") << QStringLiteral("IImagen2");
}

void TestPictureChoice::choosingStoresPathAndRedraws()
{
    QFETCH(QString, button);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    // A copy, not a reference, so that the comparison after the click is with the old value.
    const QString otherBefore = pathFor(w, button == QLatin1String("IImagen1") ? QStringLiteral("IImagen2")
                                                                                 : QStringLiteral("IImagen1"));
    const Qt::CheckState switchBefore = w.findChild<QCheckBox *>(switchFor(button))->checkState();
    const QString folderBefore = w.imgPath;

    Seen seen;
    ModalDriver<QFileDialog> driver(pick(QStringLiteral("rosa.png"), &seen));
    // Created after the window, so renders during its construction are not counted.
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    w.findChild<QPushButton *>(button)->click();

    QCOMPARE(driver.count(), 1);
    QCOMPARE(seen.title, QStringLiteral("Seleccionar imagen"));
    QCOMPARE(seen.directory, w.imgPath);
    QCOMPARE(seen.filters, QStringList {QStringLiteral("Ficheros de imagenes (*.png *.jpg *.gif *.bmp)")});
    QCOMPARE(seen.mode, QFileDialog::ExistingFile);
    QCOMPARE(seen.accept, QFileDialog::AcceptOpen);

    // Absolute, with forward slashes, as the dialog returns it.
    QCOMPARE(pathFor(w, button), folder.file(QStringLiteral("imagenes/rosa.png")));
    // Exactly one render for one choice, whatever the state of the picture's switch.
    QCOMPARE(renders.count(), 1);
    QCOMPARE(pathFor(w, button == QLatin1String("IImagen1") ? QStringLiteral("IImagen2") : QStringLiteral("IImagen1")),
             otherBefore);
    QCOMPARE(w.findChild<QCheckBox *>(switchFor(button))->checkState(), switchBefore);
    QCOMPARE(w.imgPath, folderBefore);
}

void TestPictureChoice::cancelKeepsPictureAndDoesNotRedraw_data()
{
    // Called directly, it adds its column and rows to the table of the test now running, so both
    // tests cover the same two buttons.
    choosingStoresPathAndRedraws_data();
}

void TestPictureChoice::cancelKeepsPictureAndDoesNotRedraw()
{
    QFETCH(QString, button);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    pathFor(w, button) = QStringLiteral("/srv/imagenes/antes.png");

    ModalDriver<QFileDialog> driver([](QFileDialog *dialog) {
        // A valid name is typed before rejecting, to show that text left in the dialog is not
        // taken over.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("rosa.png"));
        dialog->reject();
    });
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    w.findChild<QPushButton *>(button)->click();

    QCOMPARE(driver.count(), 1);
    QCOMPARE(renders.count(), 0);
    QCOMPARE(pathFor(w, button), QStringLiteral("/srv/imagenes/antes.png"));
}

void TestPictureChoice::choosingSameFileAgainRedraws()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    // Set straight on the member, so the later choice yields an equal path and the redraw cannot
    // depend on the path having changed.
    w.image1Path = folder.file(QStringLiteral("imagenes/otra.bmp"));
    ModalDriver<QFileDialog> driver(pick(QStringLiteral("otra.bmp")));
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    w.findChild<QPushButton *>(QStringLiteral("IImagen1"))->click();
    QCOMPARE(driver.count(), 1);
    QCOMPARE(renders.count(), 1);
    QCOMPARE(w.image1Path, folder.file(QStringLiteral("imagenes/otra.bmp")));
}

void TestPictureChoice::pictureChosenWhileOffIsDrawnWhenOn()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    QCheckBox *imgd = w.findChild<QCheckBox *>(QStringLiteral("IMGD"));
    QVERIFY(!imgd->isChecked());
    w.findChild<QDoubleSpinBox *>(QStringLiteral("IEspacio1"))->setValue(5);
    w.findChild<QDoubleSpinBox *>(QStringLiteral("IAltura1"))->setValue(4);
    w.findChild<QLineEdit *>(QStringLiteral("Texto1"))->setText(QStringLiteral("Texto"));
    // Width with the text alone, the base for both comparisons below.
    const int textOnly = w.ribbonWidthPx;

    ModalDriver<QFileDialog> driver(pick(QStringLiteral("rosa.png")));
    w.findChild<QPushButton *>(QStringLiteral("IImagen1"))->click();
    QCOMPARE(driver.count(), 1);
    QCOMPARE(w.image1Path, folder.file(QStringLiteral("imagenes/rosa.png")));
    QVERIFY(!imgd->isChecked());
    QCOMPARE(w.ribbonWidthPx, textOnly);

    // With the length automatic, the block's spacing joins the ribbon.
    imgd->setChecked(true);
    // Only the spacing of 5 counts, not the height of 4 or the picture's 40 by 20: with a
    // pixelRateH of 8, say, the ribbon grows by int(5 * 10 * 8) = 400 pixels.
    QCOMPARE(w.ribbonWidthPx, textOnly + int(5 * 10 * w.pixelRateH));
}

void TestPictureChoice::dialogOpensInConfiguredFolder()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    QVERIFY(folder.makeFolder(QStringLiteral("fotos")));
    // f.png exists only in fotos, so the bare name can be accepted only if the dialog opened
    // there.
    QVERIFY(QFile::copy(folder.file(QStringLiteral("imagenes/rosa.png")), folder.file(QStringLiteral("fotos/f.png"))));
    // Written before the window is constructed, so the setting is in place when it starts.
    QVERIFY(folder.write(QStringLiteral("app.cnf"), "{\"ImgPath\": \"" + folder.file(QStringLiteral("fotos")).toUtf8() + "\"}"));
    MainWindow w;

    // Each dialog opens in the configured folder, not where the last one ended.
    for (const char *button : {"IImagen1", "IImagen2"}) {
        Seen seen;
        ModalDriver<QFileDialog> driver(pick(QStringLiteral("f.png"), &seen));
        w.findChild<QPushButton *>(QLatin1String(button))->click();
        QCOMPARE(driver.count(), 1);
        QCOMPARE(seen.directory, folder.file(QStringLiteral("fotos")));
    }
    QCOMPARE(w.image2Path, folder.file(QStringLiteral("fotos/f.png")));
}

void TestPictureChoice::savedProjectHoldsChosenPaths()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    {
        // The block ends this driver before the next dialog opens, so each dialog is answered by
        // one driver only.
        ModalDriver<QFileDialog> driver(pick(QStringLiteral("rosa.png")));
        w.findChild<QPushButton *>(QStringLiteral("IImagen1"))->click();
    }
    {
        ModalDriver<QFileDialog> driver(pick(QStringLiteral("otra.bmp")));
        w.findChild<QPushButton *>(QStringLiteral("IImagen2"))->click();
    }
    const QString path = folder.file(QStringLiteral("con-imagenes.prj"));
    w.saveProject(path);
    const QJsonObject saved = QJsonDocument::fromJson(fileBytes(path)).object();
    // The project's keys are the button names. A missing or unreadable file would give an empty
    // object, and the comparison would fail.
    QCOMPARE(saved.value(QStringLiteral("IImagen1")).toString(), folder.file(QStringLiteral("imagenes/rosa.png")));
    QCOMPARE(saved.value(QStringLiteral("IImagen2")).toString(), folder.file(QStringLiteral("imagenes/otra.bmp")));

    // A project without the keys empties both members again.
    QVERIFY(folder.write(QStringLiteral("sin.prj"), R"({"Texto1": "x"})"));
    // Both members still hold the paths chosen above, so finding them empty is the work of the
    // load.
    w.loadProject(folder.file(QStringLiteral("sin.prj")));
    QCOMPARE(w.image1Path, QString());
    QCOMPARE(w.image2Path, QString());
}

QTEST_MAIN(TestPictureChoice)
#include "tst_picturechoice.moc"

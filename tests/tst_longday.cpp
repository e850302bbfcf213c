// A long day at the shop counter: thousands of random edits on the real form
// with real key and mouse events, language switches, loads and saves. After
// every step the window must still answer, the canvas must match the laid-out
// size (or be absent exactly when it would pass the limit), and over the day
// the resident size must level off: no canvas, pixmap or font left behind.

#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "robustnesshelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStyleOptionButton>
#include <QtTest>

#include <memory>

namespace {

// Fewer under the sanitizers, which make each render several times slower;
// there the leak checker watches every allocation anyway.
const int Steps = TESVALUN_UNDER_ASAN ? 1000 : 3000;
const int WarmUpSteps = Steps / 10;
const quint32 Seed = 20240611;
const qint64 AllowedGrowthKiB = 64 * 1024;
// Freed memory waits in AddressSanitizer's quarantine (256 MiB by default)
// before it is reused; that much growth says nothing about the program.
const qint64 SanitizerQuarantineKiB = 320 * 1024;

struct MeasureRange
{
    const char *name;
    double low, high; // where a typist's values fall
};

const MeasureRange Measures[] = {
    {"CLargo", 0, 600}, {"CAlto", 0, 40}, {"CCenefa", -1, 4}, {"CTotal", 0, 600},
    {"LAltura1", 0, 12}, {"LAltura2", 0, 12}, {"LAjuste1", -99, 99.99}, {"LAjuste2", -99, 99},
    {"IAltura1", 0, 12}, {"IAltura2", 0, 12}, {"IEspacio1", 0, 30}, {"IEspacio2", 0, 30},
    {"IAjuste1", -99, 99.99}, {"IAjuste2", -99, 99.99},
};

const char *const Switches[] = {"Bold1", "Italic1", "Mayus1", "Bold2", "Italic2", "Mayus2", "IMGD", "IMGT"};
const char *const Lists[] = {"Orientacion", "Posicion1", "Posicion2", "ISituacion1", "ISituacion2",
                             "IOrientacion1", "IOrientacion2"};
const char *const FontLists[] = {"Fuente1", "Fuente2"};
// A shop works with a handful of typefaces; these come with fonts-dejavu-core.
const char *const Typefaces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};

// What gets typed: Latin, accented, symbols, CJK, an emoji (a surrogate pair).
const QString Alphabet = QStringLiteral("abcxyzABCXYZ 0123456789.,-!?ñáéüÇ€ß字ひ\U0001F380");

QImage samplePicture(const QSize &size, QRgb colour)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setBrush(QColor::fromRgba(colour));
    p.drawEllipse(picture.rect().adjusted(2, 2, -2, -2));
    return picture;
}

} // namespace

class TestLongDay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void aDayOfEdits();

private:
    void step(int index);
    void typeInto(QLineEdit *edit);
    void changeMeasure();
    void clickSwitch();
    void chooseInList();
    void switchLanguage();
    void saveAndCheck(int index);
    void loadSaved();
    void choosePicture();

    std::unique_ptr<WorkFolder> folder;
    std::unique_ptr<MainWindow> window;
    QRandomGenerator random {Seed};
    QStringList pictures;
    QStringList saved;
    QList<int> typefaces; // indices in the font lists
    QMap<QString, int> actions;
};

void TestLongDay::initTestCase()
{
    folder = std::make_unique<WorkFolder>();
    QVERIFY(prepareRibbonFolder(*folder));
    pictures << folder->file(QStringLiteral("imagenes/rosa.png")) << folder->file(QStringLiteral("imagenes/lazo.png"))
             << folder->file(QStringLiteral("imagenes/rota.png")) << QString();
    QVERIFY(samplePicture(QSize(120, 80), qRgb(220, 40, 90)).save(pictures.at(0)));
    QVERIFY(samplePicture(QSize(30, 200), qRgb(40, 40, 200)).save(pictures.at(1)));
    QVERIFY(folder->write(QStringLiteral("imagenes/rota.png"), QByteArrayLiteral("\x89PNG\r\n\x1a\n broken")));

    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    typefaces << 0;
    for (const char *family : Typefaces) {
        const int index = window->ui->Fuente1->findText(QLatin1String(family));
        if (index >= 0)
            typefaces << index;
    }
}

void TestLongDay::cleanupTestCase()
{
    window.reset();
    folder.reset();
}

void TestLongDay::typeInto(QLineEdit *edit)
{
    // Long lines are cleared now and then, as an operator starts a new one.
    if (edit->text().size() > 60 || random.bounded(20) == 0) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(edit->text().isEmpty());
        return;
    }
    if (random.bounded(5) == 0) {
        const QString before = edit->text();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(edit->text().size() <= before.size());
        return;
    }
    QString typed;
    const int count = 1 + random.bounded(4);
    while (typed.size() < count) {
        const int at = random.bounded(Alphabet.size());
        // Keep a surrogate pair together.
        if (Alphabet.at(at).isLowSurrogate())
            continue;
        typed += Alphabet.at(at);
        if (Alphabet.at(at).isHighSurrogate())
            typed += Alphabet.at(at + 1);
    }
    QTest::keyClick(edit, Qt::Key_End);
    // Qt Test spells out only ASCII as keys; other characters arrive as key
    // events carrying their text, as an input method delivers them.
    QString ascii;
    for (int i = 0; i < typed.size(); ++i) {
        if (typed.at(i).unicode() < 0x80) {
            ascii += typed.at(i);
            continue;
        }
        QTest::keyClicks(edit, ascii);
        ascii.clear();
        const int length = typed.at(i).isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, typed.mid(i, length), Qt::NoModifier);
        i += length - 1;
    }
    QTest::keyClicks(edit, ascii);
    QVERIFY2(edit->text().endsWith(typed), qPrintable(edit->objectName()));
}

void TestLongDay::changeMeasure()
{
    const MeasureRange &m = Measures[random.bounded(int(std::size(Measures)))];
    auto *box = window->findChild<QDoubleSpinBox *>(QLatin1String(m.name));
    QVERIFY(box);
    const int kind = random.bounded(100);
    double value;
    if (kind < 8)
        value = random.bounded(2) ? box->maximum() : box->minimum();
    else if (kind < 28)
        value = 0;
    else
        value = m.low + random.generateDouble() * (m.high - m.low);
    box->setValue(value);
}

void TestLongDay::clickSwitch()
{
    auto *box = window->findChild<QCheckBox *>(QLatin1String(Switches[random.bounded(int(std::size(Switches)))]));
    QVERIFY(box);
    QStyleOptionButton option;
    option.initFrom(box);
    const QPoint indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    const bool before = box->isChecked();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
    QCOMPARE(box->isChecked(), !before);
}

void TestLongDay::chooseInList()
{
    if (random.bounded(4) == 0) {
        auto *fonts = window->findChild<QComboBox *>(QLatin1String(FontLists[random.bounded(2)]));
        QVERIFY(fonts);
        const int index = typefaces.isEmpty() ? 0 : typefaces.at(random.bounded(typefaces.size()));
        fonts->setCurrentIndex(index);
        QCOMPARE(fonts->currentIndex(), index);
        return;
    }
    auto *list = window->findChild<QComboBox *>(QLatin1String(Lists[random.bounded(int(std::size(Lists)))]));
    QVERIFY(list);
    const int index = random.bounded(-1, list->count());
    list->setCurrentIndex(index);
    QCOMPARE(list->currentIndex(), index);
}

void TestLongDay::switchLanguage()
{
    const int index = window->ui->Languages->currentIndex() == 0 ? 1 : 0;
    QList<int> shown;
    for (QComboBox *list : choiceLists(*window))
        shown << list->currentIndex();
    window->ui->Languages->setCurrentIndex(index);
    // Every choice list is rebuilt showing the position it showed.
    for (QComboBox *list : choiceLists(*window)) {
        QVERIFY(list->count() == 2 || list->count() == 3);
        QCOMPARE(list->currentIndex(), shown.takeFirst());
    }
}

// A saved design reads back to the same file.
void TestLongDay::saveAndCheck(int index)
{
    const QString path = folder->file(QStringLiteral("proyectos/dia-%1.prj").arg(index % 5));
    window->saveProject(path);
    const QJsonObject project = QJsonDocument::fromJson(fileBytes(path)).object();
    QCOMPARE(project.size(), 35);
    QCOMPARE(project.value(QStringLiteral("Texto1")).toString(), window->ui->Texto1->text());
    if (!saved.contains(path))
        saved << path;

    window->loadProject(path);
    const QString again = folder->file(QStringLiteral("proyectos/otra-vez.prj"));
    window->saveProject(again);
    QCOMPARE(fileBytes(again), fileBytes(path));
}

void TestLongDay::loadSaved()
{
    if (saved.isEmpty() || random.bounded(3) == 0) {
        // The real button: the default project comes back.
        QTest::mouseClick(window->ui->Nuevo, Qt::LeftButton);
        QVERIFY(window->ui->Filename->text().endsWith(QStringLiteral("/Tesvalun.cnf")));
        return;
    }
    const QString path = saved.at(random.bounded(saved.size()));
    window->loadProject(path);
    QVERIFY(window->ui->Filename->text().endsWith(path));
}

void TestLongDay::choosePicture()
{
    QString &path = random.bounded(2) ? window->image1Path : window->image2Path;
    path = pictures.at(random.bounded(pictures.size()));
    // As after a choice in the picture dialog.
    window->renderRibbon(nullptr);
}

void TestLongDay::step(int index)
{
    const int roll = random.bounded(100);
    QString action;
    if (roll < 30) {
        action = QStringLiteral("type");
        typeInto(random.bounded(3) ? window->ui->Texto1 : window->ui->Texto2);
    } else if (roll < 55) {
        action = QStringLiteral("measure");
        changeMeasure();
    } else if (roll < 70) {
        action = QStringLiteral("click");
        clickSwitch();
    } else if (roll < 85) {
        action = QStringLiteral("list");
        chooseInList();
    } else if (roll < 87) {
        action = QStringLiteral("language");
        switchLanguage();
    } else if (roll < 93) {
        action = QStringLiteral("save");
        saveAndCheck(index);
    } else if (roll < 96) {
        action = QStringLiteral("load");
        loadSaved();
    } else {
        action = QStringLiteral("picture");
        choosePicture();
    }
    ++actions[action];
}

void TestLongDay::aDayOfEdits()
{
    int renders = 0;
    connect(window.get(), &MainWindow::ribbonRendered, this, [&renders] { ++renders; });

    qint64 startKiB = 0;
    for (int i = 0; i < Steps; ++i) {
        if (i == WarmUpSteps)
            startKiB = residentKiB();
        step(i);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("failed at step %1").arg(i)));
        // Posted events and deferred deletions run as in the event loop.
        QCoreApplication::processEvents();
        QVERIFY(window->isVisible());
        const QString fault = renderFault(*window);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(i).arg(fault)));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 endKiB = residentKiB();

    QStringList counts;
    for (auto it = actions.cbegin(); it != actions.cend(); ++it)
        counts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    qInfo("%d steps (%s), %d renders", Steps, qPrintable(counts.join(QStringLiteral(", "))), renders);
    qInfo("resident size after %d warm-up steps: %lld KiB, at the end: %lld KiB", WarmUpSteps, startKiB, endKiB);
    QVERIFY(renders >= Steps / 2);

    if (startKiB == 0)
        QSKIP("the resident size cannot be read on this system");
    const qint64 allowed = AllowedGrowthKiB + (TESVALUN_UNDER_ASAN ? SanitizerQuarantineKiB : 0);
    QVERIFY2(endKiB - startKiB <= allowed,
             qPrintable(QStringLiteral("grew by %1 KiB, allowed %2 KiB").arg(endKiB - startKiB).arg(allowed)));
}

QTEST_MAIN(TestLongDay)
#include "tst_longday.moc"

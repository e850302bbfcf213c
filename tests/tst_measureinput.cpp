// Typing measures into the window's spin boxes, key by key, under an X server
// of the test's own, in the locale CTest gives the run (TESVALUN_TEST_LOCALE):
// a comma and a point both give a decimal, never a group separator.

#include "app/mainwindow.h"
#include "app/settings.h"
#include "ui_mainwindow.h"
#include "ui_settings.h"

#include "storagetesthelpers.h"
#include "xvfbserver.h"

#include <QDoubleSpinBox>
#include <QLocale>
#include <QProcess>
#include <QtTest>

#include <clocale>
#include <cstdio>

namespace {

// Every measure box of the window.
const char *const MeasureBoxes[] = {"CLargo",   "CAlto",    "CCenefa",   "CTotal",    "LAltura1",
                                    "LAjuste1", "LAltura2", "LAjuste2",  "IAltura1",  "IEspacio1",
                                    "IAjuste1", "IAltura2", "IEspacio2", "IAjuste2"};

// The box as the operator leaves it: everything selected, the text typed,
// Enter.
void typeInto(QDoubleSpinBox *box, const QString &typed)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, Qt::Key_Return);
}

// The text a box of two decimals shows for a value in this run's locale.
QString shown(double value)
{
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

class TestMeasureInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theRunIsInItsLocale();
    void typedMeasures_data();
    void typedMeasures();
    void settingsMaxDriverTakesBoth_data();
    void settingsMaxDriverTakesBoth();

private:
    std::unique_ptr<WorkFolder> work;
    std::unique_ptr<MainWindow> window;
};

void TestMeasureInput::initTestCase()
{
    work = std::make_unique<WorkFolder>();
    QVERIFY(work->isValid());
    QVERIFY(work->copy(shippedPath(QStringLiteral("es.lng")), QStringLiteral("es.lng")));
    QVERIFY(work->copy(shippedPath(QStringLiteral("Tesvalun.cnf")), QStringLiteral("Tesvalun.cnf")));
    window = std::make_unique<MainWindow>();
    window->show();
    // Focus arriving from the X server halfway through typing would select
    // the box's text; it arrives before the first key instead.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestMeasureInput::theRunIsInItsLocale()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString wanted = qEnvironmentVariable("TESVALUN_TEST_LOCALE");
    QVERIFY(!wanted.isEmpty());
    QCOMPARE(QString::fromLatin1(std::setlocale(LC_ALL, nullptr)), wanted);
    const QChar point = wanted.startsWith(QLatin1String("es_")) ? QLatin1Char(',') : QLatin1Char('.');
    QCOMPARE(QLocale().decimalPoint(), point);
    QCOMPARE(window->ui->CLargo->locale().decimalPoint(), point);
}

void TestMeasureInput::typedMeasures_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");

    struct Row
    {
        const char *name;
        const char *typed;
        double value;
    };
    // "1,505": the comma is a decimal, so the third decimal is refused; as a
    // group separator it used to make 1505.
    const Row rows[] = {{"comma", "150,5", 150.5}, {"point", "150.5", 150.5},  {"whole", "12", 12.0},
                        {"small", "0,25", 0.25},   {"negative", "-3,5", -3.5}, {"no group", "1,505", 1.5},
                        {"no group point", "1.505", 1.5}};
    for (const char *box : MeasureBoxes) {
        // The adjustments stop below 100.
        const bool adjustment = QByteArray(box).contains("Ajuste");
        for (const Row &row : rows) {
            QString typed = QString::fromLatin1(row.typed);
            double value = row.value;
            if (adjustment && typed.startsWith(QLatin1String("150"))) {
                typed.remove(0, 1);
                value -= 100;
            }
            QTest::addRow("%s %s", box, row.name) << QString::fromLatin1(box) << typed << value;
        }
    }
}

void TestMeasureInput::typedMeasures()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(double, value);

    // Length 0 makes CTotal follow the layout, which would undo what is typed.
    if (box == QLatin1String("CTotal"))
        window->ui->CLargo->setValue(100);
    auto *spin = window->findChild<QDoubleSpinBox *>(box);
    QVERIFY(spin);
    typeInto(spin, typed);
    QCOMPARE(spin->value(), value);
    QCOMPARE(spin->text(), shown(value));
}

void TestMeasureInput::settingsMaxDriverTakesBoth_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << QStringLiteral("250,75") << 250.75;
    QTest::newRow("point") << QStringLiteral("250.75") << 250.75;
    QTest::newRow("no group") << QStringLiteral("1,500") << 1.5;
}

void TestMeasureInput::settingsMaxDriverTakesBoth()
{
    QFETCH(QString, typed);
    QFETCH(double, value);
    Settings dialog;
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    typeInto(dialog.ui->MaxDriver, typed);
    QCOMPARE(dialog.ui->MaxDriver->value(), value);
    QCOMPARE(dialog.ui->MaxDriver->text(), shown(value));
}

namespace {

// glibc must know the locale too, or file names and setlocale() fall back to
// ASCII; a machine without it generated gets one generated for this run
// alone, in a folder of the build (Debian package locales).
bool useLocale(const QByteArray &name, QString *why)
{
    if (std::setlocale(LC_ALL, name.constData()))
        return true;
    const int dot = name.indexOf('.');
    const QByteArray base = dot < 0 ? name : name.left(dot);
    const QByteArray charmap = dot < 0 ? QByteArray("UTF-8") : name.mid(dot + 1);
    const QString folder = QStringLiteral(TESVALUN_TEST_LOCALES_DIR);
    QDir().mkpath(folder);
    QProcess localedef;
    localedef.setProcessChannelMode(QProcess::MergedChannels);
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QString::fromLatin1(base), QStringLiteral("-f"),
                     QString::fromLatin1(charmap), folder + QLatin1Char('/') + QString::fromLatin1(name)});
    // localedef exits 1 on mere warnings; whether setlocale() takes it is
    // what counts.
    if (!localedef.waitForFinished(120000)) {
        *why = QStringLiteral("localedef: ") + localedef.errorString();
        return false;
    }
    qputenv("LOCPATH", folder.toLocal8Bit());
    if (std::setlocale(LC_ALL, name.constData()))
        return true;
    *why = QStringLiteral("the locale %1 is neither installed nor could be generated: %2")
               .arg(QString::fromLatin1(name), QString::fromLocal8Bit(localedef.readAll()));
    return false;
}

} // namespace

// The locale and the X server must both be in place before the application
// object reads them.
int main(int argc, char *argv[])
{
    const QByteArray locale = qgetenv("TESVALUN_TEST_LOCALE");
    QString why;
    if (locale.isEmpty() || !useLocale(locale, &why)) {
        std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__,
                     locale.isEmpty() ? "TESVALUN_TEST_LOCALE is not set" : qPrintable(why));
        return 1;
    }
    qputenv("LC_ALL", locale);
    qputenv("LANG", locale);
    XvfbServer server;
    if (!server.start(96, QStringLiteral("1280x800x24"), &why)) {
        std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, qPrintable(why));
        return 1;
    }
    server.useForThisProcess();
    QApplication app(argc, argv);
    TestMeasureInput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_measureinput.moc"

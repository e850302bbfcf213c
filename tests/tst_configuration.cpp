/*
 * Checks how MainWindow takes its settings from app.cnf, so.cnf and lng.cnf, and what
 * saveAppConfiguration writes back to app.cnf. The reading cases share one path: make a
 * WorkFolder, put files in it, build a MainWindow and compare its members with the start-up
 * values, altered just where a file should have altered them. Folder and files must exist before
 * the window, which reads them while it is being built. The saving cases look at the bytes
 * written, at a second window, or at what stays untouched when a save cannot succeed. The JSON
 * number helpers are also tested directly.
 */
#include "app/mainwindow.h"
#include "core/jsonfile.h"

#include "storagetesthelpers.h"

#include <QtTest>

#include <memory>

namespace {

// The settings that the three files can change, keyed by member name.
QVariantMap settingsOf(const MainWindow &w)
{
    // Returning the members as one map lets a single QCOMPARE catch a change in a member that a
    // test did not mean to touch. A setting added here needs its counterpart in startUpSettings,
    // or the two maps differ in every comparison.
    return {
        {QStringLiteral("maxDriver"), w.maxDriver},
        {QStringLiteral("printerName"), w.printerName},
        {QStringLiteral("imgPath"), w.imgPath},
        {QStringLiteral("prjPath"), w.prjPath},
        {QStringLiteral("pixelRate"), w.pixelRate},
        {QStringLiteral("pixelRateH"), w.pixelRateH},
        {QStringLiteral("languageIndex"), w.languageIndex},
    };
}

// The values a window holds when no file supplies any. The two paths hang off the work folder, so
// a window that looked in some other folder would fail the comparison.
QVariantMap startUpSettings(const QString &folder)
{
    return {
        {QStringLiteral("maxDriver"), 1000},
        {QStringLiteral("printerName"), QString()},
        {QStringLiteral("imgPath"), folder + QStringLiteral("/imagenes")},
        {QStringLiteral("prjPath"), folder + QStringLiteral("/proyectos")},
        {QStringLiteral("pixelRate"), 3.7},
        {QStringLiteral("pixelRateH"), 3.7},
        {QStringLiteral("languageIndex"), 0},
    };
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data feeds rows to the slot of the same name without the suffix. Each test builds its own
// WorkFolder, so no settings file carries over from one to the next.
class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutAnyFile();
    void readsEachKeyByItsRule_data();
    void readsEachKeyByItsRule();
    void unreadableFilesCountAsEmpty_data();
    void unreadableFilesCountAsEmpty();
    void enormousFileReadsAsEmpty_data();
    void enormousFileReadsAsEmpty();
    void toleratesFileSavedOnWindows();
    void printerIsAlwaysTaken();
    void wholeNumberReading_data();
    void wholeNumberReading();

    void writesExactlyFourMembers();
    void savedSettingsComeBackAtNextStart();
    void failedWriteKeepsOldFileAndStaysSilent();
    void unwritableTargetStaysSilent();
};

// The folder is left empty, so this pins the baseline that the other tests start from. If it
// fails, look here first, since they compare against the same startUpSettings.
void TestConfiguration::startsWithoutAnyFile()
{
    WorkFolder folder;
    QVERIFY(folder.isValid());
    MainWindow w;
    QCOMPARE(settingsOf(w), startUpSettings(folder.path()));
}

// Each row puts one key in one file and names the one member it may change. The rows follow the
// differing rules: MaxDriver and Printer are taken even when the value is unusable, while the
// paths, pixel rates and Idioma keep the old value then.
void TestConfiguration::readsEachKeyByItsRule_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("expected"); // null: the start-up value stays

    const QString app = QStringLiteral("app.cnf");
    const QString so = QStringLiteral("so.cnf");
    const QString lng = QStringLiteral("lng.cnf");
    // A default-built QVariant is invalid, which sets it apart from QVariant(0) and
    // QVariant(QString()). Those are valid, and mean that the member really becomes 0 or an empty
    // string.
    const QVariant kept;

    QTest::newRow("MaxDriver 800") << app << QByteArray(R"({"MaxDriver": 800})") << "maxDriver" << QVariant(800);
    QTest::newRow("MaxDriver 800.0") << app << QByteArray(R"({"MaxDriver": 800.0})") << "maxDriver" << QVariant(800);
    // MaxDriver has no guard: a value that is not a whole number within int reads as 0, and that 0
    // replaces the 1000 from start-up. Among these rows, 1000 survives only where the key is
    // absent.
    QTest::newRow("MaxDriver 800.5 reads 0") << app << QByteArray(R"({"MaxDriver": 800.5})") << "maxDriver" << QVariant(0);
    QTest::newRow("MaxDriver string reads 0") << app << QByteArray(R"({"MaxDriver": "800"})") << "maxDriver" << QVariant(0);
    QTest::newRow("MaxDriver null reads 0") << app << QByteArray(R"({"MaxDriver": null})") << "maxDriver" << QVariant(0);
    QTest::newRow("MaxDriver 0") << app << QByteArray(R"({"MaxDriver": 0})") << "maxDriver" << QVariant(0);
    QTest::newRow("MaxDriver negative") << app << QByteArray(R"({"MaxDriver": -20})") << "maxDriver" << QVariant(-20);
    QTest::newRow("MaxDriver largest int") << app << QByteArray(R"({"MaxDriver": 2147483647})") << "maxDriver"
                                           << QVariant(2147483647);
    // 2147483648 is one more than the largest int. It reads as 0 and neither wraps to a negative
    // number nor stops at the largest int.
    QTest::newRow("MaxDriver past int reads 0") << app << QByteArray(R"({"MaxDriver": 2147483648})") << "maxDriver"
                                                << QVariant(0);
    QTest::newRow("MaxDriver 1e300 reads 0") << app << QByteArray(R"({"MaxDriver": 1e300})") << "maxDriver" << QVariant(0);
    QTest::newRow("MaxDriver absent") << app << QByteArray(R"({"Other": 800})") << "maxDriver" << kept;

    QTest::newRow("Printer") << app << QByteArray(R"({"Printer": "L\u00e1ser \u00d1 2"})") << "printerName"
                             << QVariant(QStringLiteral("L\u00e1ser \u00d1 2"));
    // An empty name is the start-up value as well, so this row cannot tell clearing from keeping.
    // printerIsAlwaysTaken does that, starting from a name already set.
    QTest::newRow("Printer not a string") << app << QByteArray(R"({"Printer": 5})") << "printerName"
                                          << QVariant(QString());

    QTest::newRow("ImgPath") << app << QByteArray(R"({"ImgPath": "/srv/fotos"})") << "imgPath"
                             << QVariant(QStringLiteral("/srv/fotos"));
    // A path is taken only when it is a string with something in it, so an empty string, a number
    // or an array leaves the start-up folder.
    QTest::newRow("ImgPath empty") << app << QByteArray(R"({"ImgPath": ""})") << "imgPath" << kept;
    QTest::newRow("ImgPath number") << app << QByteArray(R"({"ImgPath": 5})") << "imgPath" << kept;
    QTest::newRow("PrjPath") << app << QByteArray(R"({"PrjPath": "/srv/disenos"})") << "prjPath"
                             << QVariant(QStringLiteral("/srv/disenos"));
    QTest::newRow("PrjPath empty") << app << QByteArray(R"({"PrjPath": ""})") << "prjPath" << kept;
    QTest::newRow("PrjPath array") << app << QByteArray(R"({"PrjPath": ["/srv"]})") << "prjPath" << kept;

    QTest::newRow("PixelRate 5.5") << so << QByteArray(R"({"PixelRate": 5.5})") << "pixelRate" << QVariant(5.5);
    // The guard on the pixel rates turns away 0 and anything that is not a JSON number, but not
    // negative numbers: -1 is taken as it stands.
    QTest::newRow("PixelRate -1 taken") << so << QByteArray(R"({"PixelRate": -1})") << "pixelRate" << QVariant(-1.0);
    QTest::newRow("PixelRate 0") << so << QByteArray(R"({"PixelRate": 0})") << "pixelRate" << kept;
    QTest::newRow("PixelRate string") << so << QByteArray(R"({"PixelRate": "5"})") << "pixelRate" << kept;
    QTest::newRow("PixelRate true") << so << QByteArray(R"({"PixelRate": true})") << "pixelRate" << kept;
    QTest::newRow("PixelRateH 2.25") << so << QByteArray(R"({"PixelRateH": 2.25})") << "pixelRateH" << QVariant(2.25);
    QTest::newRow("PixelRateH 0") << so << QByteArray(R"({"PixelRateH": 0})") << "pixelRateH" << kept;
    QTest::newRow("PixelScale ignored") << so << QByteArray(R"({"PixelScale": 9})") << "pixelRate" << kept;

    QTest::newRow("Idioma 1") << lng << QByteArray(R"({"Idioma": 1})") << "languageIndex" << QVariant(1);
    QTest::newRow("Idioma 1.0") << lng << QByteArray(R"({"Idioma": 1.0})") << "languageIndex" << QVariant(1);
    QTest::newRow("Idioma 7") << lng << QByteArray(R"({"Idioma": 7})") << "languageIndex" << QVariant(7);
    // Idioma has to be a whole number above 0 that fits an int. No upper limit is applied on
    // reading, which is why 7 is taken above, while 0, -3, 1.5 and 3e9 leave the index at 0.
    QTest::newRow("Idioma 0") << lng << QByteArray(R"({"Idioma": 0})") << "languageIndex" << kept;
    QTest::newRow("Idioma -3") << lng << QByteArray(R"({"Idioma": -3})") << "languageIndex" << kept;
    QTest::newRow("Idioma 1.5") << lng << QByteArray(R"({"Idioma": 1.5})") << "languageIndex" << kept;
    QTest::newRow("Idioma string") << lng << QByteArray(R"({"Idioma": "1"})") << "languageIndex" << kept;
    QTest::newRow("Idioma past int") << lng << QByteArray(R"({"Idioma": 3e9})") << "languageIndex" << kept;

    // Each key belongs to one file.
    QTest::newRow("Idioma in app.cnf") << app << QByteArray(R"({"Idioma": 1})") << "languageIndex" << kept;
    QTest::newRow("PixelRate in app.cnf") << app << QByteArray(R"({"PixelRate": 5})") << "pixelRate" << kept;
    QTest::newRow("MaxDriver in so.cnf") << so << QByteArray(R"({"MaxDriver": 5})") << "maxDriver" << kept;
    QTest::newRow("ImgPath in lng.cnf") << lng << QByteArray(R"({"ImgPath": "/x"})") << "imgPath" << kept;
}

void TestConfiguration::readsEachKeyByItsRule()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, member);
    QFETCH(QVariant, expected);

    WorkFolder folder;
    QVERIFY(folder.isValid());
    // The write comes before the window is built because nothing here calls loadConfiguration; a
    // file written later would go unread.
    QVERIFY(folder.write(file, content));
    MainWindow w;

    // Only the one member may move, and only when the rule takes the value.
    QVariantMap want = startUpSettings(folder.path());
    // For a row marked as kept, the map stays equal to the start-up settings, so the comparison
    // then demands that nothing moved at all.
    if (expected.isValid())
        want[member] = expected;
    QCOMPARE(settingsOf(w), want);
}

void TestConfiguration::unreadableFilesCountAsEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    // The array and the malformed text both hold usable values for all three files. A reader that
    // looked inside the array, or kept what it had parsed before the missing brace, would change a
    // member and be caught.
    QTest::newRow("array") << QByteArray(R"([{"MaxDriver": 5, "PixelRate": 5, "Idioma": 1, "Printer": "P"}])");
    QTest::newRow("malformed") << QByteArray(R"({"MaxDriver": 5, "PixelRate": 5, "Idioma": 1, "Printer": "P")");
    QTest::newRow("bare string") << QByteArray(R"("MaxDriver")");
    // The length is given because the first byte is NUL, where a plain C string would end and
    // leave an empty array. It counts three leading bytes and sixteen of JSON text.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{\"MaxDriver\": 5}", 19);
}

// The same content goes into all three files, so one row covers every reader at once.
void TestConfiguration::unreadableFilesCountAsEmpty()
{
    QFETCH(QByteArray, content);
    WorkFolder folder;
    QVERIFY(folder.isValid());
    for (const char *name : {"app.cnf", "so.cnf", "lng.cnf"})
        QVERIFY(folder.write(QLatin1String(name), content));
    MainWindow w;
    QCOMPARE(settingsOf(w), startUpSettings(folder.path()));
}

void TestConfiguration::enormousFileReadsAsEmpty_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("expectedMaxDriver");
    QTest::newRow("at the limit") << MaxJsonFileBytes << 5;
    // The limit is inclusive: a file of exactly MaxJsonFileBytes still gives 5, and one more byte
    // makes it count as empty, leaving the start-up 1000.
    QTest::newRow("one byte past") << MaxJsonFileBytes + 1 << 1000;
}

void TestConfiguration::enormousFileReadsAsEmpty()
{
    QFETCH(qint64, size);
    QFETCH(int, expectedMaxDriver);
    WorkFolder folder;
    QVERIFY(folder.isValid());
    QByteArray content(R"({"MaxDriver": 5})");
    // White space after the closing brace is valid JSON, so the padded text still parses and size
    // is the one thing that differs between the rows. The object takes 16 bytes and spaces fill
    // the rest.
    content.append(QByteArray(int(size - content.size()), ' '));
    QCOMPARE(qint64(content.size()), size);
    QVERIFY(folder.write(QStringLiteral("app.cnf"), content));
    MainWindow w;
    QCOMPARE(w.maxDriver, expectedMaxDriver);
}

void TestConfiguration::toleratesFileSavedOnWindows()
{
    // A byte-order mark and CR LF line ends, as Windows editors leave them.
    WorkFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.copy(fixturePath(QStringLiteral("config/app-windows.cnf")), QStringLiteral("app.cnf")));
    MainWindow w;
    // 640 is not the start-up 1000, so a file dropped as unreadable could not pass for one that
    // was read.
    QCOMPARE(w.maxDriver, 640);
    QCOMPARE(w.printerName, QStringLiteral("Zebra \u00d1"));
    QCOMPARE(w.imgPath, QStringLiteral("C:/Fotos"));
}

void TestConfiguration::printerIsAlwaysTaken()
{
    WorkFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.write(QStringLiteral("app.cnf"), R"({"Printer": "P1", "ImgPath": "/srv/a"})"));
    MainWindow w;
    QCOMPARE(w.printerName, QStringLiteral("P1"));

    // Unlike the guarded keys, a missing printer clears the member.
    QVERIFY(folder.write(QStringLiteral("app.cnf"), R"({"ImgPath": ""})"));
    // Loading again over a live window works from the values in force, not from the start-up ones:
    // the empty ImgPath leaves /srv/a and does not bring back the imagenes folder.
    w.loadConfiguration();
    QCOMPARE(w.printerName, QString());
    QCOMPARE(w.imgPath, QStringLiteral("/srv/a"));
}

// Two readers get the same JSON value. They agree on whole numbers within int and give 0 for
// fractions and other types; they part only past the range, where 2147483648 gives 0 in one and
// 2147483647 in the other.
void TestConfiguration::wholeNumberReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("orZero");
    QTest::addColumn<int>("clamped");
    QTest::newRow("3") << QByteArray("3") << 3 << 3;
    QTest::newRow("-3") << QByteArray("-3") << -3 << -3;
    QTest::newRow("3.0") << QByteArray("3.0") << 3 << 3;
    QTest::newRow("3.5") << QByteArray("3.5") << 0 << 0;
    QTest::newRow("-0.5") << QByteArray("-0.5") << 0 << 0;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647 << 2147483647;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so the
    // negated literal would have a wider type.
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483647 - 1) << int(-2147483647 - 1);
    QTest::newRow("past int max") << QByteArray("2147483648") << 0 << 2147483647;
    QTest::newRow("past int min") << QByteArray("-2147483649") << 0 << int(-2147483647 - 1);
    QTest::newRow("1e300") << QByteArray("1e300") << 0 << 2147483647;
    QTest::newRow("-1e300") << QByteArray("-1e300") << 0 << int(-2147483647 - 1);
    QTest::newRow("string") << QByteArray("\"3\"") << 0 << 0;
    QTest::newRow("true") << QByteArray("true") << 0 << 0;
    QTest::newRow("null") << QByteArray("null") << 0 << 0;
}

void TestConfiguration::wholeNumberReading()
{
    QFETCH(QByteArray, json);
    QFETCH(int, orZero);
    QFETCH(int, clamped);
    const QJsonValue value = parseJsonObject("{\"v\": " + json + "}").value(QStringLiteral("v"));
    // Text that failed to parse would leave v undefined, which could pass unnoticed in the rows
    // that expect 0. A JSON null is a value of its own and gets through this check.
    QVERIFY(!value.isUndefined());
    QCOMPARE(jsonIntOrZero(value), orZero);
    QCOMPARE(jsonWholeNumberClamped(value), clamped);
}

void TestConfiguration::writesExactlyFourMembers()
{
    WorkFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.copy(fixturePath(QStringLiteral("config/app-extra.cnf")), QStringLiteral("app.cnf")));
    MainWindow w;
    // Shows that the old file was read, so the save below really replaces a file with other
    // content.
    QCOMPARE(w.maxDriver, 1200);

    w.printerName = QStringLiteral("L\u00e1ser \u00d1");
    w.maxDriver = 800;
    w.imgPath = QStringLiteral("/srv/img");
    // A null QString has to come out as an empty JSON string, not as null and not as a missing
    // member.
    w.prjPath = QString();
    w.saveAppConfiguration();

    // Alphabetical, four-space indent, empty strings kept, older extras gone.
    const QByteArray expected = textModeBytes(QByteArray("{\n"
                                                         "    \"ImgPath\": \"/srv/img\",\n"
                                                         "    \"MaxDriver\": 800,\n"
                                                         "    \"Printer\": \"L\xc3\xa1ser \xc3\x91\",\n"
                                                         "    \"PrjPath\": \"\"\n"
                                                         "}\n"));
    // Comparing bytes rather than parsed JSON also holds the member order, the indent, the final
    // line end and the accented letters as plain UTF-8.
    QCOMPARE(fileBytes(folder.file(QStringLiteral("app.cnf"))), expected);
}

void TestConfiguration::savedSettingsComeBackAtNextStart()
{
    WorkFolder folder;
    QVERIFY(folder.isValid());
    {
        // The first window is destroyed before the next is built, so the file alone carries the
        // settings across. Quotes and the backslash in the name need escaping in JSON, and -7
        // returns because MaxDriver is not range-checked.
        MainWindow w;
        w.printerName = QStringLiteral("Cola \"A\" \\ 1");
        w.maxDriver = -7;
        w.imgPath = QString();
        w.prjPath = QStringLiteral("/srv/dise\u00f1os");
        w.saveAppConfiguration();
    }
    MainWindow next;
    QCOMPARE(next.printerName, QStringLiteral("Cola \"A\" \\ 1"));
    QCOMPARE(next.maxDriver, -7);
    // An empty folder is written but not taken back.
    QCOMPARE(next.imgPath, folder.path() + QStringLiteral("/imagenes"));
    QCOMPARE(next.prjPath, QStringLiteral("/srv/dise\u00f1os"));
}

void TestConfiguration::failedWriteKeepsOldFileAndStaysSilent()
{
#ifndef Q_OS_LINUX
    QSKIP("needs a per-process file size limit");
#else
    WorkFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.copy(fixturePath(QStringLiteral("config/app-extra.cnf")), QStringLiteral("app.cnf")));
    const QByteArray old = fileBytes(folder.file(QStringLiteral("app.cnf")));
    MainWindow w;
    // 400 letters make the new text longer than the 64 bytes allowed below, whatever the other
    // members hold.
    w.printerName = QString(400, QLatin1Char('x'));
    w.maxDriver = 55;

    // QWidget is the base of all widgets, so a dialog of any class falls under this type.
    ModalDriver<QWidget> anyDialog([](QWidget *) {});
    {
        // Smaller than the new text: the write fails part-way, as on a full disk.
        FileSizeLimit limit(64);
        // Without the limit in force the save would go through, and the byte comparison below
        // would fail for a misleading reason.
        QVERIFY(limit.isActive());
        w.saveAppConfiguration();
    }
    // Gives a dialog that was only queued during the save the chance to appear before the count is
    // read.
    QCoreApplication::processEvents();
    QCOMPARE(anyDialog.count(), 0);
    QCOMPARE(fileBytes(folder.file(QStringLiteral("app.cnf"))), old);
    // Hidden entries are listed too, so a half-written temporary file left beside app.cnf would
    // show up under any name.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("app.cnf")});
    // The settings stay in force for this run.
    QCOMPARE(w.maxDriver, 55);
#endif
}

void TestConfiguration::unwritableTargetStaysSilent()
{
    WorkFolder folder;
    QVERIFY(folder.isValid());
    // A folder stands where the file should go, so it cannot be opened for writing. The keep
    // folder inside it means that it cannot be swapped for a file by a plain rename either.
    QVERIFY(folder.makeFolder(QStringLiteral("app.cnf/keep")));
    MainWindow w;
    ModalDriver<QWidget> anyDialog([](QWidget *) {});
    w.saveAppConfiguration();
    QCoreApplication::processEvents();
    QCOMPARE(anyDialog.count(), 0);
    // The save must not clear the obstacle out of its way by deleting what is there.
    QVERIFY(QFileInfo(folder.file(QStringLiteral("app.cnf/keep"))).isDir());
}

// MainWindow is a widget, so the tests need the full application object that QTEST_MAIN makes. The
// .moc file is included because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"

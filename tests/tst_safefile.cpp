// The core readers and writers on paths that name something other than a
// regular file: each call returns at once, reads like a missing file and
// leaves the thing it was given as it was.

#include "core/jsonfile.h"
#include "core/pictureloading.h"
#include "core/safefile.h"

#include "oddfiles.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

// QTest keeps table cells in QVariant, so FileReadStatus has to be declared as a metatype, at
// global scope, before addColumn and QFETCH use it below.
Q_DECLARE_METATYPE(FileReadStatus)

namespace {

// The file is opened without the Text flag, so CR LF and lone CR reach the disk byte for byte,
// which the text-mode comparisons depend on. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What the readers did before they went through readRegularFile: a text-mode
// read of the whole file, parsed. Only ever used on regular files here.
QJsonObject textModeObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QJsonObject();
    // A failed parse and a top-level array both give an empty object here, the same result as a
    // file that does not open.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Encodes in memory with the format named outright, so the bytes can then be stored under a name
// whose suffix says something else.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// QDir leaves out FIFOs, sockets and dangling links unless System is set, and dot files unless
// Hidden is. Without both flags a leftover temporary file, or the odd file itself, could go
// unnoticed in a before and after comparison.
QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Each pair of slots is a table and the test that runs once per row of it, in a fresh temporary
// folder. The reading tests compare readRegularFile and the JSON and picture readers built on it
// with known bytes, or with what plain Qt calls make of the same file. The saving tests check that
// writeJsonFile refuses odd targets, yet still replaces regular ones and writes through links. The
// last test pins down the QSaveFile behaviour that makes the refusal necessary.
class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void oddFilesAreNotRead_data();
    void oddFilesAreNotRead();
    void regularFilesAreReadWhole_data();
    void regularFilesAreReadWhole();
    void jsonReadsAsTextModeDid_data();
    void jsonReadsAsTextModeDid();
    void picturesDecodeFromContent_data();
    void picturesDecodeFromContent();
    void savingOverOddFilesIsRefused_data();
    void savingOverOddFilesIsRefused();
    void savingStillWritesRegularTargets_data();
    void savingStillWritesRegularTargets();
    void saveFileAloneWouldReplaceAFifo();
};

void TestSafeFile::oddFilesAreNotRead_data()
{
    QTest::addColumn<OddKind>("kind");
    QTest::addColumn<FileReadStatus>("status");
    for (OddKind kind : AllOddKinds) {
        // A socket cannot even be opened; everything else opens at once and
        // is turned down when its descriptor is looked at.
        const FileReadStatus status = kind == OddKind::Socket ? FileReadStatus::Missing : FileReadStatus::NotRegular;
        QTest::newRow(oddKindName(kind)) << kind << status;
    }
}

void TestSafeFile::oddFilesAreNotRead()
{
    QFETCH(OddKind, kind);
    QFETCH(FileReadStatus, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("x"));
    // Declared after the folder, so it is destroyed first, while the folder it lives in still
    // exists.
    OddFile odd(path, kind);
    QVERIFY(odd.isValid());

    // Filled beforehand, so the emptiness check shows that a refused read clears the caller's
    // array and does not just leave it alone.
    QByteArray bytes("left over");
    QCOMPARE(readRegularFile(path, MaxJsonFileBytes, &bytes), status);
    QVERIFY(bytes.isEmpty());
    QVERIFY(!fileReadProblem(status).isEmpty());
    // The readers built on it take the thing for a missing file.
    QCOMPARE(readJsonObjectFile(path), QJsonObject());
    QVERIFY(loadPicture(path).isNull());
    // Checked last, so it covers all three readers that were given the path.
    QVERIFY(odd.untouched());
}

void TestSafeFile::regularFilesAreReadWhole_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<FileReadStatus>("status");
    // An empty file is a successful read of no bytes, which callers can tell from Missing by the
    // status alone.
    QTest::newRow("empty") << QByteArray() << qint64(10) << FileReadStatus::Ok;
    QTest::newRow("small") << QByteArray("{\"a\": 1}\r\n") << qint64(100) << FileReadStatus::Ok;
    // The bound is inclusive: 10 bytes pass a bound of 10, and the 11 bytes of the next row do
    // not.
    QTest::newRow("exactly the bound") << QByteArray(10, 'x') << qint64(10) << FileReadStatus::Ok;
    QTest::newRow("one past the bound") << QByteArray(11, 'x') << qint64(10) << FileReadStatus::TooLarge;
    // Larger than one read of the loop, with every byte value.
    QByteArray big;
    // 7 is odd, so i * 7 taken modulo 256 runs through all 256 values before it repeats: 0, 7, 14
    // and on to 252, then 3.
    for (int i = 0; i < 200000; ++i)
        big.append(char(i * 7));
    QTest::newRow("several reads") << big << qint64(big.size()) << FileReadStatus::Ok;
    // The bound is 199999 for 200000 bytes, so the excess shows only at the very last byte, after
    // earlier reads have succeeded.
    QTest::newRow("several reads, too large") << big << qint64(big.size() - 1) << FileReadStatus::TooLarge;
}

void TestSafeFile::regularFilesAreReadWhole()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, bound);
    QFETCH(FileReadStatus, status);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("datos"));
    QVERIFY(writeFile(path, content));
    const QString link = dir.filePath(QStringLiteral("enlace"));
    QVERIFY(QFile::link(path, link));

    // Links are followed: the same file has to give the same status and bytes through its own name
    // and through the link.
    for (const QString &name : {path, link}) {
        QByteArray bytes;
        QCOMPARE(readRegularFile(name, bound, &bytes), status);
        // Nothing partial is handed out: a file over the bound gives an empty array, not its first
        // bytes.
        QCOMPARE(bytes, status == FileReadStatus::Ok ? content : QByteArray());
    }
    QByteArray bytes;
    QCOMPARE(readRegularFile(dir.filePath(QStringLiteral("no-existe")), bound, &bytes), FileReadStatus::Missing);
    // An empty path is reported as Missing too, so callers need no check of their own for an unset
    // name.
    QCOMPARE(readRegularFile(QString(), bound, &bytes), FileReadStatus::Missing);
}

void TestSafeFile::jsonReadsAsTextModeDid_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("line feeds") << QByteArray("{\n    \"Texto1\": \"a\"\n}\n");
    QTest::newRow("CR LF") << QByteArray("{\r\n    \"Texto1\": \"a\"\r\n}\r\n");
    QTest::newRow("lone CR between members") << QByteArray("{\"a\": 1,\r\"b\": 2}");
    // Text mode drops carriage returns even inside strings.
    QTest::newRow("CR inside a string") << QByteArray("{\"Texto1\": \"una\rdos\"}");
    // With the carriage return dropped the key reads Texto1, so a lookup by that name finds it.
    QTest::newRow("CR inside a key") << QByteArray("{\"Tex\rto1\": \"x\"}");
    // The two digits close up, so the value is 12; a parser given the raw bytes would refuse the
    // number.
    QTest::newRow("CR inside a number") << QByteArray("{\"CLargo\": 1\r2}");
    // The file holds a backslash and the letter r, not a carriage return, so the text-mode filter
    // has nothing to drop and the parser makes the CR afterwards.
    QTest::newRow("escaped CR stays") << QByteArray("{\"Texto1\": \"a\\rb\"}");
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{\"a\": \"b\"}");
    QTest::newRow("array") << QByteArray("[1, 2]");
    QTest::newRow("not JSON") << QByteArray("Texto1 = a");
    QTest::newRow("empty") << QByteArray();
}

void TestSafeFile::jsonReadsAsTextModeDid()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.prj"));
    QVERIFY(writeFile(path, content));
    QCOMPARE(readJsonObjectFile(path), textModeObject(path));
    // The same bytes parsed straight from memory must agree as well, so the dropping of carriage
    // returns cannot be left to the way the file is opened.
    QCOMPARE(parseJsonFileBytes(content), textModeObject(path));
}

void TestSafeFile::picturesDecodeFromContent_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("name");
    // Two rows for each format, for instance PNG bytes as imagen.png and the same bytes as
    // imagen.gif.
    for (const char *format : {"PNG", "BMP", "PPM", "XPM"}) {
        QTest::newRow(format) << QByteArray(format) << QStringLiteral("imagen.") + QString::fromLatin1(format).toLower();
        // The name's suffix says nothing: the content decides.
        QTest::newRow(QByteArray(format).append(" named .gif").constData()) << QByteArray(format)
                                                                          << QStringLiteral("imagen.gif");
    }
}

void TestSafeFile::picturesDecodeFromContent()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage picture(13, 7, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 40));
    // One pixel off centre makes a flipped or shifted picture differ from the expected one, which
    // a plain fill would hide.
    picture.setPixel(3, 2, qRgb(0, 0, 255));
    const QString path = dir.filePath(name);
    QVERIFY(writeFile(path, encoded(picture, format.constData())));

    // The image the reader gave straight from the file before.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage expected = reader.read();
    // Two null images compare equal, so without this check a format that failed to encode or
    // decode would pass.
    QVERIFY(!expected.isNull());
    QCOMPARE(loadPicture(path), expected);
}

void TestSafeFile::savingOverOddFilesIsRefused_data()
{
    QTest::addColumn<OddKind>("kind");
    for (OddKind kind : WriterOddKinds)
        QTest::newRow(oddKindName(kind)) << kind;
}

void TestSafeFile::savingOverOddFilesIsRefused()
{
    QFETCH(OddKind, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("app.cnf"));
    OddFile odd(path, kind);
    QVERIFY(odd.isValid());
    // Taken once the odd file exists, so the later comparison expects it to be still there and
    // nothing to be added.
    const QStringList before = entries(dir);

    QString error;
    QVERIFY(!writeJsonFile(path, QJsonObject {{QStringLiteral("MaxDriver"), 800}}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(odd.untouched());
    // No temporary file is left beside it.
    QCOMPARE(entries(dir), before);
}

void TestSafeFile::savingStillWritesRegularTargets_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("new file") << false << false;
    QTest::newRow("existing file") << true << false;
    QTest::newRow("link to an existing file") << true << true;
}

void TestSafeFile::savingStillWritesRegularTargets()
{
    QFETCH(bool, exists);
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.prj"));
    // The old content has a different key, so any of it left behind or merged in would make the
    // comparison below fail.
    if (exists)
        QVERIFY(writeFile(file, "{\"viejo\": 1}"));
    const QString target = throughLink ? dir.filePath(QStringLiteral("enlace.prj")) : file;
    if (throughLink)
        QVERIFY(QFile::link(file, target));

    const QJsonObject object {{QStringLiteral("Texto1"), QStringLiteral("nuevo")}};
    QString error;
    QVERIFY2(writeJsonFile(target, object, &error), qPrintable(error));
    // Read back by the file's own name even when the link was written to, which shows that the
    // data went to the file behind the link.
    QCOMPARE(textModeObject(file), object);
    // A rename over the link's own name would leave a regular file here and the linked file with
    // its old content.
    if (throughLink)
        QVERIFY(QFileInfo(target).isSymLink());
}

// Why the writer looks first: QSaveFile writes a temporary file and renames
// it over whatever the name held, so on its own it silently turns a FIFO
// into a regular file.
void TestSafeFile::saveFileAloneWouldReplaceAFifo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tubo"));
    OddFile odd(path, OddKind::Fifo);
    QVERIFY(odd.isValid());
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("{}"), qint64(2));
    // The rename happens in commit; until then the FIFO still holds the name and the data sits in
    // the temporary file.
    QVERIFY(file.commit());
    QVERIFY(!odd.untouched());
    QVERIFY(QFileInfo(path).isFile());
}

// QImage and QImageReader work under a plain QCoreApplication, so no display is needed. A test
// using widgets or pixmaps would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"

// The application icon: the ICO the Windows resource script names, the
// script itself compiled with the cross windres, and the copy compiled into
// the core library as the window icon.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// The hex escape stops at P, which is no hex digit, so the literal is exactly the eight bytes 89
// 50 4E 47 0D 0A 1A 0A that open every PNG.
const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);

// A file that cannot be opened gives the same empty array as an empty file, so callers have to
// check the contents themselves.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSETS_DIR has to expand to a string literal, as it is joined to the file name at compile time.
QByteArray iconPng()
{
    return readAll(QStringLiteral(ASSETS_DIR "/tesvalun.png"));
}

// Runs a tool to its end; returns its standard output, fails the test on error.
bool run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(program, arguments);
    // Each wait has its own limit, 10 s to start and 60 s to finish. On a timeout the QProcess
    // destructor kills the tool as the function returns.
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
        qWarning() << program << "did not run:" << process.errorString();
        return false;
    }
    *output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:\n"
                             << process.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace

class TestWindowsResource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void iconFileHoldsOnePngImage();
    void windowIconIsCompiledIn();
    void resourceScriptCompiles();
};

void TestWindowsResource::initTestCase()
{
    // Resources linked in from a static library are not registered by themselves; without this
    // call the :/icons path could be missing.
    Q_INIT_RESOURCE(tesvalun);
    // Decoding the PNG here guards the later tests: Qt Test skips them when initTestCase fails, so
    // none compares against an empty array, which contains() would find in anything.
    const QImage png = QImage::fromData(iconPng(), "PNG");
    QCOMPARE(png.size(), QSize(256, 256));
    QVERIFY(png.hasAlphaChannel());
}

void TestWindowsResource::iconFileHoldsOnePngImage()
{
    const QByteArray ico = readAll(QStringLiteral(ASSETS_DIR "/tesvalun.ico"));
    // The 6-byte header and one 16-byte directory entry make 22 bytes; the check keeps the
    // fixed-offset reads below inside the buffer.
    QVERIFY(ico.size() > 22);
    const uchar *d = reinterpret_cast<const uchar *>(ico.constData());
    QCOMPARE(qFromLittleEndian<quint16>(d + 0), quint16(0));  // reserved
    QCOMPARE(qFromLittleEndian<quint16>(d + 2), quint16(1));  // an icon, not a cursor
    QCOMPARE(qFromLittleEndian<quint16>(d + 4), quint16(1));  // one image
    QCOMPARE(int(d[6]), 0);                                    // 0 stands for 256 wide
    QCOMPARE(int(d[7]), 0);                                    // and 256 high
    QCOMPARE(qFromLittleEndian<quint16>(d + 10), quint16(1)); // planes
    QCOMPARE(qFromLittleEndian<quint16>(d + 12), quint16(32)); // bits per pixel
    const quint32 size = qFromLittleEndian<quint32>(d + 14);
    const quint32 offset = qFromLittleEndian<quint32>(d + 18);
    QCOMPARE(offset, quint32(22));
    // Widening to 64 bits keeps a huge size field from wrapping the sum. Equality also rules out
    // both a truncated image and trailing bytes.
    QCOMPARE(qint64(offset) + size, qint64(ico.size()));
    const QByteArray image = ico.mid(int(offset));
    QVERIFY(image.startsWith(PngSignature));
    QCOMPARE(image, iconPng());
}

void TestWindowsResource::windowIconIsCompiledIn()
{
    QFile resource(QStringLiteral(":/icons/tesvalun.png"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(resource.readAll(), iconPng());
}

void TestWindowsResource::resourceScriptCompiles()
{
    const QString windres = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-windres"));
    if (windres.isEmpty())
        QSKIP("x86_64-w64-mingw32-windres is not installed (binutils-mingw-w64-x86-64)");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString object = out.filePath(QStringLiteral("tesvalun.o"));

    // windres preprocesses with the cross gcc; without it the host's
    // preprocessor does as well for a script that includes nothing.
    QStringList arguments;
    if (QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-gcc")).isEmpty()) {
        const QString cpp = QStandardPaths::findExecutable(QStringLiteral("cpp"));
        if (cpp.isEmpty())
            QSKIP("neither x86_64-w64-mingw32-gcc nor cpp is there to preprocess the script");
        arguments << QStringLiteral("--preprocessor=") + cpp;
    }
    // The -I folder lets windres find the icon that the script names, whatever directory the test
    // runs in.
    arguments << QStringLiteral("-I") << QStringLiteral(ASSETS_DIR) << QStringLiteral("-i")
              << QStringLiteral(RC_FILE) << QStringLiteral("-O") << QStringLiteral("coff")
              << QStringLiteral("-o") << object;
    QByteArray ignored;
    QVERIFY(run(windres, arguments, &ignored));

    const QByteArray compiled = readAll(object);
    QVERIFY(!compiled.isEmpty());
    // The resource compiler stores icon images unchanged, so the PNG must appear in the object
    // byte for byte.
    QVERIFY2(compiled.contains(iconPng()), "the object does not carry the icon's PNG data");

    // Decompiled, the object names the group IDI_ICON1 with one 256 x 256
    // (written 0 x 0), 32-bit image of exactly the PNG's size.
    QByteArray decompiled;
    QVERIFY(run(windres, {QStringLiteral("-J"), QStringLiteral("coff"), QStringLiteral("-i"), object,
                          QStringLiteral("-O"), QStringLiteral("rc")}, &decompiled));
    const QString text = QString::fromLatin1(decompiled);
    QVERIFY2(text.contains(QLatin1String("\"IDI_ICON1\"")), qPrintable(text.left(2000)));
    QVERIFY(text.contains(QLatin1String("RT_GROUP_ICON")));
    // The raw string matches literal backslashes in the text: four zero bytes (width, height,
    // colours, reserved), 1 plane, 32 bits, then the size in hex. From 0x1a2bL the group captures
    // 1a2b, which is 6699 bytes.
    const QRegularExpression element(
        QStringLiteral(R"("\\000\\000\\000\\000",\s*1,\s*32,\s*0x([0-9a-fA-F]+)L)"));
    const QRegularExpressionMatch match = element.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text.section(QLatin1String("RT_GROUP_ICON"), 1).left(400)));
    bool ok = false;
    QCOMPARE(match.captured(1).toLongLong(&ok, 16), qint64(iconPng().size()));
    QVERIFY(ok);

    // This last check is optional: without objdump the test still passes on what windres itself
    // reported.
    const QString objdump = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-objdump"));
    if (!objdump.isEmpty()) {
        QByteArray sections;
        QVERIFY(run(objdump, {QStringLiteral("-h"), object}, &sections));
        QVERIFY(sections.contains("pe-x86-64"));
        QVERIFY(sections.contains(".rsrc"));
    }
}

// The guiless main creates only a QCoreApplication, which is enough for QImage and QProcess, so no
// display is needed.
QTEST_GUILESS_MAIN(TestWindowsResource)
#include "tst_windres.moc"

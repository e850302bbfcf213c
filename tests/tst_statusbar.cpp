// The window's status bar: the current design's problems after each render,
// in the interface language, measured as the preview shows them; empty when
// there are none.

#include "app/mainwindow.h"
#include "core/design.h"
#include "storagetesthelpers.h"
#include "ui_mainwindow.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

namespace {

// Pixels of the preview per millimetre. Centimetres become pixels by * 10 * Rate, so 90 cm is 3330
// pixels; it has to match the scale the preview is drawn at.
const double Rate = 3.7;

// The smallest box around the pixels whose colour index is not 0, so the image must be an indexed
// one with 0 as background. The limits start inside out, and the first inked pixel sets all four.
QRect inkBox(const QImage &canvas)
{
    int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.pixelIndex(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // "right" still at -1 means no ink was met, which gives a null rectangle. Both corners are
    // inside the box: ink from 10 to 19 is 10 wide.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The number in a message, either decimal sign.
double numberIn(const QString &message)
{
    static const QRegularExpression number(QStringLiteral("(\\d+[.,]\\d)"));
    const QRegularExpressionMatch m = number.match(message);
    return m.hasMatch() ? m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() : -1;
}

} // namespace

// Loads designs with one known fault each, or edits the window directly, and reads the message
// straight after, with no waiting. For two of the faults the amount in the message is measured
// again on the preview image.
class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheDesignsProblems_data();
    void showsTheDesignsProblems();
    void followsTheLanguage();

private:
    std::unique_ptr<WorkFolder> folder;
};

void TestStatusBar::init()
{
    // Runs before every data row too, so a row starts from unchanged shipped files.
    folder = std::make_unique<WorkFolder>();
    QVERIFY(folder->isValid());
    for (const char *name : {"es.lng", "en.lng", "Tesvalun.cnf"})
        QVERIFY(folder->copy(shippedPath(QLatin1String(name)), QLatin1String(name)));
}

void TestStatusBar::cleanup()
{
    // The test's window is a local and is gone by now, so the folder is not removed under it.
    folder.reset();
}

void TestStatusBar::showsTheDesignsProblems_data()
{
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QString>("spanish");
    // "cut": what is missing, from the preview of the whole line; "border":
    // how far the ink reaches past the strip's edge; otherwise none.
    QTest::addColumn<QString>("measure");
    const QString longLine = QStringLiteral("Tus compañeros de Talleres Mecánicos Hermanos Fernández");
    QTest::newRow("fits") << QVariantMap{} << QString() << QString();
    // The first text is emptied so that the second line's missing length is the only problem and
    // its ink the only ink measured.
    QTest::newRow("90 cm, long second line")
        << QVariantMap{{QStringLiteral("CLargo"), 90.0}, {QStringLiteral("Texto1"), QString()},
                       {QStringLiteral("Texto2"), longLine}}
        << QStringLiteral("texto 2 no cabe: faltan ") << QStringLiteral("cut");
    QTest::newRow("into the strip") << QVariantMap{{QStringLiteral("LAjuste1"), -20.0}, {QStringLiteral("Texto2"), QString()}}
                                    << QStringLiteral("texto 1 invade la cenefa: ") << QStringLiteral("border");
    QTest::newRow("small letters")
        << QVariantMap{{QStringLiteral("LAltura1"), 0.4}, {QStringLiteral("Texto2"), QString()}}
        << QStringLiteral("texto 1 con letras pequeñas: mayúsculas de ") << QString();
    // 1050 cm reported as 50.0 too long puts the printer's limit at 1000 cm.
    QTest::newRow("beyond the printer") << QVariantMap{{QStringLiteral("CLargo"), 1050.0}}
                                        << QStringLiteral("la cinta pasa 50,0 cm del máximo de la impresora") << QString();
    QTest::newRow("empty") << QVariantMap{{QStringLiteral("Texto1"), QString()}, {QStringLiteral("Texto2"), QString()}}
                           << QStringLiteral("la cinta está vacía: no tiene texto ni imagen") << QString();
}

void TestStatusBar::showsTheDesignsProblems()
{
    QFETCH(QVariantMap, changes);
    QFETCH(QString, spanish);
    QFETCH(QString, measure);
    MainWindow w;
    QVERIFY(w.statusBar()->currentMessage().isEmpty()); // the default design is sound

    // The shipped design is the base and insert replaces a value under the same key, so a row
    // lists only what differs.
    QJsonObject project = QJsonDocument::fromJson(fileBytes(folder->file(QStringLiteral("Tesvalun.cnf")))).object();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        project.insert(it.key(), QJsonValue::fromVariant(it.value()));
    QVERIFY(folder->write(QStringLiteral("design.prj"), QJsonDocument(project).toJson()));
    w.loadProject(folder->file(QStringLiteral("design.prj")));
    const QString message = w.statusBar()->currentMessage();
    if (spanish.isEmpty()) {
        QCOMPARE(message, QString());
        return;
    }
    QVERIFY2(message.startsWith(spanish), qPrintable(message));
    // Several problems are joined with "; ", so a semicolon would mean a second one.
    QVERIFY2(!message.contains(QLatin1Char(';')), qPrintable(message)); // that problem alone

    if (measure == QLatin1String("cut")) {
        // The line's whole ink, drawn on a ribbon long enough to hold it,
        // less the room this one gives it. What shows of a cut line says
        // less: the cut may fall between two letters.
        const double room = w.ui->CLargo->value() * 10 * Rate;
        // Three times the length, 270 cm for the 90 cm row. "room" is worked out above from the
        // length before this change.
        w.ui->CLargo->setValue(3 * w.ui->CLargo->value());
        const QRect whole = inkBox(*w.ribbonImage);
        // Ink touching either edge could mean the line is still cut, and its width would come out
        // too small.
        QVERIFY(whole.left() > 0 && whole.right() < w.ribbonImage->width() - 1);
        // Pixels back to centimetres: ink 370 pixels wider than the room gives 370 / 3.7 / 10 = 10
        // cm.
        const double missingCm = (whole.width() - room) / Rate / 10;
        QVERIFY2(std::abs(numberIn(message) - missingCm) <= 0.1, qPrintable(message + QStringLiteral(" / %1").arg(missingCm)));
    } else if (measure == QLatin1String("border")) {
        const QRect ink = inkBox(*w.ribbonImage);
        // The strip's height in pixels, counted from the top of the image: 1 cm gives 37.
        const int S = int(w.ui->CCenefa->value() * 10 * Rate);
        // Ink starting at row 20 under a strip of 37 rows reaches 17 / 3.7, about 4.6 mm, into it.
        // The second text is empty in this row, so the topmost ink is the first one's.
        const double intoMm = (S - ink.top()) / Rate;
        QVERIFY2(std::abs(numberIn(message) - intoMm) <= 1.0, qPrintable(message + QStringLiteral(" / %1").arg(intoMm)));
    }

    // Mended, the line empties.
    w.loadProject(folder->file(QStringLiteral("Tesvalun.cnf")));
    QCOMPARE(w.statusBar()->currentMessage(), QString());
}

void TestStatusBar::followsTheLanguage()
{
    MainWindow w;
    w.ui->CLargo->setValue(1050);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("la cinta pasa 50,0 cm del máximo de la impresora"));
    // The message changes at once, decimal sign included: "50,0" becomes "50.0".
    w.findChild<QComboBox *>(QStringLiteral("Languages"))->setCurrentIndex(1);
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("the ribbon is 50.0 cm longer than the printer takes"));
    // Two at once, in the order of the check.
    w.ui->Texto1->clear();
    w.ui->Texto2->clear();
    QCOMPARE(w.statusBar()->currentMessage(),
             QStringLiteral("the ribbon is 50.0 cm longer than the printer takes; the ribbon is empty: no text and no picture"));
    // Only the start is compared, as the empty ribbon is still reported after it.
    w.findChild<QComboBox *>(QStringLiteral("Languages"))->setCurrentIndex(0);
    QVERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("la cinta pasa 50,0 cm")));
    // Both causes are removed, the length and the missing text; either one left would keep a
    // message.
    w.ui->CLargo->setValue(100);
    w.ui->Texto1->setText(QStringLiteral("Paz"));
    QCOMPARE(w.statusBar()->currentMessage(), QString());
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"

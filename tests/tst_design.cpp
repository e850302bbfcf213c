/*
 * Checks that a design read from JSON without a window ends up the same as the one the main
 * window's form makes of the same file. designFromBytes and designFromJson do the reading, and
 * designAsLoaded then applies what the form would do, given the design shown before and the
 * installed font families. That result is compared with the window's own design as a value, as
 * saved bytes, as a layout and as painted pixels. sampleProject is the common starting point and
 * the rows change one member of it, while the table from designFields drives the checks that go
 * field by field. The font families picked in initTestCase have to be there before the loading
 * test runs.
 */
#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/design.h"
#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"

#include "storagetesthelpers.h"

#include <QFontDatabase>
#include <QJsonDocument>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A design that exercises every kind, for rows to change a member of.
QJsonObject sampleProject()
{
    return QJsonDocument::fromJson(R"({
        "CLargo": 0, "CAlto": 12.5, "CCenefa": 1.5, "CTotal": 0, "Orientacion": 0,
        "LAltura1": 0, "Posicion1": 1, "Fuente1": "", "Bold1": 2, "Italic1": 0, "Mayus1": 2,
        "LAjuste1": -1.5, "Texto1": "Feliz aniversario",
        "LAltura2": 2.5, "Posicion2": 0, "Fuente2": "", "Bold2": 0, "Italic2": 2, "Mayus2": 0,
        "LAjuste2": 3, "Texto2": "Pedro y Marta",
        "IMGD": 0, "IAltura1": 5, "IImagen1": "", "IAjuste1": 0, "IEspacio1": 8,
        "ISituacion1": 1, "IOrientacion1": 0,
        "IMGT": 0, "IAltura2": 5, "IImagen2": "", "IAjuste2": 0, "IEspacio2": 8,
        "ISituacion2": 1, "IOrientacion2": 0
    })").object();
}

// Hands back the null canvas as it is when makeRibbonCanvas refuses the size, because a QPainter
// cannot start on a null image. Two null images compare equal in Qt, so two layouts that are both
// too large still pass the final comparison. The default decoration brings no border picture.
QImage previewCanvas(const RibbonGeometry &g)
{
    QImage canvas = makeRibbonCanvas(g.width, g.height, RenderKind::Preview);
    if (canvas.isNull())
        return canvas;
    QPainter p(&canvas);
    drawRibbon(p, g, RenderKind::Preview, PreviewDecoration());
    return canvas;
}

} // namespace

class TestDesign : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readerTakesEachKind_data();
    void readerTakesEachKind();
    void loadingMatchesTheForm_data();
    void loadingMatchesTheForm();
    void limitsAreTheForms_data();
    void limitsAreTheForms();
    void writerRoundTrips();

private:
    QString family;
    QString otherFamily;
};

// QtTest calls this before the first data function and test. The names are taken from the
// installed fonts, so the loading test does not depend on one particular font being present.
void TestDesign::initTestCase()
{
    const QStringList families = QFontDatabase().families();
    QVERIFY2(families.size() >= 2, "two installed font families are needed");
    family = families.last();
    otherFamily = families.at(families.size() / 2);
}

void TestDesign::readerTakesEachKind_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value"); // JSON text; empty: the member is missing
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("measure") << "CLargo" << QByteArray("12.345") << QVariant(12.345);
    // A number inside quotes is not converted: the measure becomes 0, not 12.
    QTest::newRow("measure as text") << "CAlto" << QByteArray("\"12\"") << QVariant(0.0);
    QTest::newRow("measure missing") << "CCenefa" << QByteArray() << QVariant(0.0);
    QTest::newRow("choice") << "Posicion1" << QByteArray("2") << QVariant(2);
    // A choice has to be a whole number, so 1.5 reads as 0 and is neither rounded nor cut to 1.
    QTest::newRow("choice fraction") << "Posicion2" << QByteArray("1.5") << QVariant(0);
    // A whole number outside the range of int is held at the nearest end of that range, so 1e10
    // becomes 2147483647.
    QTest::newRow("choice past int") << "ISituacion1" << QByteArray("1e10") << QVariant(2147483647);
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int, so
    // negating that literal would give a wider type.
    QTest::newRow("choice below int") << "ISituacion2" << QByteArray("-1e10") << QVariant(-2147483647 - 1);
    QTest::newRow("switch as check state") << "Bold1" << QByteArray("2") << QVariant(2);
    // Switches are stored as check state numbers, where 2 is checked. A JSON true is not a number
    // and leaves the switch at 0.
    QTest::newRow("switch as bool") << "Italic1" << QByteArray("true") << QVariant(0);
    QTest::newRow("font") << "Fuente1" << QByteArray("\"Serif\"") << QVariant(QStringLiteral("Serif"));
    QTest::newRow("font as number") << "Fuente2" << QByteArray("3") << QVariant(QString());
    // The C++ escape puts a raw carriage return byte into the JSON text, not a JSON escape, and
    // the reader is expected to drop it.
    QTest::newRow("text with a carriage return") << "Texto1" << QByteArray("\"a\rb\"") << QVariant(QStringLiteral("ab"));
    QTest::newRow("text") << "Texto2" << QByteArray("\"a \\\"b\\\"\"") << QVariant(QStringLiteral("a \"b\""));
    QTest::newRow("picture") << "IImagen2" << QByteArray("\"imagenes/rosa.png\"")
                             << QVariant(QStringLiteral("imagenes/rosa.png"));
    QTest::newRow("picture missing") << "IImagen1" << QByteArray() << QVariant(QString());
}

void TestDesign::readerTakesEachKind()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QVariant, expected);

    // An empty value gives an object with no members. Otherwise the text is spliced in unchanged,
    // so the row for CAlto becomes {"CAlto": "12"} with its quotes kept.
    const QByteArray text = value.isEmpty() ? QByteArray("{}") : "{\"" + key.toUtf8() + "\": " + value + "}";
    const Design d = designFromBytes(text);
    const DesignField *field = findDesignField(key);
    QVERIFY(field);
    // The kind decides which accessor is valid: measure gives a double, number an int for choices
    // and switches, and string serves the remaining kinds.
    switch (field->kind) {
    case DesignFieldKind::Measure: QCOMPARE(field->measure(d), expected.toDouble()); break;
    case DesignFieldKind::Choice:
    case DesignFieldKind::Switch: QCOMPARE(field->number(d), expected.toInt()); break;
    default: QCOMPARE(field->string(d), expected.toString()); break;
    }
    // Every other member keeps its empty value.
    Design others = d;
    // The accessors return references, so the one member under test can be reset in a copy. If the
    // reader had also written to another member, the copy would still differ from a default
    // Design.
    switch (field->kind) {
    case DesignFieldKind::Measure: field->measure(others) = 0; break;
    case DesignFieldKind::Choice:
    case DesignFieldKind::Switch: field->number(others) = 0; break;
    default: field->string(others).clear(); break;
    }
    QVERIFY(others == Design());
}

void TestDesign::loadingMatchesTheForm_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("languages");

    // An empty key means that the sample is loaded without a change. The last column says whether
    // the two language files are put in the folder.
    QTest::newRow("as saved") << QString() << QJsonValue() << true;
    QTest::newRow("no language files") << QString() << QJsonValue() << false;
    QTest::newRow("more decimals") << "CLargo" << QJsonValue(123.456789) << true;
    // 10.125 is exact in binary, so rounding it to two decimals meets a true tie, and the form and
    // the value code have to break it the same way.
    QTest::newRow("half-way decimals") << "CAlto" << QJsonValue(10.125) << true;
    QTest::newRow("measure past its range") << "CCenefa" << QJsonValue(1e30) << true;
    QTest::newRow("measure below its range") << "IAltura1" << QJsonValue(-1e30) << true;
    // Both are held as minus zero and saved as 0, which loads as zero.
    QTest::newRow("measure rounding to minus zero") << "IEspacio2" << QJsonValue(-1e-8) << true;
    QTest::newRow("adjustment rounding to minus zero") << "LAjuste2" << QJsonValue(-0.004) << true;
    QTest::newRow("adjustment past 99.99") << "LAjuste1" << QJsonValue(150.0) << true;
    QTest::newRow("line 2 adjustment past 99") << "LAjuste2" << QJsonValue(99.5) << true;
    QTest::newRow("picture adjustment below -99") << "IAjuste2" << QJsonValue(-120.0) << true;
    QTest::newRow("choice past its list") << "Posicion1" << QJsonValue(3) << true;
    QTest::newRow("two-item choice past its list") << "Orientacion" << QJsonValue(2) << true;
    QTest::newRow("negative choice") << "ISituacion2" << QJsonValue(-1) << true;
    QTest::newRow("choice past its list, no languages") << "IOrientacion1" << QJsonValue(2) << false;
    QTest::newRow("vertical") << "Orientacion" << QJsonValue(1) << true;
    QTest::newRow("uninstalled family") << "Fuente1" << QJsonValue(QStringLiteral("No Such Family 123")) << true;
    QTest::newRow("family in other case") << "Fuente2" << QJsonValue(QStringLiteral("FAMILY")) << true;
    QTest::newRow("switch of 1") << "Italic1" << QJsonValue(1) << true;
    QTest::newRow("switch of 7") << "IMGT" << QJsonValue(7) << true;
    // The form's line edits stop at MaxTextLength characters, as limitsAreTheForms checks, so a
    // text that is too long has to be cut at the same place without a window.
    QTest::newRow("text past the line edit") << "Texto1" << QJsonValue(QString(40000, QLatin1Char('M'))) << true;
}

// A design read without a window becomes what the form makes of it, and so
// lays out and draws the same.
void TestDesign::loadingMatchesTheForm()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, languages);

    WorkFolder folder;
    QVERIFY(folder.isValid());
    if (languages) {
        QVERIFY(folder.copy(shippedPath(QStringLiteral("es.lng")), QStringLiteral("es.lng")));
        QVERIFY(folder.copy(shippedPath(QStringLiteral("en.lng")), QStringLiteral("en.lng")));
    }
    // The configuration has to be written before the window is built. It carries otherFamily, and
    // the check on the previous design further down shows that the window really started from it.
    QJsonObject before = sampleProject();
    before.insert(QStringLiteral("Fuente1"), otherFamily);
    before.insert(QStringLiteral("Fuente2"), otherFamily);
    QVERIFY(folder.write(QStringLiteral("Tesvalun.cnf"), json(before)));

    QJsonObject project = sampleProject();
    project.insert(QStringLiteral("Fuente1"), family);
    project.insert(QStringLiteral("Fuente2"), family);
    // For this key the row's value is replaced by the installed family name in upper case, or in
    // lower case if it is upper case already, so the two differ in case alone.
    if (key == QLatin1String("Fuente2"))
        value = QJsonValue(family.toUpper() == family ? family.toLower() : family.toUpper());
    if (!key.isEmpty())
        project.insert(key, value);
    QVERIFY(folder.write(QStringLiteral("design.prj"), json(project)));

    MainWindow w;
    // Taken before loadProject, since designAsLoaded needs the design that the form held until
    // then and the window keeps only the new one afterwards.
    const Design previous = w.formDesign();
    QCOMPARE(previous.line1.family, otherFamily);
    w.loadProject(folder.file(QStringLiteral("design.prj")));

    const QStringList families = QFontDatabase().families();
    const Design loaded = designAsLoaded(designFromJson(project), previous, families);
    Design shown = w.formDesign();
    // CTotal is the renderer's output in automatic length.
    shown.totalCm = loaded.totalCm;
    // The comparison below reports only true or false, so the fields are printed with both values
    // first, to show which one differs.
    if (shown != loaded) {
        for (const DesignField &field : designFields())
            qWarning() << field.key << designToJson(shown).value(QLatin1String(field.key))
                       << designToJson(loaded).value(QLatin1String(field.key));
    }
    QVERIFY(shown == loaded);

    // And the window saves exactly the bytes the writer gives.
    w.saveProject(folder.file(QStringLiteral("saved.prj")));
    // Bytes are compared, not parsed JSON, so member order, spacing and the form of numbers count
    // too.
    QCOMPARE(fileBytes(folder.file(QStringLiteral("saved.prj"))), textModeBytes(designToBytes(w.formDesign())));

    // Both layouts use the window's pixel rates, which leaves the design as the only possible
    // source of a difference.
    const RibbonGeometry fromValue = layoutRibbon(ribbonInputFromDesign(loaded, w.pixelRate, w.pixelRateH));
    const RibbonGeometry fromForm = layoutRibbon(w.readRibbonInput());
    QCOMPARE(fromValue.width, fromForm.width);
    QCOMPARE(fromValue.height, fromForm.height);
    QCOMPARE(fromValue.line1.font, fromForm.line1.font);
    QCOMPARE(fromValue.line1.text, fromForm.line1.text);
    // A text past the canvas limit makes no canvas either way.
    QCOMPARE(previewCanvas(fromValue), previewCanvas(fromForm));
}

void TestDesign::limitsAreTheForms_data()
{
    // The counts from choiceCount depend on the key alone, so the combo boxes must have the same
    // number of entries whether or not language files are found.
    QTest::addColumn<bool>("languages");
    QTest::newRow("with language files") << true;
    QTest::newRow("without") << false;
}

void TestDesign::limitsAreTheForms()
{
    QFETCH(bool, languages);

    WorkFolder folder;
    QVERIFY(folder.isValid());
    if (languages) {
        QVERIFY(folder.copy(shippedPath(QStringLiteral("es.lng")), QStringLiteral("es.lng")));
        QVERIFY(folder.copy(shippedPath(QStringLiteral("en.lng")), QStringLiteral("en.lng")));
    }
    MainWindow w;
    int measures = 0, choices = 0;
    for (const DesignField &field : designFields()) {
        const QString key = QLatin1String(field.key);
        if (field.kind == DesignFieldKind::Measure) {
            // Widgets are looked up by object name, so each measure's key in the table must also
            // be the name of its spin box.
            const auto *box = w.findChild<QDoubleSpinBox *>(key);
            QVERIFY2(box, field.key);
            const MeasureLimits limits = measureLimits(field.key);
            QCOMPARE(box->decimals(), limits.decimals);
            // QDoubleSpinBox keeps its range rounded to its number of decimals. The table's limits
            // go through the same rounding, by way of decimal text, before they are compared.
            QCOMPARE(box->minimum(), QString::number(limits.minimum, 'f', limits.decimals).toDouble());
            QCOMPARE(box->maximum(), QString::number(limits.maximum, 'f', limits.decimals).toDouble());
            ++measures;
        } else if (field.kind == DesignFieldKind::Choice) {
            const auto *list = w.findChild<QComboBox *>(key);
            QVERIFY2(list, field.key);
            QCOMPARE(list->count(), choiceCount(field.key));
            ++choices;
        } else if (field.kind == DesignFieldKind::Text) {
            QCOMPARE(w.findChild<QLineEdit *>(key)->maxLength(), MaxTextLength);
        }
    }
    // Without these totals, a field dropped from the table would just be skipped by the loop and
    // go unnoticed. The 14 fields that are neither measures nor choices are switches, fonts, texts
    // and pictures.
    QCOMPARE(measures, 14);
    QCOMPARE(choices, 7);
    QCOMPARE(int(designFields().size()), 35);
}

void TestDesign::writerRoundTrips()
{
    QJsonObject project = sampleProject();
    project.insert(QStringLiteral("CLargo"), 123.45);
    // A letter outside ASCII, quotes and a line break all need encoding or escaping, so they show
    // whether writing and reading undo each other.
    project.insert(QStringLiteral("Texto1"), QStringLiteral("\u00c1rbol \"grande\"\n"));
    const Design d = designFromJson(project);
    QCOMPARE(designFromBytes(designToBytes(d)), d);
    // Compares whole objects, so the writer has to put out every member of the sample and nothing
    // besides.
    QCOMPARE(designToJson(d), project);
    // Whole numbers are written without a fraction, as the window saves them.
    QVERIFY(designToBytes(d).contains("\"CAlto\": 12.5,"));
    // The comma is part of the pattern: 3.0 would not match, as the number has to end right after
    // the 3.
    QVERIFY(designToBytes(d).contains("\"LAjuste2\": 3,"));
}

// Supplies the main function with the application object that widgets and fonts need. The moc file
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestDesign)
#include "tst_design.moc"

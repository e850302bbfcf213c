/*
 * Checks how a form window writes its design to a JSON project file and reads it back, including
 * damaged files, the open and save dialogs and the message after a failed save. One table lists
 * the file's members with their kinds, and helpers use it to turn the whole form into a map, so
 * two states can be compared at once. A test prepares a working folder first and builds the window
 * second, because the window reads its language texts, settings and default project during
 * construction. The window is then driven by direct calls or button clicks, and whatever answers a
 * modal dialog must exist before the call that opens it. The test class has no fields, so nothing
 * carries over from one test to the next through it.
 */
#include "app/mainwindow.h"

#include "storagetesthelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The kind decides which widget class holds a member and which property is its value: spin box
// value, combo box index, combo box text, check state or line edit text. Picture has no widget;
// its value is a path kept in the window itself.
enum class Kind { Measure, Choice, Font, Switch, Text, Picture };

// Joins a project member to the control that shows it. A new member of the project needs a row in
// the table below, or the whole-form comparisons will not notice it.
struct Key
{
    // Serves as the JSON member name and, except for pictures, as the object name of the widget,
    // so the two must stay the same. The table fills it with string literals, which outlive the
    // pointer.
    const char *name;
    Kind kind;
};

// The project's members in loading order.
const Key projectKeys[] = {
    {"CLargo", Kind::Measure},      {"CAlto", Kind::Measure},       {"CCenefa", Kind::Measure},
    {"CTotal", Kind::Measure},      {"Orientacion", Kind::Choice},  {"LAltura1", Kind::Measure},
    {"Posicion1", Kind::Choice},    {"Fuente1", Kind::Font},        {"Bold1", Kind::Switch},
    {"Italic1", Kind::Switch},      {"Mayus1", Kind::Switch},       {"LAjuste1", Kind::Measure},
    {"Texto1", Kind::Text},         {"LAltura2", Kind::Measure},    {"Posicion2", Kind::Choice},
    {"Fuente2", Kind::Font},        {"Bold2", Kind::Switch},        {"Italic2", Kind::Switch},
    {"Mayus2", Kind::Switch},       {"LAjuste2", Kind::Measure},    {"Texto2", Kind::Text},
    {"IMGD", Kind::Switch},         {"IAltura1", Kind::Measure},    {"IImagen1", Kind::Picture},
    {"IAjuste1", Kind::Measure},    {"IEspacio1", Kind::Measure},   {"ISituacion1", Kind::Choice},
    {"IOrientacion1", Kind::Choice}, {"IMGT", Kind::Switch},        {"IAltura2", Kind::Measure},
    {"IImagen2", Kind::Picture},    {"IAjuste2", Kind::Measure},    {"IEspacio2", Kind::Measure},
    {"ISituacion2", Kind::Choice},  {"IOrientacion2", Kind::Choice},
};

// Finds a control by class and object name. A wrong name or a wrong widget class ends the whole
// run through qFatal, so callers use the result without a null check.
template <class T>
T *widget(const MainWindow &w, const char *name)
{
    T *found = w.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// What the form holds for one key, in the kind's own terms.
QVariant valueOf(const MainWindow &w, const Key &key)
{
    // Without a default branch, the return after the switch is reached just for a value outside
    // the enumerators.
    switch (key.kind) {
    case Kind::Measure: return widget<QDoubleSpinBox>(w, key.name)->value();
    case Kind::Choice: return widget<QComboBox>(w, key.name)->currentIndex();
    case Kind::Font: return widget<QComboBox>(w, key.name)->currentText();
    // Qt::Unchecked is 0 and Qt::Checked is 2, the same numbers the project file holds, so a form
    // value can be compared with a file value directly.
    case Kind::Switch: return int(widget<QCheckBox>(w, key.name)->checkState());
    case Kind::Text: return widget<QLineEdit>(w, key.name)->text();
    // Two picture members exist, so whatever is not IImagen1 is taken as the second path. A third
    // picture would need its own branch here.
    case Kind::Picture: return qstrcmp(key.name, "IImagen1") == 0 ? w.image1Path : w.image2Path;
    }
    return QVariant();
}

// Names the first member that differs, which a plain map comparison would not.
bool sameDesign(const QVariantMap &actual, const QVariantMap &expected)
{
    // QVariantMap keeps its keys sorted, so the two lists match whatever order the members were
    // inserted in. A member missing on one side fails here, before the values are compared.
    if (actual.keys() != expected.keys()) {
        qWarning() << "members differ:" << actual.keys() << expected.keys();
        return false;
    }
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (actual.value(it.key()) != it.value()) {
            qWarning() << it.key() << "is" << actual.value(it.key()) << "instead of" << it.value();
            return false;
        }
    }
    return true;
}

// Takes a snapshot of the form, CTotal and both picture paths included. Tests that compare it with
// emptyDesign() must remove CTotal first, since that map lacks it and sameDesign() compares the
// key sets too.
QVariantMap designOf(const MainWindow &w)
{
    QVariantMap design;
    for (const Key &key : projectKeys)
        design.insert(QLatin1String(key.name), valueOf(w, key));
    return design;
}

// The empty value of every kind; fonts keep the given selection and CTotal,
// which the renderer derives while CLargo is 0, is left out.
QVariantMap emptyDesign(const QString &font1, const QString &font2)
{
    QVariantMap design;
    for (const Key &key : projectKeys) {
        QVariant value;
        switch (key.kind) {
        case Kind::Measure: value = 0.0; break;
        case Kind::Choice: value = 0; break;
        // An unreadable or absent font leaves the combo box as it was, so the caller passes the
        // families selected before the load.
        case Kind::Font: value = qstrcmp(key.name, "Fuente1") == 0 ? font1 : font2; break;
        case Kind::Switch: value = 0; break;
        case Kind::Text:
        case Kind::Picture: value = QString(); break;
        }
        design.insert(QLatin1String(key.name), value);
    }
    // The loop goes over the whole table, so CTotal has been given 0.0 by now and has to be taken
    // out again.
    design.remove(QStringLiteral("CTotal"));
    return design;
}

// Text that is not JSON, or whose top level is an array, gives an empty object. Member lookups
// then return an undefined value, which makes the caller's comparison fail instead of crashing.
QJsonObject savedObject(const QString &path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

// A working folder with the language files whose texts name their keys.
bool prepareFolder(const WorkFolder &folder)
{
    // The && chain stops at the first step that fails, and callers wrap the result in QVERIFY. No
    // Tesvalun.cnf is placed here, so a window built in this folder starts without a default
    // project unless the test adds one.
    return folder.isValid() && folder.copy(fixturePath(QStringLiteral("lang/marked/es.lng")), QStringLiteral("es.lng"))
            && folder.copy(fixturePath(QStringLiteral("lang/marked/en.lng")), QStringLiteral("en.lng"))
            && folder.makeFolder(QStringLiteral("proyectos"));
}

// The marked Spanish file gives each text as its language and key, so the label reads "es:Filename
// " plus the path. This holds while the window is in Spanish, its language at start.
QString caption(const QString &path)
{
    return QStringLiteral("es:Filename ") + path;
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase() first. A slot whose
// name ends in _data is not a test: it supplies the rows for the test of the same name, which then
// runs once per row.
class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void roundTripKeepsEveryControl_data();
    void roundTripKeepsEveryControl();
    void savedFileHasExactLayout();
    void loadsFileInAnyMemberOrder();
    void unreadableFileLoadsEmptyValues_data();
    void unreadableFileLoadsEmptyValues();
    void partialFileEmptiesTheRest();
    void switchReadsWholeNumbers_data();
    void switchReadsWholeNumbers();
    void choiceReadsPositions_data();
    void choiceReadsPositions();
    void measuresAreClampedBySpinBoxes_data();
    void measuresAreClampedBySpinBoxes();
    void fontByExactFamilyName();
    void loadingRunsReactionsAndRendersLast();
    void missingDefaultProjectStartsEmpty();
    void shippedProjectsLoad_data();
    void shippedProjectsLoad();

    void newLoadsDefaultFromCurrentFolder();
    void openThroughDialog();
    void openCancelledChangesNothing();
    void saveThroughDialogAddsTheSuffix_data();
    void saveThroughDialogAddsTheSuffix();
    void typedFolderNameOpensTheFolder();
    void overwriteQuestionIsAboutTheFileWritten_data();
    void overwriteQuestionIsAboutTheFileWritten();
    void saveCancelledWritesNothing();

    void failedSaveTellsAndKeepsOldFile_data();
    void failedSaveTellsAndKeepsOldFile();
    void failedSaveMessageFollowsLanguage_data();
    void failedSaveMessageFollowsLanguage();
    void successfulSaveShowsNothing();
};

// Has to run before the first file dialog is created. The dialog tests look up the child named
// fileNameEdit, which belongs to Qt's own widget dialog and does not exist in a platform's native
// one.
void TestProjectFile::initTestCase()
{
    // Qt's own dialogs, whatever platform theme the machine has.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TestProjectFile::roundTripKeepsEveryControl_data()
{
    // The length goes into CLargo. With 0 the window derives the total from the content, so the
    // round trip is checked both for a given length and for a derived one.
    QTest::addColumn<double>("length");
    QTest::newRow("fixed length") << 123.45;
    QTest::newRow("automatic length") << 0.0;
}

void TestProjectFile::roundTripKeepsEveryControl()
{
    QFETCH(double, length);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    // This list supplies the counts for both font boxes further down, and it must not be empty,
    // since count() - 1 would otherwise give -1.
    const QComboBox *fonts = widget<QComboBox>(w, "Fuente1");
    QVERIFY(fonts->count() > 0);

    // Distinct values everywhere, with the spin boxes' two decimals.
    double measure = 1.25;
    // Starting at 1 moves the first choice away from index 0. Orientacion gets 1 % 2 = 1,
    // Posicion1 gets 2 % 3 = 2 and Posicion2 gets 3 % 3 = 0; the modulo keeps the index inside
    // boxes of different sizes.
    int choice = 1;
    int toggle = 0;
    for (const Key &key : projectKeys) {
        switch (key.kind) {
        case Kind::Measure:
            // The fourteen measures run 1.25, 2.26, 3.27 and so on up to 14.38. That stays well
            // below the limits near 99 of the narrowest spin boxes, so none of them is clamped and
            // two swapped members would show.
            widget<QDoubleSpinBox>(w, key.name)->setValue(measure);
            measure += 1.01;
            break;
        case Kind::Choice: {
            QComboBox *box = widget<QComboBox>(w, key.name);
            box->setCurrentIndex(choice++ % box->count());
            break;
        }
        case Kind::Font:
            // Takes the last family for the first block and the middle one for the second. With
            // three families these are indexes 2 and 1; with one or two installed, both boxes get
            // the same entry.
            widget<QComboBox>(w, key.name)
                    ->setCurrentIndex(qstrcmp(key.name, "Fuente1") == 0 ? fonts->count() - 1 : fonts->count() / 2);
            break;
        case Kind::Switch:
            // The counter is raised before the test, so the switches alternate from checked: Bold1
            // on, Italic1 off, Mayus1 on, down to IMGT, the eighth, off.
            widget<QCheckBox>(w, key.name)->setChecked(++toggle % 2 == 1);
            break;
        case Kind::Text:
            // The accent, the quotation marks and the euro sign lie outside ASCII, so an encoding
            // slip in saving or loading changes the text. The key inside it makes each text
            // different.
            widget<QLineEdit>(w, key.name)->setText(QStringLiteral("L\u00ednea \u00ab%1\u00bb \u20ac").arg(QLatin1String(key.name)));
            break;
        case Kind::Picture:
            // Pictures have no control to set; their two paths are assigned after the loop.
            break;
        }
    }
    // The loop has just given CLargo 1.25, so the row's own length must be set after it.
    widget<QDoubleSpinBox>(w, "CLargo")->setValue(length);
    w.image1Path = folder.file(QStringLiteral("imagenes/rosa.png"));
    w.image2Path = QStringLiteral("C:/Fotos/estrella \u00f1.png");
    // As choosing a picture would; an automatic length counts the blocks.
    w.renderRibbon(nullptr);
    // The snapshot has to follow the render: with an automatic length, rendering changes CTotal,
    // and an earlier snapshot would not match what is saved.
    const QVariantMap saved = designOf(w);

    const QString path = folder.file(QStringLiteral("proyectos/ronda.prj"));
    w.saveProject(path);
    // Loading an empty project wipes the form first. Without this step, a load that did nothing
    // would still pass the comparison below.
    w.loadProject(fixturePath(QStringLiteral("projects/empty.prj")));
    QVERIFY(designOf(w) != saved);

    w.loadProject(path);
    QVERIFY(sameDesign(designOf(w), saved));
    QCOMPARE(widget<QLabel>(w, "Filename")->text(), caption(path));
}

// Compares the saved file byte for byte, so a change in member order, indentation, number format
// or encoding fails here even if the file would still load.
void TestProjectFile::savedFileHasExactLayout()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    w.loadProject(fixturePath(QStringLiteral("projects/full.prj")));

    // Saving over an older file replaces it whole.
    const QString path = folder.file(QStringLiteral("proyectos/exacto.prj"));
    // Neither of these two members belongs to a project. If saving merged into the old file
    // instead of replacing it, they would turn up in the comparison.
    QVERIFY(writeBytes(path, R"({"Extra": 1, "Zeta": "old"})"));
    w.saveProject(path);

    // The fonts are whatever the machine has; the rest is fixed.
    const QByteArray font1 = widget<QComboBox>(w, "Fuente1")->currentText().toUtf8();
    const QByteArray font2 = widget<QComboBox>(w, "Fuente2")->currentText().toUtf8();
    // Members come out in QJsonObject's sorted order, where capitals precede small letters, so
    // ISituacion2 stands before Italic1. Switches are written as 0 or 2. The text of Texto1 is
    // split after \x91 because a hex escape swallows all hex digits that follow, and the "a" of
    // the next word is one.
    const QByteArray expected = textModeBytes(
            "{\n"
            "    \"Bold1\": 2,\n"
            "    \"Bold2\": 0,\n"
            "    \"CAlto\": 12.5,\n"
            "    \"CCenefa\": 1.25,\n"
            "    \"CLargo\": 123.45,\n"
            "    \"CTotal\": 130.75,\n"
            "    \"Fuente1\": \"" + font1 + "\",\n"
            "    \"Fuente2\": \"" + font2 + "\",\n"
            "    \"IAjuste1\": -3.5,\n"
            "    \"IAjuste2\": 99.99,\n"
            "    \"IAltura1\": 6.5,\n"
            "    \"IAltura2\": 5.5,\n"
            "    \"IEspacio1\": 8.75,\n"
            "    \"IEspacio2\": 7.25,\n"
            "    \"IImagen1\": \"/srv/imagenes/rosa.png\",\n"
            "    \"IImagen2\": \"C:/Fotos/estrella.png\",\n"
            "    \"IMGD\": 2,\n"
            "    \"IMGT\": 2,\n"
            "    \"IOrientacion1\": 1,\n"
            "    \"IOrientacion2\": 1,\n"
            "    \"ISituacion1\": 2,\n"
            "    \"ISituacion2\": 1,\n"
            "    \"Italic1\": 0,\n"
            "    \"Italic2\": 2,\n"
            "    \"LAjuste1\": -12.34,\n"
            "    \"LAjuste2\": 98.5,\n"
            "    \"LAltura1\": 4.5,\n"
            "    \"LAltura2\": 3.25,\n"
            "    \"Mayus1\": 2,\n"
            "    \"Mayus2\": 0,\n"
            "    \"Orientacion\": 1,\n"
            "    \"Posicion1\": 2,\n"
            "    \"Posicion2\": 0,\n"
            "    \"Texto1\": \"A\xc3\xb1o \xc2\xab\xc3\x91" "and\xc3\xba\xc2\xbb \xe2\x82\xac\",\n"
            "    \"Texto2\": \"Segunda l\xc3\xadnea\"\n"
            "}\n");
    QCOMPARE(fileBytes(path), expected);
}

// Spot-checks one or more members of several kinds against literals. The round-trip test cannot do
// this, since it compares the form with itself and would miss a mistake made alike in saving and
// loading.
void TestProjectFile::loadsFileInAnyMemberOrder()
{
    // full.prj lists its members in loading order, not in the written order.
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    w.loadProject(fixturePath(QStringLiteral("projects/full.prj")));
    QCOMPARE(widget<QDoubleSpinBox>(w, "CLargo")->value(), 123.45);
    QCOMPARE(widget<QDoubleSpinBox>(w, "IAjuste2")->value(), 99.99);
    QCOMPARE(widget<QComboBox>(w, "Orientacion")->currentIndex(), 1);
    QCOMPARE(widget<QComboBox>(w, "Posicion1")->currentIndex(), 2);
    // The file holds 2 for a checked switch and 0 for an unchecked one, so both ends are covered
    // here.
    QCOMPARE(widget<QCheckBox>(w, "Bold1")->checkState(), Qt::Checked);
    QCOMPARE(widget<QCheckBox>(w, "Italic1")->checkState(), Qt::Unchecked);
    QCOMPARE(widget<QLineEdit>(w, "Texto1")->text(), QStringLiteral("A\u00f1o \u00ab\u00d1and\u00fa\u00bb \u20ac"));
    QCOMPARE(w.image1Path, QStringLiteral("/srv/imagenes/rosa.png"));
    QCOMPARE(w.image2Path, QStringLiteral("C:/Fotos/estrella.png"));
}

void TestProjectFile::unreadableFileLoadsEmptyValues_data()
{
    QTest::addColumn<QString>("fixture"); // empty: a path made by the test
    // Names the case the test must set up in its own folder. One of the two columns is filled in
    // each row, and the test chooses by whether the fixture is empty.
    QTest::addColumn<QString>("made");
    QTest::newRow("empty file") << QStringLiteral("projects/empty.prj") << QString();
    QTest::newRow("array") << QStringLiteral("projects/array.prj") << QString();
    QTest::newRow("malformed") << QStringLiteral("projects/malformed.prj") << QString();
    QTest::newRow("every member of another type") << QStringLiteral("projects/wrongtypes.prj") << QString();
    // Nothing is created for this row, so the path leads nowhere when it is loaded.
    QTest::newRow("missing") << QString() << QStringLiteral("missing");
    QTest::newRow("a folder") << QString() << QStringLiteral("folder");
    QTest::newRow("enormous") << QString() << QStringLiteral("enormous");
}

void TestProjectFile::unreadableFileLoadsEmptyValues()
{
    QFETCH(QString, fixture);
    QFETCH(QString, made);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    // Loading a full project first gives the form values to lose. On a form that was still empty,
    // a load that ignored the file would pass unnoticed.
    w.loadProject(fixturePath(QStringLiteral("projects/full.prj")));
    QComboBox *fuente1 = widget<QComboBox>(w, "Fuente1");
    QComboBox *fuente2 = widget<QComboBox>(w, "Fuente2");
    // Selects the last family, so that with two or more installed a load that reset the box to its
    // first entry would be seen.
    fuente1->setCurrentIndex(fuente1->count() - 1);
    const QString font1 = fuente1->currentText();
    const QString font2 = fuente2->currentText();

    QString path = fixture.isEmpty() ? folder.file(made + QStringLiteral(".prj")) : fixturePath(fixture);
    if (made == QLatin1String("folder")) {
        // The folder takes the very name of the project file, so the path exists but cannot be
        // read as a file.
        QVERIFY(folder.makeFolder(made + QStringLiteral(".prj")));
    } else if (made == QLatin1String("enormous")) {
        QByteArray bytes = fileBytes(fixturePath(QStringLiteral("projects/full.prj")));
        // Spaces after the closing brace are legal in JSON, so the content would still parse as
        // the full project. The 17 MiB of padding, 17825792 bytes, make size the reason for the
        // empty form.
        bytes.append(QByteArray(int(17 * 1024 * 1024), ' '));
        QVERIFY(writeBytes(path, bytes));
    }

    w.loadProject(path);
    QVariantMap design = designOf(w);
    design.remove(QStringLiteral("CTotal"));
    QVERIFY(sameDesign(design, emptyDesign(font1, font2)));
    // The label names the requested path even though nothing could be read from it.
    QCOMPARE(widget<QLabel>(w, "Filename")->text(), caption(path));
}

void TestProjectFile::partialFileEmptiesTheRest()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    w.loadProject(fixturePath(QStringLiteral("projects/full.prj")));
    const QString font1 = widget<QComboBox>(w, "Fuente1")->currentText();
    const QString font2 = widget<QComboBox>(w, "Fuente2")->currentText();

    w.loadProject(fixturePath(QStringLiteral("projects/partial.prj")));
    // Starts from the empty design and overrides the five members that partial.prj gives, so an
    // unexpected leftover in another member is caught as well.
    QVariantMap expected = emptyDesign(font1, font2);
    expected[QStringLiteral("CAlto")] = 8.0;
    expected[QStringLiteral("Posicion1")] = 2;
    expected[QStringLiteral("Mayus1")] = 2;
    expected[QStringLiteral("Texto1")] = QStringLiteral("Solo esto");
    expected[QStringLiteral("IImagen2")] = QStringLiteral("/srv/imagenes/estrella.png");
    QVariantMap design = designOf(w);
    design.remove(QStringLiteral("CTotal"));
    QVERIFY(sameDesign(design, expected));
}

// A whole number other than 0 means on; zero, fractions and other JSON types mean off.
void TestProjectFile::switchReadsWholeNumbers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("state"); // also what a save writes back
    // 1 is the number of Qt::PartiallyChecked, yet it must load as fully checked and therefore be
    // written back as 2.
    QTest::newRow("1 loads checked") << QByteArray("1") << 2;
    QTest::newRow("2") << QByteArray("2") << 2;
    QTest::newRow("-1") << QByteArray("-1") << 2;
    QTest::newRow("2.0") << QByteArray("2.0") << 2;
    // Ten thousand million does not fit a 32-bit int, but it is whole and not zero, so it still
    // counts as on.
    QTest::newRow("1e10") << QByteArray("1e10") << 2;
    QTest::newRow("0") << QByteArray("0") << 0;
    QTest::newRow("0.5 is not whole") << QByteArray("0.5") << 0;
    QTest::newRow("string") << QByteArray("\"2\"") << 0;
    QTest::newRow("true") << QByteArray("true") << 0;
}

void TestProjectFile::switchReadsWholeNumbers()
{
    QFETCH(QByteArray, json);
    QFETCH(int, state);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    // The same value goes into two switches of different parts of the form, so the rule is not
    // tested on a single control.
    QVERIFY(folder.write(QStringLiteral("in.prj"), "{\"Bold1\": " + json + ", \"IMGT\": " + json + "}"));
    w.loadProject(folder.file(QStringLiteral("in.prj")));
    QCOMPARE(int(widget<QCheckBox>(w, "Bold1")->checkState()), state);
    QCOMPARE(int(widget<QCheckBox>(w, "IMGT")->checkState()), state);

    // The save shows that the form's state is written, not the number that was read: an input of
    // -1 comes back as 2.
    w.saveProject(folder.file(QStringLiteral("out.prj")));
    const QJsonObject out = savedObject(folder.file(QStringLiteral("out.prj")));
    QCOMPARE(out.value(QStringLiteral("Bold1")), QJsonValue(state));
    QCOMPARE(out.value(QStringLiteral("IMGT")), QJsonValue(state));
}

// Two outcomes must be told apart. A value that is not a whole number gives the empty choice,
// index 0, while a whole number outside the list gives -1, which in a QComboBox means nothing is
// selected.
void TestProjectFile::choiceReadsPositions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("index"); // also what a save writes back

    QTest::newRow("Orientacion 1") << "Orientacion" << QByteArray("1") << 1;
    QTest::newRow("Orientacion 2 is past its two entries") << "Orientacion" << QByteArray("2") << -1;
    QTest::newRow("Posicion1 2") << "Posicion1" << QByteArray("2") << 2;
    QTest::newRow("Posicion1 3") << "Posicion1" << QByteArray("3") << -1;
    QTest::newRow("ISituacion2 -1") << "ISituacion2" << QByteArray("-1") << -1;
    QTest::newRow("ISituacion2 -5") << "ISituacion2" << QByteArray("-5") << -1;
    QTest::newRow("IOrientacion1 1.0") << "IOrientacion1" << QByteArray("1.0") << 1;
    QTest::newRow("IOrientacion1 1.5 is not whole") << "IOrientacion1" << QByteArray("1.5") << 0;
    QTest::newRow("Posicion2 string") << "Posicion2" << QByteArray("\"2\"") << 0;
    QTest::newRow("Posicion2 true") << "Posicion2" << QByteArray("true") << 0;
    // This number is 2^32 + 2. Cutting it down to 32 bits would give 2, a valid position for this
    // box, so the expected -1 shows that the range is checked before the conversion.
    QTest::newRow("Posicion2 past int") << "Posicion2" << QByteArray("4294967298") << -1;
    QTest::newRow("Posicion2 1e300") << "Posicion2" << QByteArray("1e300") << -1;
    QTest::newRow("Posicion2 -1e300") << "Posicion2" << QByteArray("-1e300") << -1;
}

void TestProjectFile::choiceReadsPositions()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, json);
    QFETCH(int, index);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    QVERIFY(folder.write(QStringLiteral("in.prj"), "{\"" + key.toUtf8() + "\": " + json + "}"));
    w.loadProject(folder.file(QStringLiteral("in.prj")));
    // The temporary byte array from toUtf8() lives until the end of the full expression, so the
    // pointer stays valid throughout the lookup.
    QCOMPARE(widget<QComboBox>(w, key.toUtf8().constData())->currentIndex(), index);

    w.saveProject(folder.file(QStringLiteral("out.prj")));
    // An empty selection is written back as -1, and the ISituacion2 row with -1 shows that such a
    // file loads to the same state again.
    QCOMPARE(savedObject(folder.file(QStringLiteral("out.prj"))).value(key), QJsonValue(index));
}

// The limits differ between controls that look alike: LAjuste1 stops at 99.99 but LAjuste2 at 99.
// A value beyond a limit becomes that limit instead of being dropped.
void TestProjectFile::measuresAreClampedBySpinBoxes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("value");
    QTest::newRow("CLargo 1e300") << "CLargo" << QByteArray("1e300") << 1e25;
    QTest::newRow("CLargo -1e300") << "CLargo" << QByteArray("-1e300") << -1e21;
    QTest::newRow("CAlto 100000") << "CAlto" << QByteArray("100000") << 100000.0;
    // The spin box rounds to its two decimals, so 1.2345 becomes 1.23 and the further digits are
    // lost on the next save.
    QTest::newRow("CCenefa to two decimals") << "CCenefa" << QByteArray("1.2345") << 1.23;
    QTest::newRow("LAjuste2 stops at 99") << "LAjuste2" << QByteArray("1000") << 99.0;
    QTest::newRow("LAjuste1 stops at 99.99") << "LAjuste1" << QByteArray("1e30") << 99.99;
    QTest::newRow("IAjuste2 stops at -99") << "IAjuste2" << QByteArray("-1000") << -99.0;
    QTest::newRow("IEspacio1 negative") << "IEspacio1" << QByteArray("-4.5") << -4.5;
}

void TestProjectFile::measuresAreClampedBySpinBoxes()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, json);
    QFETCH(double, value);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    // A ribbon too large to compose may be reported; that is not this test's concern.
    ModalDriver<QMessageBox> dismiss([](QMessageBox *box) { box->accept(); });
    // Texto1 comes after CLargo, CAlto, CCenefa and LAjuste1 in the loading order, so in those
    // rows its "x" shows that loading continued after the measure.
    QVERIFY(folder.write(QStringLiteral("in.prj"), "{\"" + key.toUtf8() + "\": " + json + ", \"Texto1\": \"x\"}"));
    w.loadProject(folder.file(QStringLiteral("in.prj")));
    QCOMPARE(widget<QDoubleSpinBox>(w, key.toUtf8().constData())->value(), value);
    // The load went on past the huge value.
    QCOMPARE(widget<QLineEdit>(w, "Texto1")->text(), QStringLiteral("x"));

    w.saveProject(folder.file(QStringLiteral("out.prj")));
    // The saved number is the clamped one: a file with 1000 for LAjuste2 is written back with 99.
    QCOMPARE(savedObject(folder.file(QStringLiteral("out.prj"))).value(key).toDouble(), value);
}

void TestProjectFile::fontByExactFamilyName()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    QComboBox *fuente1 = widget<QComboBox>(w, "Fuente1");
    QComboBox *fuente2 = widget<QComboBox>(w, "Fuente2");
    // Two entries are needed so that the selected family, index 1, differs from the one the file
    // names, index 0.
    if (fuente1->count() < 2)
        QSKIP("needs two installed font families");
    fuente1->setCurrentIndex(1);
    fuente2->setCurrentIndex(1);

    const QString other = fuente1->itemText(0);
    // One name is unknown and the other differs from an installed family in case alone. Neither
    // may move the selection away from index 1.
    QVERIFY(folder.write(QStringLiteral("in.prj"),
                         "{\"Fuente1\": \"No Such Family 9\", \"Fuente2\": \"" + other.toLower().toUtf8() + "\"}"));
    w.loadProject(folder.file(QStringLiteral("in.prj")));
    QCOMPARE(fuente1->currentIndex(), 1);
    // A family whose name is already in small letters equals its lowered form, so the file would
    // name it exactly and index 0 would be right. The check applies only when lowering changed the
    // name.
    if (other.toLower() != other)
        QCOMPARE(fuente2->currentIndex(), 1); // case counts

    // This file has no Fuente2, so it checks two things: the exact name selects entry 0 in the
    // first box, and the absent member leaves the second box at 1.
    QVERIFY(folder.write(QStringLiteral("in.prj"), "{\"Fuente1\": \"" + other.toUtf8() + "\"}"));
    w.loadProject(folder.file(QStringLiteral("in.prj")));
    QCOMPARE(fuente1->currentIndex(), 0);
    QCOMPARE(fuente2->currentIndex(), 1);
}

void TestProjectFile::loadingRunsReactionsAndRendersLast()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    const QString path = folder.file(QStringLiteral("dibujo.prj"));
    // CLargo at 0 makes the length follow the content, which lets the ribbon's width show whether
    // the picture block was counted. The font is the one already selected, so loading it changes
    // nothing.
    QVERIFY(writeBytes(path, R"({"CLargo": 0, "CAlto": 10, "Texto1": "Hola", "IMGD": 2, "IEspacio1": 5,
                                 "IImagen1": "imagenes/rosa.png", "Fuente1": ")"
                                     + widget<QComboBox>(w, "Fuente1")->currentText().toUtf8() + "\"}"));
    // This first load brings the widgets to the file's values. The spies are made afterwards, so
    // they count just what the later loads cause.
    w.loadProject(path);

    // Signals are not blocked: a changed value runs its reaction.
    QSignalSpy textChanges(widget<QLineEdit>(w, "Texto1"), &QLineEdit::textChanged);
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    // Only the text differs from the loaded state, so exactly one text change is expected from the
    // second load.
    QVERIFY(writeBytes(path, fileBytes(path).replace("Hola", "Adios")));
    w.loadProject(path);
    QCOMPARE(textChanges.count(), 1);
    // The text's reaction and the closing render at least; how many more the
    // new total length sets off depends on the font's widths.
    QVERIFY(renders.count() >= 2);

    // With every widget unchanged, only the closing render can pick up a
    // picture path, which has no change signal of its own.
    const int withPicture = w.ribbonWidthPx;
    w.image1Path.clear();
    // Clearing the path triggers nothing by itself, so the ribbon must be rendered by hand before
    // its shorter width can be read.
    w.renderRibbon(nullptr);
    const int withoutPicture = w.ribbonWidthPx;
    QVERIFY(withPicture > withoutPicture);
    // Drops the renders counted so far, including the one just made by hand, so the next check
    // concerns the last load alone.
    renders.clear();
    w.loadProject(path);
    // The picture brings back the longer total, whose reactions render too.
    QVERIFY(renders.count() >= 1);
    // The relative path is kept as the file gives it, without being turned into an absolute one.
    QCOMPARE(w.image1Path, QStringLiteral("imagenes/rosa.png"));
    QCOMPARE(w.ribbonWidthPx, withPicture);
}

// With no Tesvalun.cnf in the folder, construction still ends in a usable empty form: the first
// family in both font boxes, and a label that names the absent file.
void TestProjectFile::missingDefaultProjectStartsEmpty()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    QVariantMap design = designOf(w);
    design.remove(QStringLiteral("CTotal"));
    QVERIFY(sameDesign(design, emptyDesign(widget<QComboBox>(w, "Fuente1")->itemText(0),
                                           widget<QComboBox>(w, "Fuente2")->itemText(0))));
    QCOMPARE(widget<QLabel>(w, "Filename")->text(), caption(folder.file(QStringLiteral("Tesvalun.cnf"))));
}

void TestProjectFile::shippedProjectsLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("default design") << QStringLiteral("Tesvalun.cnf");
    QTest::newRow("sample project") << QStringLiteral("proyectos/bodas-de-oro.prj");
}

void TestProjectFile::shippedProjectsLoad()
{
    QFETCH(QString, file);
    // The file is also parsed directly, without the window, to have an independent reference for
    // what the form should show.
    const QJsonObject shipped = savedObject(shippedPath(file));
    QStringList keys;
    for (const Key &key : projectKeys)
        keys << QLatin1String(key.name);
    keys.sort();
    // keys() returns the members sorted while the table is in loading order, hence the sort
    // before. The comparison rejects a project with a missing member as well as one with an extra
    // member.
    QCOMPARE(shipped.keys(), keys);

    WorkFolder folder;
    QVERIFY(folder.isValid());
    // The marked texts are not needed here, so the folder is set up by hand with the shipped
    // Spanish file.
    QVERIFY(folder.copy(shippedPath(QStringLiteral("es.lng")), QStringLiteral("es.lng")));
    // Either project is copied under the default project's name, so the window loads it during
    // construction and no separate load call is needed.
    QVERIFY(folder.copy(shippedPath(file), QStringLiteral("Tesvalun.cnf")));
    MainWindow w;
    // Every member reads back as written: nothing out of range or mistyped.
    for (const Key &key : projectKeys) {
        const QJsonValue value = shipped.value(QLatin1String(key.name));
        const QVariant loaded = valueOf(w, key);
        if (key.kind == Kind::Font) {
            if (!QFontDatabase().families().contains(value.toString()))
                continue; // the machine lacks the family
            QCOMPARE(loaded.toString(), value.toString());
        } else if (key.kind == Kind::Measure) {
            // CTotal is checked here as well, so the total stored in a shipped project must agree
            // with what the form shows once it is loaded and rendered.
            QCOMPARE(loaded.toDouble(), value.toDouble());
        } else if (key.kind == Kind::Text || key.kind == Kind::Picture) {
            QCOMPARE(loaded.toString(), value.toString());
        } else {
            // toInt() turns a string or a boolean into 0, and the form loads such a member as 0
            // too, so without this check a mistyped member would pass the comparison below.
            QVERIFY2(value.isDouble(), key.name);
            QCOMPARE(loaded.toInt(), value.toInt());
        }
    }
    QVERIFY(!widget<QLineEdit>(w, "Texto1")->text().isEmpty());
    QVERIFY(!widget<QLineEdit>(w, "Texto2")->text().isEmpty());
    // No render is requested in this test, so a size above zero shows that loading the default
    // project has already drawn the ribbon.
    QVERIFY(w.ribbonWidthPx > 0 && w.ribbonHeightPx > 0);
}

void TestProjectFile::newLoadsDefaultFromCurrentFolder()
{
    WorkFolder first;
    QVERIFY(prepareFolder(first));
    QVERIFY(first.write(QStringLiteral("Tesvalun.cnf"), R"({"Texto1": "primero", "CAlto": 9})"));
    MainWindow w;
    QCOMPARE(widget<QLineEdit>(w, "Texto1")->text(), QStringLiteral("primero"));
    w.loadProject(fixturePath(QStringLiteral("projects/full.prj")));

    // The working folder is taken at the moment of the click.
    WorkFolder second;
    // This folder gets no language files: the window read its texts when it was built, and Nuevo
    // needs just the default project.
    QVERIFY(second.isValid());
    QVERIFY(second.write(QStringLiteral("Tesvalun.cnf"), R"({"Texto1": "segundo"})"));
    widget<QPushButton>(w, "Nuevo")->click();
    QCOMPARE(widget<QLineEdit>(w, "Texto1")->text(), QStringLiteral("segundo"));
    // The second default project has no CAlto, so the value must be 0 and neither the 9 of the
    // first one nor the 12.5 of full.prj.
    QCOMPARE(widget<QDoubleSpinBox>(w, "CAlto")->value(), 0.0);
    QCOMPARE(widget<QLabel>(w, "Filename")->text(), caption(second.file(QStringLiteral("Tesvalun.cnf"))));
}

void TestProjectFile::openThroughDialog()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    QVERIFY(folder.makeFolder(QStringLiteral("disenos")));
    // Has to be written before the window is built, because PrjPath is read during construction;
    // the comparison after it confirms the setting arrived.
    QVERIFY(folder.write(QStringLiteral("app.cnf"), "{\"PrjPath\": \"" + folder.file(QStringLiteral("disenos")).toUtf8() + "\"}"));
    const QString chosen = folder.file(QStringLiteral("disenos/bodas.prj"));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("projects/full.prj")), chosen));
    MainWindow w;
    QCOMPARE(w.prjPath, folder.file(QStringLiteral("disenos")));

    QString title, directory;
    QStringList filters;
    // Mode and accept start with values other than the expected ones, so the comparisons below
    // cannot pass unless the dialog was really inspected.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
    // The click below does not return until the dialog closes, so the driver must be in place
    // beforehand. What it reads is copied into locals because the dialog may be gone by the time
    // of the checks.
    ModalDriver<QFileDialog> driver([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        accept = dialog->acceptMode();
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("bodas.prj"));
        // QFileDialog declares accept() protected, while in QDialog it is public. The cast gets
        // access, and as the function is virtual the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept(); // the dialog's own checks run
    });
    widget<QPushButton>(w, "Abrir")->click();

    QCOMPARE(driver.count(), 1);
    QCOMPARE(title, QStringLiteral("Seleccionar proyecto"));
    // The dialog must open in the configured project folder and not in the working folder, which
    // differ in this test.
    QCOMPARE(directory, w.prjPath);
    QCOMPARE(filters, QStringList {QStringLiteral("Proyecto (*.prj)")});
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(accept, QFileDialog::AcceptOpen);
    QCOMPARE(widget<QLineEdit>(w, "Texto1")->text(), QStringLiteral("A\u00f1o \u00ab\u00d1and\u00fa\u00bb \u20ac"));
    QCOMPARE(widget<QLabel>(w, "Filename")->text(), caption(chosen));
}

void TestProjectFile::openCancelledChangesNothing()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("projects/full.prj")), folder.file(QStringLiteral("proyectos/a.prj"))));
    MainWindow w;
    const QVariantMap before = designOf(w);
    const QString label = widget<QLabel>(w, "Filename")->text();
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);

    ModalDriver<QFileDialog> driver([](QFileDialog *dialog) {
        // The typed name belongs to a project that exists, so cancelling is the one thing that
        // keeps it from being loaded.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("a.prj"));
        dialog->reject();
    });
    widget<QPushButton>(w, "Abrir")->click();
    QCOMPARE(driver.count(), 1);
    // No render at all shows that nothing was reloaded, not even with equal values.
    QCOMPARE(renders.count(), 0);
    QVERIFY(sameDesign(designOf(w), before));
    QCOMPARE(widget<QLabel>(w, "Filename")->text(), label);
}

// The suffix is appended, not exchanged, unless the name already ends in it whatever the case. So
// "corona.txt" becomes "corona.txt.prj", while "CORONA.PRJ" stays as typed.
void TestProjectFile::saveThroughDialogAddsTheSuffix_data()
{
    QTest::addColumn<QString>("projects");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "proyectos" << "sin_sufijo" << "sin_sufijo.prj";
    QTest::newRow("accents") << "proyectos" << QStringLiteral("Descansa mam\u00e1")
                             << QStringLiteral("Descansa mam\u00e1.prj");
    // What follows the point could be mistaken for a suffix, which would leave the file without
    // its .prj ending.
    QTest::newRow("a point in the name") << "proyectos" << QStringLiteral("Sra. L\u00f3pez")
                                         << QStringLiteral("Sra. L\u00f3pez.prj");
    QTest::newRow("another suffix") << "proyectos" << "corona.txt" << "corona.txt.prj";
    QTest::newRow("with the suffix") << "proyectos" << "corona.prj" << "corona.prj";
    QTest::newRow("suffix in capitals") << "proyectos" << "CORONA.PRJ" << "CORONA.PRJ";
    // As in ~/.local/share/tesvalun/proyectos.
    QTest::newRow("a point in the folder") << ".local/proyectos" << "sin_sufijo" << "sin_sufijo.prj";
}

void TestProjectFile::saveThroughDialogAddsTheSuffix()
{
    QFETCH(QString, projects);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    QVERIFY(folder.makeFolder(projects));
    MainWindow w;
    // The folder is set on the finished window, so it must be read when the button is pressed.
    w.prjPath = folder.file(projects);
    w.loadProject(fixturePath(QStringLiteral("projects/full.prj")));
    const QString label = widget<QLabel>(w, "Filename")->text();

    QString title, directory;
    QStringList filters;
    // Starts as the opposite of the expected mode, so a dialog that was not inspected fails the
    // check.
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    ModalDriver<QFileDialog> driver([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        accept = dialog->acceptMode();
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        static_cast<QDialog *>(dialog)->accept(); // the dialog's own checks run
    });
    widget<QPushButton>(w, "Guardar")->click();

    QCOMPARE(driver.count(), 1);
    QCOMPARE(title, QStringLiteral("Seleccionar proyecto"));
    QCOMPARE(directory, w.prjPath);
    QCOMPARE(filters, QStringList {QStringLiteral("Proyecto (*.prj)")});
    QCOMPARE(accept, QFileDialog::AcceptSave);
    // The listing has to be exactly one name, which also rules out a second file written under the
    // name as typed.
    QCOMPARE(QDir(w.prjPath).entryList(QDir::Files), QStringList {written});
    QCOMPARE(savedObject(w.prjPath + QLatin1Char('/') + written).value(QStringLiteral("IImagen1")).toString(),
             QStringLiteral("/srv/imagenes/rosa.png"));
    // Saving names no new current project.
    QCOMPARE(widget<QLabel>(w, "Filename")->text(), label);
}

// A typed name that matches an existing folder must lead into it, without the suffix being added
// and a file saved beside it.
void TestProjectFile::typedFolderNameOpensTheFolder()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    QVERIFY(folder.makeFolder(QStringLiteral("proyectos/historial")));
    MainWindow w;
    w.loadProject(fixturePath(QStringLiteral("projects/full.prj")));

    QStringList visited;
    ModalDriver<QFileDialog> driver([&](QFileDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Both names are entered in the same dialog. Accepting "historial" enters the folder and
        // leaves the dialog open; accepting "x" then saves inside that folder.
        for (const QString &typed : {QStringLiteral("historial"), QStringLiteral("x")}) {
            edit->setText(typed);
            static_cast<QDialog *>(dialog)->accept();
            visited << dialog->directory().absolutePath();
        }
    });
    widget<QPushButton>(w, "Guardar")->click();

    QCOMPARE(driver.count(), 1);
    // The first entry was recorded right after "historial" was accepted, so it proves that the
    // dialog had moved before a file name was given.
    QCOMPARE(visited.first(), folder.file(QStringLiteral("proyectos/historial")));
    QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("proyectos/historial.prj"))));
    QCOMPARE(QDir(folder.file(QStringLiteral("proyectos/historial"))).entryList(QDir::Files),
             QStringList {QStringLiteral("x.prj")});
}

void TestProjectFile::overwriteQuestionIsAboutTheFileWritten_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("kept") << false;
    QTest::newRow("replaced") << true;
}

// The name is typed without its suffix while x.prj exists. The dialog must therefore ask about
// x.prj, the file that would really be overwritten, and obey the answer.
void TestProjectFile::overwriteQuestionIsAboutTheFileWritten()
{
    QFETCH(bool, replace);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    const QString target = folder.file(QStringLiteral("proyectos/x.prj"));
    // The old content comes from a different project than the one on the form, so a kept file and
    // a replaced one cannot be confused.
    const QByteArray old = fileBytes(fixturePath(QStringLiteral("projects/partial.prj")));
    QVERIFY(writeBytes(target, old));
    MainWindow w;
    w.loadProject(fixturePath(QStringLiteral("projects/full.prj")));

    QStringList questions;
    ModalDriver<QFileDialog> driver([&](QFileDialog *dialog) {
        // The question opens inside the dialog's accept(), while the
        // driver's own timer is busy here, so another one answers it.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&]() {
            // Until the question appears, the active modal widget is the file dialog itself. The
            // cast then gives null and the timer simply tries again 5 ms later.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            questions << box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        answer.start();
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("x"));
        static_cast<QDialog *>(dialog)->accept();
    });
    widget<QPushButton>(w, "Guardar")->click();

    QCOMPARE(driver.count(), 1);
    // Exactly one question is expected. None would mean that x.prj was overwritten unasked, and
    // two that both the dialog and the window asked.
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains(QLatin1String("x.prj")), qPrintable(questions.first()));
    // Qt's own question, in the interface's language.
    QVERIFY2(questions.first().contains(QLatin1String("reemplazar")), qPrintable(questions.first()));
    // Whichever answer was given, no file named plain "x" may appear next to the project.
    QCOMPARE(QDir(w.prjPath).entryList(QDir::Files), QStringList {QStringLiteral("x.prj")});
    if (replace)
        QCOMPARE(savedObject(target).value(QStringLiteral("IImagen1")).toString(),
                 QStringLiteral("/srv/imagenes/rosa.png"));
    else
        QCOMPARE(fileBytes(target), old);
}

void TestProjectFile::saveCancelledWritesNothing()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    ModalDriver<QFileDialog> driver([](QFileDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("nada.prj"));
        dialog->reject();
    });
    widget<QPushButton>(w, "Guardar")->click();
    QCOMPARE(driver.count(), 1);
    // Hidden files are listed too, so an unfinished temporary file would also fail the test.
    QCOMPARE(QDir(w.prjPath).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Three different obstacles: a parent that is no folder, a target that is one, and a write that
// breaks off midway. The last relies on a process limit for file sizes and is therefore confined
// to Linux.
void TestProjectFile::failedSaveTellsAndKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("folder is a file") << QStringLiteral("parent is a file");
    QTest::newRow("target is a folder") << QStringLiteral("target is a folder");
#ifdef Q_OS_LINUX
    QTest::newRow("disk full") << QStringLiteral("disk full");
#endif
}

void TestProjectFile::failedSaveTellsAndKeepsOldFile()
{
    QFETCH(QString, failure);
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    w.loadProject(fixturePath(QStringLiteral("projects/full.prj")));

    QString target;
    QByteArray old;
    if (failure == QLatin1String("parent is a file")) {
        // A plain file stands where the path needs a folder, so nothing can be created below it.
        QVERIFY(folder.write(QStringLiteral("plano"), "not a folder"));
        target = folder.file(QStringLiteral("plano/p.prj"));
    } else if (failure == QLatin1String("target is a folder")) {
        // The target folder has a subfolder, so it is not empty; the end of the test checks that
        // this content survived.
        QVERIFY(folder.makeFolder(QStringLiteral("proyectos/p.prj/dentro")));
        target = folder.file(QStringLiteral("proyectos/p.prj"));
    } else {
        target = folder.file(QStringLiteral("proyectos/p.prj"));
        // Just this row has an old project to protect; in the other two the old content stays
        // empty.
        old = fileBytes(fixturePath(QStringLiteral("projects/partial.prj")));
        QVERIFY(writeBytes(target, old));
    }
    const QVariantMap design = designOf(w);
    const QString label = widget<QLabel>(w, "Filename")->text();

    QString title, text;
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The message box blocks saveProject() until it is closed, so the handler must record
    // everything and accept the box itself.
    ModalDriver<QMessageBox> driver([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        parent = box->parentWidget();
        icon = box->icon();
        box->accept();
    });
    {
#ifdef Q_OS_LINUX
        // Stays empty in the other rows. The enclosing block ends right after the save, which
        // lifts the limit before the checks run.
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == QLatin1String("disk full")) {
            // The limit is the old file's size but at least 64 bytes: an old file of 40 bytes
            // gives 64, one of 150 gives 150. The row depends on the full design with its 35
            // members being longer than that.
            limit = std::make_unique<FileSizeLimit>(qMax<rlim_t>(64, rlim_t(old.size())));
            QVERIFY(limit->isActive());
        }
#endif
        w.saveProject(target);
    }

    QCOMPARE(driver.count(), 1);
    QCOMPARE(parent, static_cast<QWidget *>(&w));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(title, QStringLiteral("es:Guardar"));
    // The marked text has two bracketed places, the path in native form and then the reason, so
    // the reason starts right after this prefix.
    const QString prefix = QStringLiteral("es:ErrorGuardar [%1] [").arg(QDir::toNativeSeparators(target));
    QVERIFY2(text.startsWith(prefix) && text.endsWith(QLatin1Char(']')), qPrintable(text));
    // One character beyond the prefix is the closing bracket alone, so the text must be longer
    // than that for the reason to have content.
    QVERIFY2(text.size() > prefix.size() + 1, "the reason is missing");
    // This is the text a Qt device reports when no error was recorded, which would tell the
    // operator nothing.
    QVERIFY2(!text.contains(QLatin1String("Unknown error")), qPrintable(text));

    if (failure == QLatin1String("disk full")) {
        QCOMPARE(fileBytes(target), old);
        // The old project must be the sole file left, hidden ones included, so a partly written
        // temporary file is not allowed to stay behind.
        QCOMPARE(QDir(w.prjPath).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("p.prj")});
    } else if (failure == QLatin1String("target is a folder")) {
        QVERIFY(QFileInfo(target + QStringLiteral("/dentro")).isDir());
    }
    // A failed save must leave the form as it was, so that the operator can try again elsewhere
    // without losing the design.
    QVERIFY(sameDesign(designOf(w), design));
    QCOMPARE(widget<QLabel>(w, "Filename")->text(), label);
}

void TestProjectFile::failedSaveMessageFollowsLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("start");
    QTest::newRow("Spanish") << 0 << true << "es:Guardar" << "es:ErrorGuardar [";
    QTest::newRow("English") << 1 << true << "en:Guardar" << "en:ErrorGuardar [";
    // Without language files the message falls back to Spanish words built into the program, where
    // the path follows the sentence directly instead of standing in brackets.
    QTest::newRow("no language file") << 0 << false << "Guardar" << "No se ha podido guardar el proyecto en ";
}

void TestProjectFile::failedSaveMessageFollowsLanguage()
{
    QFETCH(int, language);
    QFETCH(bool, withFiles);
    QFETCH(QString, title);
    QFETCH(QString, start);
    WorkFolder folder;
    // The last row needs a folder without language files, so there it is just checked for validity
    // and left empty.
    QVERIFY(withFiles ? prepareFolder(folder) : folder.isValid());
    MainWindow w;
    // The language is changed before the failing save, so the message must use the texts in force
    // at that moment and not those from construction.
    w.findChild<QComboBox *>(QStringLiteral("Languages"))->setCurrentIndex(language);
    QVERIFY(folder.write(QStringLiteral("plano"), "not a folder"));
    const QString target = folder.file(QStringLiteral("plano/p.prj"));

    QString shownTitle, shownText;
    ModalDriver<QMessageBox> driver([&](QMessageBox *box) {
        shownTitle = box->windowTitle();
        shownText = box->text();
        box->accept();
    });
    w.saveProject(target);
    QCOMPARE(driver.count(), 1);
    QCOMPARE(shownTitle, title);
    // Only the start is compared, up to the end of the path, because the reason that follows
    // depends on the system.
    QVERIFY2(shownText.startsWith(start + QDir::toNativeSeparators(target)), qPrintable(shownText));
}

void TestProjectFile::successfulSaveShowsNothing()
{
    WorkFolder folder;
    QVERIFY(prepareFolder(folder));
    MainWindow w;
    // Typed on QWidget instead of a dialog class, so it would count a box of another type as well.
    // The handler has nothing to do, since no dialog is expected.
    ModalDriver<QWidget> anyDialog([](QWidget *) {});
    w.saveProject(folder.file(QStringLiteral("proyectos/bien.prj")));
    // Gives pending events a chance to run, so a dialog opened just after the save would be
    // counted too.
    QCoreApplication::processEvents();
    QCOMPARE(anyDialog.count(), 0);
    // 35 is the number of rows in projectKeys; both have to change together when a member is added
    // to the project.
    QCOMPARE(savedObject(folder.file(QStringLiteral("proyectos/bien.prj"))).size(), 35);
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"

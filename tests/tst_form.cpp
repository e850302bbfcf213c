/*
 * Checks the main window's form in two states: as setupUi() leaves it, and as MainWindow's
 * constructor leaves it. Two tables, formWidgets and formLayouts, describe the expected tree;
 * data-driven tests take them row by row, look the objects up by name in a fresh BareForm and ask
 * positionOf() where they sit. The later tests build a MainWindow and look at its defaults, font
 * lists, connections and help button. They depend on the empty current folder that initTestCase()
 * sets up. The help test also swaps the process's PATH and the handler for file URLs, and puts
 * both back before it compares results.
 */
#include "storagetesthelpers.h"
#include "windowhelpers.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QMessageBox>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include <cmath>

namespace {

// One expected widget, which widgets() compares with the real one. The name doubles as the name of
// the test row, and the layout is given by its object name. A row whose class is not a spin box
// must hold NaN as its minimum, or the test fails.
struct FormObject
{
    const char *name;
    const char *className;
    const char *layout;
    const char *position; // box item counting from 1, or "row,column,rowspan,colspan"
    // Null and "" differ: null skips the comparison, while "" demands an empty text, as for IMGD
    // and ShowRender.
    const char *text;     // form's own text; null where the class shows none
    double minimum;       // spin boxes only
    double maximum;
};

// Every widget of the form, in the order it is created.
const FormObject formWidgets[] = {
    {"Nuevo", "QPushButton", "horizontalLayout_6", "1", u8"Nuevo", qQNaN(), qQNaN()},
    {"Abrir", "QPushButton", "horizontalLayout_6", "2", u8"Abrir", qQNaN(), qQNaN()},
    {"Guardar", "QPushButton", "horizontalLayout_6", "3", u8"Guardar", qQNaN(), qQNaN()},
    {"Imprimir", "QPushButton", "horizontalLayout_6", "4", u8"Imprimir", qQNaN(), qQNaN()},
    {"Configuracin", "QPushButton", "horizontalLayout_6", "5", u8"Configuración", qQNaN(), qQNaN()},
    {"Ayuda", "QPushButton", "horizontalLayout_6", "6", u8"Ayuda", qQNaN(), qQNaN()},
    {"Languages", "QComboBox", "horizontalLayout_6", "7", nullptr, qQNaN(), qQNaN()},
    {"LCinta", "QLabel", "horizontalLayout", "1", u8"CINTA", qQNaN(), qQNaN()},
    {"LLargo", "QLabel", "horizontalLayout", "2", u8"Largo Cm", qQNaN(), qQNaN()},
    {"CLargo", "QDoubleSpinBox", "horizontalLayout", "3", nullptr, -1e21, 1e25},
    {"LLargo_2", "QLabel", "horizontalLayout", "4", u8"Alto Cm", qQNaN(), qQNaN()},
    {"CAlto", "QDoubleSpinBox", "horizontalLayout", "5", nullptr, -1e21, 1e25},
    {"LCenefa", "QLabel", "horizontalLayout", "6", u8"Cenefa Cm", qQNaN(), qQNaN()},
    {"CCenefa", "QDoubleSpinBox", "horizontalLayout", "7", nullptr, -1e21, 1e25},
    {"LLogTotal", "QLabel", "horizontalLayout", "8", u8"Long Total Cm", qQNaN(), qQNaN()},
    {"CTotal", "QDoubleSpinBox", "horizontalLayout", "9", nullptr, -1e21, 1e25},
    {"Orientacion", "QComboBox", "horizontalLayout", "10", nullptr, qQNaN(), qQNaN()},
    {"line", "QFrame", "verticalLayout", "3", nullptr, qQNaN(), qQNaN()},
    {"Llinea1", "QLabel", "horizontalLayout_2", "1", u8"Linea 1", qQNaN(), qQNaN()},
    {"AltoLetra1", "QLabel", "horizontalLayout_2", "2", u8"Alto Letra Cm", qQNaN(), qQNaN()},
    {"LAltura1", "QDoubleSpinBox", "horizontalLayout_2", "3", nullptr, -1e21, 1e25},
    {"Posicion1", "QComboBox", "horizontalLayout_2", "4", nullptr, qQNaN(), qQNaN()},
    {"LFuente1", "QLabel", "horizontalLayout_2", "5", u8"Fuente", qQNaN(), qQNaN()},
    {"Fuente1", "QComboBox", "horizontalLayout_2", "6", nullptr, qQNaN(), qQNaN()},
    {"Bold1", "QCheckBox", "horizontalLayout_2", "7", u8"Negrita", qQNaN(), qQNaN()},
    {"Italic1", "QCheckBox", "horizontalLayout_2", "8", u8"Cursiva", qQNaN(), qQNaN()},
    {"Mayus1", "QCheckBox", "horizontalLayout_2", "9", u8"Mayusculas", qQNaN(), qQNaN()},
    {"LAjuste1_2", "QLabel", "horizontalLayout_2", "10", u8"Ajuste", qQNaN(), qQNaN()},
    {"LAjuste1", "QDoubleSpinBox", "horizontalLayout_2", "11", nullptr, -99.0, 99.99},
    {"LTexto1", "QLabel", "gridLayout_2", "1,0,1,1", u8"Texto", qQNaN(), qQNaN()},
    {"Texto1", "QLineEdit", "gridLayout_2", "1,1,1,1", nullptr, qQNaN(), qQNaN()},
    {"line_2", "QFrame", "gridLayout", "0,0,1,2", nullptr, qQNaN(), qQNaN()},
    {"Llinea2", "QLabel", "horizontalLayout_3", "1", u8"Linea 2", qQNaN(), qQNaN()},
    {"AltoLetra2", "QLabel", "horizontalLayout_3", "2", u8"Alto Letra Cm", qQNaN(), qQNaN()},
    {"LAltura2", "QDoubleSpinBox", "horizontalLayout_3", "3", nullptr, -1e21, 1e25},
    {"Posicion2", "QComboBox", "horizontalLayout_3", "4", nullptr, qQNaN(), qQNaN()},
    {"LFuente2", "QLabel", "horizontalLayout_3", "5", u8"Fuente", qQNaN(), qQNaN()},
    {"Fuente2", "QComboBox", "horizontalLayout_3", "6", nullptr, qQNaN(), qQNaN()},
    {"Bold2", "QCheckBox", "horizontalLayout_3", "7", u8"Negrita", qQNaN(), qQNaN()},
    {"Italic2", "QCheckBox", "horizontalLayout_3", "8", u8"Cursiva", qQNaN(), qQNaN()},
    {"Mayus2", "QCheckBox", "horizontalLayout_3", "9", u8"Mayusculas", qQNaN(), qQNaN()},
    {"LAjuste2_2", "QLabel", "horizontalLayout_3", "10", u8"Ajuste", qQNaN(), qQNaN()},
    {"LAjuste2", "QDoubleSpinBox", "horizontalLayout_3", "11", nullptr, -99.0, 99.0},
    {"LTexto2", "QLabel", "gridLayout", "2,0,1,1", u8"Texto", qQNaN(), qQNaN()},
    {"Texto2", "QLineEdit", "gridLayout", "2,1,1,1", nullptr, qQNaN(), qQNaN()},
    {"line_3", "QFrame", "gridLayout", "3,0,1,2", nullptr, qQNaN(), qQNaN()},
    {"label_22", "QLabel", "horizontalLayout_4", "1", u8"IMG-D", qQNaN(), qQNaN()},
    {"IMGD", "QCheckBox", "horizontalLayout_4", "2", "", qQNaN(), qQNaN()},
    {"IAlturaCm1", "QLabel", "horizontalLayout_4", "3", u8"Altura Cm", qQNaN(), qQNaN()},
    {"IAltura1", "QDoubleSpinBox", "horizontalLayout_4", "4", nullptr, -1e21, 1e25},
    {"ILImagen1", "QLabel", "horizontalLayout_4", "5", u8"Imagen", qQNaN(), qQNaN()},
    {"IImagen1", "QPushButton", "horizontalLayout_4", "6", u8"seleccionar", qQNaN(), qQNaN()},
    {"ILEspacio1", "QLabel", "horizontalLayout_4", "7", u8"Espacio", qQNaN(), qQNaN()},
    {"IEspacio1", "QDoubleSpinBox", "horizontalLayout_4", "8", nullptr, -1e21, 1e25},
    {"label_26", "QLabel", "horizontalLayout_4", "9", u8"Cm", qQNaN(), qQNaN()},
    {"ILAjuste1", "QLabel", "horizontalLayout_4", "10", u8"Ajuste", qQNaN(), qQNaN()},
    {"IAjuste1", "QDoubleSpinBox", "horizontalLayout_4", "11", nullptr, -99.0, 99.99},
    {"ILSituacion1", "QLabel", "horizontalLayout_4", "12", u8"Situación", qQNaN(), qQNaN()},
    {"ISituacion1", "QComboBox", "horizontalLayout_4", "13", nullptr, qQNaN(), qQNaN()},
    {"IOrientacion1", "QComboBox", "horizontalLayout_4", "14", nullptr, qQNaN(), qQNaN()},
    {"label_28", "QLabel", "horizontalLayout_5", "1", u8"IMG-T", qQNaN(), qQNaN()},
    {"IMGT", "QCheckBox", "horizontalLayout_5", "2", "", qQNaN(), qQNaN()},
    {"IAlturaCm2", "QLabel", "horizontalLayout_5", "3", u8"Altura Cm", qQNaN(), qQNaN()},
    {"IAltura2", "QDoubleSpinBox", "horizontalLayout_5", "4", nullptr, -1e21, 1e25},
    {"ILImagen2", "QLabel", "horizontalLayout_5", "5", u8"Imagen", qQNaN(), qQNaN()},
    {"IImagen2", "QPushButton", "horizontalLayout_5", "6", u8"seleccionar", qQNaN(), qQNaN()},
    {"ILEspacio2", "QLabel", "horizontalLayout_5", "7", u8"Espacio", qQNaN(), qQNaN()},
    {"IEspacio2", "QDoubleSpinBox", "horizontalLayout_5", "8", nullptr, -1e21, 1e25},
    {"label_32", "QLabel", "horizontalLayout_5", "9", u8"Cm", qQNaN(), qQNaN()},
    {"ILAjuste2", "QLabel", "horizontalLayout_5", "10", u8"Ajuste", qQNaN(), qQNaN()},
    {"IAjuste2", "QDoubleSpinBox", "horizontalLayout_5", "11", nullptr, -99.0, 99.99},
    {"ILSituacion2", "QLabel", "horizontalLayout_5", "12", u8"Situación", qQNaN(), qQNaN()},
    {"ISituacion2", "QComboBox", "horizontalLayout_5", "13", nullptr, qQNaN(), qQNaN()},
    {"IOrientacion2", "QComboBox", "horizontalLayout_5", "14", nullptr, qQNaN(), qQNaN()},
    {"line_4", "QFrame", "verticalLayout_3", "4", nullptr, qQNaN(), qQNaN()},
    {"Filename", "QLabel", "gridLayout_3", "0,0,1,1", u8"Fichero: [NUEVO]", qQNaN(), qQNaN()},
    {"ShowRender", "QLabel", "verticalLayout_3", "6", "", qQNaN(), qQNaN()},
};

// One expected layout inside another. The parent is again an object name, and the position uses
// the notation of FormObject.
struct FormLayout
{
    const char *name;
    const char *className;
    const char *parent;
    const char *position;
};

// The outermost layout, verticalLayout_4, appears here as a parent but has no row, since it sits
// in no other layout; creationOrder() checks that it belongs to the central widget. Unlike
// formWidgets, the order of these rows is not compared with anything.
const FormLayout formLayouts[] = {
    {"verticalLayout_3", "QVBoxLayout", "verticalLayout_4", "1"},
    {"verticalLayout_2", "QVBoxLayout", "verticalLayout_3", "1"},
    {"verticalLayout", "QVBoxLayout", "verticalLayout_2", "1"},
    {"horizontalLayout_6", "QHBoxLayout", "verticalLayout", "1"},
    {"horizontalLayout", "QHBoxLayout", "verticalLayout", "2"},
    {"gridLayout_2", "QGridLayout", "verticalLayout_2", "2"},
    {"horizontalLayout_2", "QHBoxLayout", "gridLayout_2", "0,0,1,2"},
    {"gridLayout", "QGridLayout", "verticalLayout_2", "3"},
    {"horizontalLayout_3", "QHBoxLayout", "gridLayout", "1,0,1,2"},
    {"horizontalLayout_4", "QHBoxLayout", "verticalLayout_3", "2"},
    {"horizontalLayout_5", "QHBoxLayout", "verticalLayout_3", "3"},
    {"gridLayout_3", "QGridLayout", "verticalLayout_3", "5"},
};

// Where an item sits in its layout, written as in the tables above.
QString positionIn(QLayout *layout, int index)
{
    // A grid has no meaningful running number for its cells, so its items are told by cell and
    // span. LTexto1, in row 1 and column 0 and spanning one cell, gives "1,0,1,1".
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        return QStringLiteral("%1,%2,%3,%4").arg(row).arg(column).arg(rowSpan).arg(columnSpan);
    }
    // Box items are indexed from zero but written from one: index 2 gives "3".
    return QString::number(index + 1);
}

// Searches the direct items of the layout, not those of nested layouts, and returns a null string
// when the child is not among them, which matches no position in the tables. The child must not be
// null: an item holds either a widget or a layout, so a null child would match the first item
// through the other half of the test. The callers check their pointers first.
QString positionOf(QLayout *layout, QObject *child)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // An item that holds a widget has no layout and the reverse, so both are compared; this
        // lets one function serve widgets() and layouts().
        if (item->widget() == child || item->layout() == child)
            return positionIn(layout, i);
    }
    return QString();
}

// Stands in for the desktop as the receiver of file URLs. QDesktopServices calls the slot by its
// name, given as a string, so the class needs Q_OBJECT, and renaming open() means changing the
// string passed to setUrlHandler() too.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// The form without MainWindow's constructor, so that the tests see the values setupUi() gives and
// not those set at start-up. The widgets are children of the window and go with it; ui merely
// points to them.
struct BareForm
{
    QMainWindow window;
    Ui::MainWindow ui;
    BareForm() { ui.setupUi(&window); }
};

} // namespace

// Qt Test runs initTestCase() first and then the other private slots in the order of their
// declaration, calling a slot once per row when a function of the same name with _data exists. The
// first group works on BareForm, the second on MainWindow.
class TestForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void widgets_data();
    void widgets();
    void layouts_data();
    void layouts();
    void creationOrder();
    void windowSettings();
    void adjustmentLimits_data();
    void adjustmentLimits();

    void startUp();
    void fontLists();
    void slotsAreConnectedByName();
    void helpOpensTheWorkingFolderDocument_data();
    void helpOpensTheWorkingFolderDocument();

private:
    // Deleted with the test object, so the current folder set in initTestCase() lasts through all
    // the tests.
    QTemporaryDir workDir;
};

void TestForm::initTestCase()
{
    // Qt may need this call when resources are linked in from a static library, since the linker
    // can drop their automatic registration. The macro has to be used outside a namespace, as it
    // is here.
    Q_INIT_RESOURCE(tesvalun);
    QVERIFY(workDir.isValid());
    // The window takes its image and project folders from the current folder, so an empty one
    // keeps files of the machine out of the results. The validity check has to come first: without
    // a folder there is no path to change to.
    QDir::setCurrent(workDir.path());
}

void TestForm::widgets_data()
{
    // A plain index travels through the data table, since a struct would have to be registered as
    // a meta-type to be fetched.
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(formWidgets)); ++i)
        QTest::newRow(formWidgets[i].name) << i;
}

// Builds a new form for each row, so that no row sees what another did. The checks on class,
// parent and place hold for every row; the later ones depend on the class found.
void TestForm::widgets()
{
    QFETCH(int, row);
    const FormObject &expected = formWidgets[row];
    BareForm form;
    QWidget *w = form.window.findChild<QWidget *>(QString::fromLatin1(expected.name));
    QVERIFY(w);
    // Reads the exact class from the meta-object; a qobject_cast would also accept a derived
    // class. QCOMPARE compares C strings by content, not by address.
    QCOMPARE(w->metaObject()->className(), expected.className);
    // Layouts arrange widgets without being their parents: however deep the nesting, the parent is
    // the widget on which the outermost layout is set.
    QCOMPARE(w->parentWidget(), form.ui.centralwidget);
    QLayout *layout = form.window.findChild<QLayout *>(QString::fromLatin1(expected.layout));
    QVERIFY(layout);
    QCOMPARE(positionOf(layout, w), QString::fromLatin1(expected.position));

    if (expected.text) {
        // The table's texts are u8 literals, so they are decoded as UTF-8; read as Latin-1, the
        // accent in "Configuración" would become two characters.
        const QString text = QString::fromUtf8(expected.text);
        if (auto *label = qobject_cast<QLabel *>(w))
            QCOMPARE(label->text(), text);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(button->text(), text);
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) {
        QCOMPARE(spin->minimum(), expected.minimum);
        QCOMPARE(spin->maximum(), expected.maximum);
        QCOMPARE(spin->decimals(), 2);
        QCOMPARE(spin->singleStep(), 1.0);
        QCOMPARE(spin->value(), 0.0);
    } else {
        // Tested with isnan because NaN compares unequal to everything, itself included. This
        // catches a row that gives limits to a widget of another class.
        QVERIFY(std::isnan(expected.minimum));
    }
    // The lists are empty at this stage, as setupUi() adds no entries; fontLists() looks at two of
    // them once MainWindow has filled them.
    if (auto *list = qobject_cast<QComboBox *>(w)) {
        QVERIFY(!list->isEditable());
        QCOMPARE(list->count(), 0);
    }
    if (auto *check = qobject_cast<QCheckBox *>(w))
        QVERIFY(!check->isChecked());
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        QVERIFY(edit->text().isEmpty());
    // QLabel derives from QFrame, so without the second condition the labels would be expected to
    // be sunken horizontal lines as well.
    if (auto *frame = qobject_cast<QFrame *>(w); frame && !qobject_cast<QLabel *>(w)) {
        QCOMPARE(frame->frameShape(), QFrame::HLine);
        QCOMPARE(frame->frameShadow(), QFrame::Sunken);
    }
    // The names are char pointers, and == on two of them would compare addresses; a QByteArray on
    // one side makes it compare the characters. These are the labels, not the spin boxes LAjuste1
    // and LAjuste2.
    if (expected.name == QByteArray("LAjuste1_2") || expected.name == QByteArray("LAjuste2_2")) {
        const Qt::Alignment a = qobject_cast<QLabel *>(w)->alignment();
        QVERIFY(a & Qt::AlignRight);
        QVERIFY(a & Qt::AlignVCenter);
    }
}

void TestForm::layouts_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(formLayouts)); ++i)
        QTest::newRow(formLayouts[i].name) << i;
}

// Finds both the layout and its parent by name, then asks the parent for the position. For
// horizontalLayout_2 that is the first row of gridLayout_2 across two columns, "0,0,1,2".
void TestForm::layouts()
{
    QFETCH(int, row);
    const FormLayout &expected = formLayouts[row];
    BareForm form;
    QLayout *layout = form.window.findChild<QLayout *>(QString::fromLatin1(expected.name));
    QVERIFY(layout);
    QCOMPARE(layout->metaObject()->className(), expected.className);
    QLayout *parent = form.window.findChild<QLayout *>(QString::fromLatin1(expected.parent));
    QVERIFY(parent);
    QCOMPARE(positionOf(parent, layout), QString::fromLatin1(expected.position));
}

// Compares the whole list of names, so it also notices a widget that has no row in formWidgets,
// which widgets() cannot. The order matters beyond the test: Qt's default tab order follows
// creation.
void TestForm::creationOrder()
{
    BareForm form;
    QStringList created;
    // children() gives the objects in the order they were added, as long as none is raised or
    // lowered. The layout is a child of the central widget too, hence the filter.
    for (QObject *child : form.ui.centralwidget->children())
        if (child->isWidgetType())
            created << child->objectName();
    QStringList expected;
    for (const FormObject &w : formWidgets)
        expected << QString::fromLatin1(w.name);
    QCOMPARE(created, expected);
    QCOMPARE(form.ui.centralwidget->layout(), form.ui.verticalLayout_4);
    // The box of the preview and the line before it close the window.
    QCOMPARE(form.ui.verticalLayout_3->count(), 6);
    // The six items counted above are verticalLayout_2, the two image rows horizontalLayout_4 and
    // horizontalLayout_5, line_4, gridLayout_3 and ShowRender. Here the single item is
    // verticalLayout_3, which wraps them.
    QCOMPARE(form.ui.verticalLayout_4->count(), 1);
}

// The window is not shown in this test, so its size is the one set by the form and not one the
// window system chose.
void TestForm::windowSettings()
{
    BareForm form;
    QMainWindow &w = form.window;
    QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w.size(), QSize(923, 508));
    QCOMPARE(w.maximumSize(), QSize(160000, 160000));
    QCOMPARE(w.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(w.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QVERIFY(!w.documentMode());
    QCOMPARE(w.windowTitle(), QStringLiteral("TESVALUN \u2013 VORDANE"));
    QCOMPARE(w.centralWidget(), form.ui.centralwidget);
    // statusBar() creates a bar when the window has none, so the comparison with the form's own
    // pointer is what shows that the form installed it.
    QCOMPARE(w.statusBar(), form.ui.statusbar);
    QVERIFY(form.ui.statusbar->currentMessage().isEmpty());
    // Searched for with findChild because menuBar() would create the very bar whose absence is
    // being checked.
    QVERIFY(!w.findChild<QMenuBar *>());
    QVERIFY(!w.findChild<QToolBar *>());

    QCOMPARE(form.ui.actionimprimir->objectName(), QStringLiteral("actionimprimir"));
    QCOMPARE(form.ui.actionimprimir->text(), QStringLiteral("imprimir"));
    QCOMPARE(form.ui.actionimprimir->parent(), &w);
    // The action exists, but no menu, bar or other widget shows it.
    QVERIFY(form.ui.actionimprimir->associatedWidgets().isEmpty());
    QVERIFY(form.ui.actionimprimir->shortcut().isEmpty());

    QCOMPARE(form.ui.ShowRender->minimumSize(), QSize(800, 180));
    QVERIFY(form.ui.ShowRender->autoFillBackground());
    QVERIFY(form.ui.ShowRender->text().isEmpty());
    QVERIFY(form.ui.IMGD->text().isEmpty());
    QVERIFY(form.ui.IMGT->text().isEmpty());
}

// Repeats the limits given in formWidgets, so a change to one of them has to be made in both
// places. LAjuste2 ends at 99.0, the other three at 99.99.
void TestForm::adjustmentLimits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("top");
    QTest::newRow("LAjuste1") << "LAjuste1" << 99.99;
    QTest::newRow("LAjuste2") << "LAjuste2" << 99.0;
    QTest::newRow("IAjuste1") << "IAjuste1" << 99.99;
    QTest::newRow("IAjuste2") << "IAjuste2" << 99.99;
}

// Tries the limits by their effect: setValue() clamps to the range, so 1000 becomes the row's top
// and -1000 becomes -99.
void TestForm::adjustmentLimits()
{
    QFETCH(QString, name);
    QFETCH(double, top);
    BareForm form;
    auto *spin = form.window.findChild<QDoubleSpinBox *>(name);
    QVERIFY(spin);
    spin->setValue(1000);
    QCOMPARE(spin->value(), top);
    spin->setValue(-1000);
    QCOMPARE(spin->value(), -99.0);
}

void TestForm::startUp()
{
    MainWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("TESVALUN \u2013 VORDANE"));
    QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The constructor requests the maximised state before the window is shown; whether it takes
    // effect is checked after show(), at the end.
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QCOMPARE(w.ui->CTotal->styleSheet(), QStringLiteral("QDoubleSpinBox  { color: red; }"));
    for (QDoubleSpinBox *spin : w.findChildren<QDoubleSpinBox *>())
        if (spin != w.ui->CTotal)
            QVERIFY2(spin->styleSheet().isEmpty(), qPrintable(spin->objectName()));
    // QIcon scales a bitmap down to the requested size but not up, and a missing icon gives an
    // empty pixmap, so this fails unless the icon has an image large enough.
    QCOMPARE(w.windowIcon().pixmap(QSize(256, 256)).size(), QSize(256, 256));

    QCOMPARE(w.pixelRate, 3.7);
    QCOMPARE(w.pixelRateH, 3.7);
    QCOMPARE(w.maxDriver, 1000);
    // Compared with currentPath() rather than workDir.path(), as the two can spell the same folder
    // differently when a symbolic link is involved.
    QCOMPARE(w.imgPath, QDir::currentPath() + QStringLiteral("/imagenes"));
    QCOMPARE(w.prjPath, QDir::currentPath() + QStringLiteral("/proyectos"));
    QVERIFY(w.printerName.isEmpty());
    // The default project is missing here, yet start-up composed a preview.
    QVERIFY(w.ribbonImage);
    QCOMPARE(w.ribbonHeightPx, 394);

    w.show();
    // Showing is asynchronous on many platforms, so the state is read once the window system has
    // exposed the window.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.isMaximized());
}

// Both lists must hold the families of the font database in the same order, with nothing added
// before or after.
void TestForm::fontLists()
{
    MainWindow w;
    const QStringList families = QFontDatabase().families();
    QStringList list1, list2;
    for (int i = 0; i < w.ui->Fuente1->count(); ++i)
        list1 << w.ui->Fuente1->itemText(i);
    for (int i = 0; i < w.ui->Fuente2->count(); ++i)
        list2 << w.ui->Fuente2->itemText(i);
    QCOMPARE(list1, families);
    QCOMPARE(list2, families);
    // No default project here chooses others: the first family stays selected
    // and is the family of both text lines.
    QCOMPARE(w.ui->Fuente1->currentIndex(), 0);
    QCOMPARE(w.ui->Fuente2->currentIndex(), 0);
    // An empty list would have failed above, as its current index is -1, so first() has an element
    // here. The expected name goes through QFont as well, so that whatever QFont does to a name
    // applies to both sides.
    QCOMPARE(w.ui->Texto1->font().family(), QFont(families.first()).family());
    QCOMPARE(w.ui->Texto2->font().family(), QFont(families.first()).family());
}

// Counts the receivers of each signal, so it shows that something reacts but not which slot.
// Signatures count separately: Posicion1 is listed for its text signal, and its
// currentIndexChanged(int) must have no receiver.
void TestForm::slotsAreConnectedByName()
{
    MainWindow w;
    const struct { QObject *sender; const char *signal; } connected[] = {
        {w.ui->Nuevo, SIGNAL(clicked())},
        {w.ui->Imprimir, SIGNAL(clicked())},
        {w.ui->Configuracin, SIGNAL(clicked())},
        {w.ui->IImagen2, SIGNAL(clicked())},
        {w.ui->Languages, SIGNAL(currentIndexChanged(int))},
        {w.ui->Posicion1, SIGNAL(currentTextChanged(QString))},
        {w.ui->Posicion2, SIGNAL(currentIndexChanged(QString))},
        {w.ui->Orientacion, SIGNAL(currentIndexChanged(int))},
        {w.ui->Orientacion, SIGNAL(currentIndexChanged(QString))},
        {w.ui->CTotal, SIGNAL(valueChanged(double))},
        {&w, SIGNAL(destroyed())},
    };
    // The protected count is reached through a member pointer, which works on
    // any object; casting the object to another class would be undefined.
    struct Access : QObject
    {
        using QObject::receivers;
    };
    struct Probe
    {
        static int receivers(QObject *o, const char *signal)
        {
            // The using-declaration opens access without making a new member, so
            // &Access::receivers is still a pointer to a member of QObject and applies to o
            // without a cast.
            return (o->*&Access::receivers)(signal);
        }
    };
    for (const auto &c : connected)
        QVERIFY2(Probe::receivers(c.sender, c.signal) >= 1, c.signal);
    // Text signals of the spin boxes have no reaction.
    QCOMPARE(Probe::receivers(w.ui->CLargo, SIGNAL(textChanged(QString))), 0);
    QCOMPARE(Probe::receivers(w.ui->Posicion1, SIGNAL(currentIndexChanged(int))), 0);
}

// An empty pdfProgram makes the fake xdg-mime print a blank line, whereas "none" leaves the
// program out altogether. Without a handler the request to open the file goes on to the platform.
void TestForm::helpOpensTheWorkingFolderDocument_data()
{
    QTest::addColumn<bool>("help");
    QTest::addColumn<QString>("pdfProgram"); // what xdg-mime names; none: no xdg-mime
    QTest::addColumn<bool>("handler");
    QTest::addColumn<QString>("message"); // empty: the help opens
    QTest::newRow("opened") << true << "visor.desktop" << true << QString();
    QTest::newRow("no PDF program") << true << "" << true << "no hay ning\u00fan programa";
    QTest::newRow("help missing") << false << "visor.desktop" << true << "No se encuentra la ayuda";
    // Nothing on the desktop to open it with: the platform says so.
    QTest::newRow("no desktop tools") << true << "none" << false << "no hay ning\u00fan programa";
}

// Clicks Ayuda in a prepared folder and desktop, then expects either one opened URL and no
// message, or one message and no URL.
void TestForm::helpOpensTheWorkingFolderDocument()
{
    QFETCH(bool, help);
    QFETCH(QString, pdfProgram);
    QFETCH(bool, handler);
    QFETCH(QString, message);
    WorkFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.copy(QStringLiteral(TESTDATA_DIR "/../../data/es.lng"), QStringLiteral("es.lng")));
    if (help)
        QVERIFY(folder.write(QStringLiteral("help.pdf"), "%PDF-1.4\n"));
    // A desktop of the test's own: xdg-mime answers what the row says.
    QVERIFY(folder.makeFolder(QStringLiteral("bin")));
    if (pdfProgram != QLatin1String("none")) {
        const QString script = folder.file(QStringLiteral("bin/xdg-mime"));
        // The script runs although PATH is replaced below, because the interpreter is given by its
        // full path and echo is built into the shell.
        QVERIFY(folder.write(QStringLiteral("bin/xdg-mime"), "#!/bin/sh\necho " + pdfProgram.toUtf8() + "\n"));
        // A newly written file is normally not executable, and the system would refuse to run it
        // by name.
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // PATH is replaced rather than extended, so the machine's own desktop programs are not found.
    // From here until it is restored there must be no QVERIFY or QCOMPARE: a failing one returns
    // at once, leaving the changed PATH to later tests and a handler pointing to a destroyed
    // recorder.
    qputenv("PATH", folder.file(QStringLiteral("bin")).toLocal8Bit());

    UrlRecorder recorder;
    if (handler)
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QStringList shown;
    // Has to exist before the click, since a modal box holds up the code that opened it until the
    // box is closed.
    ModalDriver<QMessageBox> driver([&](QMessageBox *box) { shown << box->text(); });
    {
        // The inner block destroys the window while the handler and PATH are still those of the
        // test.
        MainWindow w;
        QTest::mouseClick(w.ui->Ayuda, Qt::LeftButton);
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qputenv("PATH", path);

    const QString document = folder.file(QStringLiteral("help.pdf"));
    if (message.isEmpty()) {
        QCOMPARE(recorder.opened, QList<QUrl> {QUrl::fromLocalFile(document)});
        QCOMPARE(shown, QStringList());
    } else {
        QCOMPARE(recorder.opened, QList<QUrl>());
        QCOMPARE(shown.size(), 1);
        // The message must name the document by its full path, not just say what went wrong.
        QVERIFY2(shown.first().contains(message) && shown.first().contains(document), qPrintable(shown.first()));
    }
}

// The include below brings in the meta-object code of UrlRecorder and TestForm, which Qt needs
// when Q_OBJECT classes are defined in a .cpp file.
QTEST_MAIN(TestForm)
#include "tst_form.moc"

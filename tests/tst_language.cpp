/*
 * Builds the real main window over a work folder holding chosen language files, then compares the
 * texts it shows with what those files say. Three kinds of files are used: shipped ones for real
 * wording, marked ones whose texts are the code and key, such as "es:Nuevo", and one with gaps.
 * The window takes its language while it is constructed, so a test puts its files in place first
 * and then switches through the Languages list or applyLanguage. Dialogs are read by a driver that
 * is set up before the click that opens them. The last two tests call the reading functions
 * directly, without a window.
 */
#include "app/mainwindow.h"
#include "app/settings.h"
#include "core/languagefile.h"

#include "storagetesthelpers.h"
#include "windowhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// These keys double as object names: a key from this list is looked up in the language file and,
// through textOf, as the widget that shows the text.
const auto &widgetKeys = WindowTextKeys;
const auto &otherKeys = OtherTextKeys;

// Kept apart from the two lists above because these texts are not part of the count of 49 and do
// not appear in the table of form texts.
const char *const messageKeys[] = {"ErrorGuardar", "ErrorImprimir", "ErrorCintaGrande"};

// The lists are grouped by length, three with two entries and four with three, which makes the
// seven that a language change rebuilds.
const char *const twoItemLists[] = {"Orientacion", "IOrientacion1", "IOrientacion2"};
const char *const threeItemLists[] = {"Posicion1", "Posicion2", "ISituacion1", "ISituacion2"};

// Reads the text through the property system, so one helper serves labels, buttons and check boxes
// alike. A missing widget aborts the run: returning an empty string would look like a blanked
// text, which several tests expect.
QString textOf(const MainWindow &w, const char *name)
{
    const QWidget *widget = w.findChild<QWidget *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget->property("text").toString();
}

// Aborts on an unknown name, so callers can use the result without a null check.
QComboBox *list(const MainWindow &w, const char *name)
{
    QComboBox *box = w.findChild<QComboBox *>(QLatin1String(name));
    if (!box)
        qFatal("no list %s", name);
    return box;
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Has to run before the window is constructed. The copies stop at the first failure and the
// caller's QVERIFY reports it.
bool useMarkedFiles(const WorkFolder &folder)
{
    return folder.isValid() && folder.copy(fixturePath(QStringLiteral("lang/marked/es.lng")), QStringLiteral("es.lng"))
            && folder.copy(fixturePath(QStringLiteral("lang/marked/en.lng")), QStringLiteral("en.lng"));
}

// Gives the text the marked files hold for a key: code "es" and key "Nuevo" make "es:Nuevo". A
// wrong text thus shows at once which language or which key it came from.
QString marked(const QString &code, const char *key)
{
    return code + QLatin1Char(':') + QLatin1String(key);
}

// The texts of a dialog's buttons, without their mnemonics.
QStringList buttonTexts(QWidget *dialog)
{
    QStringList texts;
    const auto *box = dialog->findChild<QDialogButtonBox *>();
    // The placeholder text makes the caller's comparison fail with a readable reason instead of
    // with an empty list.
    if (!box)
        return {QStringLiteral("no button box")};
    for (QAbstractButton *button : box->buttons())
        texts << button->text().remove(QLatin1Char('&'));
    // Button order depends on the platform's style, so the texts are sorted and the expected lists
    // are written in alphabetical order.
    texts.sort();
    return texts;
}

// What the file dialog of a click shows: its title, filters and buttons.
struct FileDialogSeen
{
    QString title;
    QStringList filters, buttons;
};

// The driver must exist before the click, because the click does not return until the modal dialog
// closes. The callback runs inside that wait, fills the result by reference and rejects the
// dialog, so no file is chosen and the click can return.
FileDialogSeen fileDialogOf(QAbstractButton *button)
{
    FileDialogSeen seen;
    ModalDriver<QFileDialog> driver([&](QFileDialog *dialog) {
        seen.title = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        seen.buttons = buttonTexts(dialog);
        dialog->reject();
    });
    button->click();
    return seen;
}

// Works as fileDialogOf does, for the settings dialog. Rejecting it ends the dialog without
// accepting any settings.
QStringList settingsButtons(MainWindow &w)
{
    QStringList buttons;
    ModalDriver<Settings> driver([&](Settings *dialog) {
        buttons = buttonTexts(dialog);
        dialog->reject();
    });
    w.findChild<QPushButton *>(QStringLiteral("Configuracin"))->click();
    return buttons;
}

// Used where the real wording or Qt's own button texts matter. Like useMarkedFiles, it has to run
// before the window is constructed.
bool useShippedFiles(const WorkFolder &folder)
{
    return folder.isValid() && folder.copy(shippedPath(QStringLiteral("es.lng")), QStringLiteral("es.lng"))
            && folder.copy(shippedPath(QStringLiteral("en.lng")), QStringLiteral("en.lng"))
            && folder.makeFolder(QStringLiteral("proyectos")) && folder.makeFolder(QStringLiteral("imagenes"));
}

} // namespace

// The tests share no members: each makes its own folder and, where needed, its own window. The
// folder is declared before the window, so the window is destroyed first and its files outlive it.
// A slot ending in _data supplies the rows for the slot of the same name without that ending.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void shippedFilesHaveEveryKey_data();
    void shippedFilesHaveEveryKey();
    void spanishFileMatchesTheForm_data();
    void spanishFileMatchesTheForm();

    void appliesEveryWidgetText();
    void rebuildsTheSevenLists();
    void gapsBlankOnlyTheirText();
    void missingFileBlanksEverything();
    void switchKeepsListsAndPreview();
    void captionFollowsTheSwitch();
    void noCurrentEntryKeepsTexts();
    void qtTextsFollowTheInterface();
    void dialogTextsAndTipsFromTheFiles_data();
    void dialogTextsAndTipsFromTheFiles();
    void startUpLanguage_data();
    void startUpLanguage();

    void readsLanguageFileOfCode();
    void interfaceMessageFallsBack();
};

void TestLanguage::shippedFilesHaveEveryKey_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("es") << QStringLiteral("es");
    QTest::newRow("en") << QStringLiteral("en");
}

void TestLanguage::shippedFilesHaveEveryKey()
{
    QFETCH(QString, code);
    const QByteArray bytes = fileBytes(shippedPath(code + QStringLiteral(".lng")));
    QVERIFY(!bytes.isEmpty());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isObject());
    const QJsonObject language = document.object();

    int keys = 0;
    // QVERIFY2 returns from the lambda only, so a bad key marks the test as failed while the loops
    // go on and report the remaining bad keys too. The counter is raised before the check, which
    // keeps the total right even then.
    auto check = [&](const char *key) {
        ++keys;
        const QJsonValue value = language.value(QLatin1String(key));
        QVERIFY2(value.isString() && !value.toString().trimmed().isEmpty(), key);
    };
    for (const char *key : widgetKeys)
        check(key);
    for (const char *key : otherKeys)
        check(key);
    // Guards against a key list that has shrunk unnoticed, which would make the loops above pass
    // while checking less. It stands before the message keys, which are not counted.
    QCOMPARE(keys, 49);
    for (const char *key : messageKeys)
        check(key);

    // The messages are completed with QString::arg, so a translation that loses a placeholder
    // would lose the value meant for it. The last message takes no value and must hold no percent
    // sign.
    const QString save = language.value(QStringLiteral("ErrorGuardar")).toString();
    QVERIFY(save.contains(QLatin1String("%1")) && save.contains(QLatin1String("%2")));
    QVERIFY(language.value(QStringLiteral("ErrorImprimir")).toString().contains(QLatin1String("%1")));
    QVERIFY(!language.value(QStringLiteral("ErrorCintaGrande")).toString().contains(QLatin1Char('%')));
}

// Holds 49 pairs, the same number that shippedFilesHaveEveryKey counts. Each key also names its
// row, so a failure points straight to the text that differs.
void TestLanguage::spanishFileMatchesTheForm_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    const QList<QPair<const char *, QString>> formTexts = {
        {"Nuevo", "Nuevo"}, {"Abrir", "Abrir"}, {"Guardar", "Guardar"}, {"Imprimir", "Imprimir"},
        {"Configuracin", "Configuraci\u00f3n"}, {"Ayuda", "Ayuda"},
        {"LCinta", "CINTA"}, {"LLargo", "Largo Cm"}, {"LLargo_2", "Alto Cm"}, {"LCenefa", "Cenefa Cm"},
        {"LLogTotal", "Long Total Cm"},
        {"Llinea1", "L\u00ednea 1"}, {"AltoLetra1", "Alto Letra Cm"}, {"LFuente1", "Fuente"}, {"Bold1", "Negrita"},
        {"Italic1", "Cursiva"}, {"Mayus1", "May\u00fasculas"}, {"LAjuste1_2", "Ajuste"}, {"LTexto1", "Texto"},
        {"Llinea2", "L\u00ednea 2"}, {"AltoLetra2", "Alto Letra Cm"}, {"LFuente2", "Fuente"}, {"Bold2", "Negrita"},
        {"Italic2", "Cursiva"}, {"Mayus2", "May\u00fasculas"}, {"LAjuste2_2", "Ajuste"}, {"LTexto2", "Texto"},
        {"label_22", "IMG-D"}, {"IAlturaCm1", "Altura Cm"}, {"ILImagen1", "Imagen"}, {"ILEspacio1", "Espacio"},
        {"ILAjuste1", "Ajuste"}, {"ILSituacion1", "Situaci\u00f3n"},
        {"label_28", "IMG-T"}, {"IAlturaCm2", "Altura Cm"}, {"ILImagen2", "Imagen"}, {"ILEspacio2", "Espacio"},
        {"ILAjuste2", "Ajuste"}, {"ILSituacion2", "Situaci\u00f3n"},
        {"LPrinter", "Impresora"}, {"LMaxLong", "Longitud M\u00e1xima del driver"},
        {"LImagefolder", "Carpeta Im\u00e1genes"}, {"LProjectsFolder", "Carpeta Dise\u00f1os"},
        {"Horizontal", "Horizontal"}, {"Vertical", "Vertical"}, {"Izquierda", "Izquierda"},
        {"Centro", "Centro"}, {"Derecha", "Derecha"}, {"Filename", "Fichero:"},
    };
    for (const auto &entry : formTexts)
        QTest::newRow(entry.first) << QString::fromLatin1(entry.first) << entry.second;
}

void TestLanguage::spanishFileMatchesTheForm()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    // Parse errors need no check here: a missing or broken file gives an empty object, whose empty
    // strings differ from the texts in the table.
    const QJsonObject spanish = QJsonDocument::fromJson(fileBytes(shippedPath(QStringLiteral("es.lng")))).object();
    QCOMPARE(spanish.value(key).toString(), text);
}

// No language is chosen here: without lng.cnf the constructor itself must have applied the Spanish
// file.
void TestLanguage::appliesEveryWidgetText()
{
    WorkFolder folder;
    QVERIFY(useMarkedFiles(folder));
    MainWindow w;
    for (const char *key : widgetKeys)
        QCOMPARE(textOf(w, key), marked(QStringLiteral("es"), key));
    QCOMPARE(w.filenameCaption, QStringLiteral("es:Filename"));

    // Texts that no language file touches.
    QCOMPARE(w.windowTitle(), QStringLiteral("TESVALUN \u2013 VORDANE"));
    // The marked files have no text for this button, so the window's built-in word stays. With the
    // shipped files it does change, as dialogTextsAndTipsFromTheFiles checks.
    QCOMPARE(textOf(w, "IImagen1"), QStringLiteral("seleccionar"));
    QCOMPARE(textOf(w, "label_26"), QStringLiteral("Cm"));
    QCOMPARE(textOf(w, "IMGD"), QString());
    // The language names stay in their own languages and are not taken from the files.
    QCOMPARE(itemsOf(list(w, "Languages")), (QStringList {QStringLiteral("Espa\u00f1ol"), QStringLiteral("English")}));
}

void TestLanguage::rebuildsTheSevenLists()
{
    WorkFolder folder;
    QVERIFY(useMarkedFiles(folder));
    MainWindow w;
    // The constructor has already filled the lists in Spanish, so this second pass shows that
    // entries are replaced and not added: two entries must remain, not four.
    w.applyLanguage(QStringLiteral("en"));
    for (const char *name : twoItemLists) {
        QComboBox *box = list(w, name);
        QCOMPARE(itemsOf(box), (QStringList {QStringLiteral("en:Horizontal"), QStringLiteral("en:Vertical")}));
        QCOMPARE(box->currentIndex(), 0);
        for (int i = 0; i < box->count(); ++i) {
            // The entries carry neither data nor icon, so a choice is identified by its index
            // alone. That is why the order and number of entries must not change with the
            // language.
            QVERIFY(!box->itemData(i).isValid());
            QVERIFY(box->itemIcon(i).isNull());
        }
    }
    for (const char *name : threeItemLists) {
        QComboBox *box = list(w, name);
        QCOMPARE(itemsOf(box), (QStringList {QStringLiteral("en:Izquierda"), QStringLiteral("en:Centro"),
                                             QStringLiteral("en:Derecha")}));
        QCOMPARE(box->currentIndex(), 0);
    }
}

// A key that is absent or whose value is not a string gives an empty text, and its neighbours are
// unaffected.
void TestLanguage::gapsBlankOnlyTheirText()
{
    // No "Nuevo", "Centro" or "Filename"; "Bold1" a number, "LCinta" an
    // array, "Horizontal" null.
    WorkFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.copy(fixturePath(QStringLiteral("lang/gaps/es.lng")), QStringLiteral("es.lng")));
    MainWindow w;
    for (const char *key : widgetKeys) {
        const bool gap = qstrcmp(key, "Nuevo") == 0 || qstrcmp(key, "Bold1") == 0 || qstrcmp(key, "LCinta") == 0;
        QCOMPARE(textOf(w, key), gap ? QString() : marked(QStringLiteral("es"), key));
    }
    QCOMPARE(w.filenameCaption, QString());
    // A gap leaves a blank entry in its place and does not shorten the list. "Derecha" therefore
    // keeps index 2 even though "Centro" is missing.
    for (const char *name : threeItemLists)
        QCOMPARE(itemsOf(list(w, name)),
                 (QStringList {QStringLiteral("es:Izquierda"), QString(), QStringLiteral("es:Derecha")}));
    for (const char *name : twoItemLists)
        QCOMPARE(itemsOf(list(w, name)), (QStringList {QString(), QStringLiteral("es:Vertical")}));
}

// The folder is empty, so every lookup yields an empty string. The lists still get their two or
// three entries, now blank, and the window title stays because it does not come from the files.
void TestLanguage::missingFileBlanksEverything()
{
    WorkFolder folder;
    QVERIFY(folder.isValid());
    MainWindow w;
    for (const char *key : widgetKeys)
        QCOMPARE(textOf(w, key), QString());
    QCOMPARE(w.filenameCaption, QString());
    for (const char *name : twoItemLists)
        QCOMPARE(itemsOf(list(w, name)), (QStringList {QString(), QString()}));
    for (const char *name : threeItemLists)
        QCOMPARE(itemsOf(list(w, name)), (QStringList {QString(), QString(), QString()}));
    QCOMPARE(w.windowTitle(), QStringLiteral("TESVALUN \u2013 VORDANE"));
}

void TestLanguage::switchKeepsListsAndPreview()
{
    WorkFolder folder;
    QVERIFY(useMarkedFiles(folder));
    QVERIFY(folder.copy(shippedPath(QStringLiteral("proyectos/corona.prj")), QStringLiteral("corona.prj")));
    MainWindow w;
    w.loadProject(folder.file(QStringLiteral("corona.prj")));
    // Every list off its first entry, and one with no entry at all.
    list(w, "Orientacion")->setCurrentIndex(1);
    list(w, "Posicion1")->setCurrentIndex(2);
    list(w, "Posicion2")->setCurrentIndex(1);
    list(w, "ISituacion1")->setCurrentIndex(2);
    // A list without a current entry is the hard case: QComboBox selects index 0 by itself when
    // the first item is added to an empty list, so a rebuild has to put -1 back explicitly.
    list(w, "ISituacion2")->setCurrentIndex(-1);
    list(w, "IOrientacion1")->setCurrentIndex(1);
    list(w, "IOrientacion2")->setCurrentIndex(1);
    // The indexes in the order in which choiceLists returns the lists; -1 belongs to ISituacion2.
    const QList<int> before = {1, 1, 1, 2, 1, 2, -1};
    QList<int> shown;
    for (QComboBox *box : choiceLists(w))
        shown << box->currentIndex();
    QCOMPARE(shown, before);
    const QImage preview = shownPixmap(w).toImage();
    // Taken as a copy, so it keeps the old pixels when a switch renders the ribbon again.
    const QImage ribbon = *w.ribbonImage;
    QVERIFY(!preview.isNull());

    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    // The window starts at index 0, so each of these steps is a real change. Setting the index a
    // list already has would emit no signal and test nothing.
    for (const int language : {1, 0, 1}) {
        list(w, "Languages")->setCurrentIndex(language);
        const QString code = language == 0 ? QStringLiteral("es") : QStringLiteral("en");
        QVERIFY(renders.count() > 0);
        for (const char *key : widgetKeys)
            QCOMPARE(textOf(w, key), marked(code, key));
        shown.clear();
        for (QComboBox *box : choiceLists(w))
            shown << box->currentIndex();
        QCOMPARE(shown, before);
        // Index 2 was chosen above, so the same entry must now show the new language's word,
        // "en:Derecha" after the first step.
        QCOMPARE(list(w, "Posicion1")->currentText(), marked(code, "Derecha"));
        QCOMPARE(*w.ribbonImage, ribbon);
        QCOMPARE(shownPixmap(w).toImage(), preview);
    }
    list(w, "Languages")->setCurrentIndex(0);

    // The switch is not remembered anywhere.
    QCOMPARE(w.languageIndex, 0);
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("lng.cnf"))));

    for (const char *key : widgetKeys)
        QCOMPARE(textOf(w, key), marked(QStringLiteral("es"), key));
}

// The label is the caption, a space and the path of the project. A switch has to rewrite it at
// once with the path kept, and a later click on Nuevo has to build it from the new caption, not
// from the one used at start-up.
void TestLanguage::captionFollowsTheSwitch()
{
    WorkFolder folder;
    QVERIFY(useMarkedFiles(folder));
    MainWindow w;
    QLabel *label = w.findChild<QLabel *>(QStringLiteral("Filename"));
    const QString defaultProject = folder.file(QStringLiteral("Tesvalun.cnf"));
    QCOMPARE(label->text(), QStringLiteral("es:Filename ") + defaultProject);

    list(w, "Languages")->setCurrentIndex(1);
    QCOMPARE(w.filenameCaption, QStringLiteral("en:Filename"));
    QCOMPARE(label->text(), QStringLiteral("en:Filename ") + defaultProject);

    w.findChild<QPushButton *>(QStringLiteral("Nuevo"))->click();
    QCOMPARE(label->text(), QStringLiteral("en:Filename ") + defaultProject);
}

// Clearing the selection emits a change with index -1, for which languageCodeForIndex gives an
// empty code. Reading that file would blank the window, so the change must be ignored and the
// English texts must stay. The spy is created after the switch to English and counts only what the
// clearing causes.
void TestLanguage::noCurrentEntryKeepsTexts()
{
    WorkFolder folder;
    QVERIFY(useMarkedFiles(folder));
    MainWindow w;
    list(w, "Languages")->setCurrentIndex(1);
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    list(w, "Languages")->setCurrentIndex(-1);
    QCOMPARE(renders.count(), 0);
    QCOMPARE(textOf(w, "Nuevo"), QStringLiteral("en:Nuevo"));
    QCOMPARE(w.filenameCaption, QStringLiteral("en:Filename"));
}

// Standard buttons get their words from Qt's translation, not from the language files, so the
// window has to load and unload Qt's catalogue along with its own texts. Without a catalogue Qt
// shows its English source texts. The Spanish checks need the catalogue to be installed.
void TestLanguage::qtTextsFollowTheInterface()
{
    // Qt's Spanish catalogue, Debian package qttranslations5-l10n.
    WorkFolder folder;
    QVERIFY(useShippedFiles(folder));
    const QStringList spanishOpen = {QStringLiteral("Abrir"), QStringLiteral("Cancelar")};
    const QStringList spanishSettings = {QStringLiteral("Aceptar"), QStringLiteral("Cancelar")};
    const QStringList englishOpen = {QStringLiteral("Cancel"), QStringLiteral("Open")};
    const QStringList englishSettings = {QStringLiteral("Cancel"), QStringLiteral("OK")};

    {
        // The inner block destroys this window before the next one is built, since translators
        // belong to the application and not to a window.
        MainWindow w;
        auto *open = w.findChild<QPushButton *>(QStringLiteral("Abrir"));
        QCOMPARE(fileDialogOf(open).buttons, spanishOpen);
        QCOMPARE(settingsButtons(w), spanishSettings);
        list(w, "Languages")->setCurrentIndex(1);
        QCOMPARE(fileDialogOf(open).buttons, englishOpen);
        QCOMPARE(settingsButtons(w), englishSettings);
        // Going back to Spanish shows that the translation can be installed again after it was
        // removed.
        list(w, "Languages")->setCurrentIndex(0);
        QCOMPARE(fileDialogOf(open).buttons, spanishOpen);
        QCOMPARE(settingsButtons(w), spanishSettings);
    }

    // Starting in English keeps nothing of Qt's Spanish.
    QVERIFY(folder.write(QStringLiteral("lng.cnf"), "{\"Idioma\": 1}"));
    // The file with index 1 is already written, because the start-up language is read during
    // construction.
    MainWindow english;
    QCOMPARE(settingsButtons(english), englishSettings);
}

void TestLanguage::dialogTextsAndTipsFromTheFiles_data()
{
    QTest::addColumn<QString>("files");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QString>("pictureTitle");
    QTest::addColumn<QString>("pictureFilter");
    QTest::addColumn<QString>("projectTitle");
    QTest::addColumn<QString>("projectFilter");
    QTest::addColumn<bool>("tips");
    // The patterns are the same in each row; only the words in front of them are translated.
    const QString kinds = QStringLiteral(" (*.png *.jpg *.gif *.bmp)");
    QTest::newRow("Spanish") << "shipped" << 0 << "seleccionar" << "Seleccionar imagen"
                             << QStringLiteral("Ficheros de im\u00e1genes") + kinds << "Seleccionar proyecto"
                             << "Proyecto (*.prj)" << true;
    QTest::newRow("English") << "shipped" << 1 << "choose" << "Choose a picture"
                             << QStringLiteral("Picture files") + kinds << "Choose a project" << "Project (*.prj)"
                             << true;
    // Files from before these keys keep the texts the window always had.
    QTest::newRow("older files, English") << "marked" << 1 << "seleccionar" << "Seleccionar imagen"
                                          << QStringLiteral("Ficheros de imagenes") + kinds
                                          << "Seleccionar proyecto" << "Proyecto (*.prj)" << false;
}

void TestLanguage::dialogTextsAndTipsFromTheFiles()
{
    QFETCH(QString, files);
    QFETCH(int, language);
    QFETCH(QString, choose);
    QFETCH(QString, pictureTitle);
    QFETCH(QString, pictureFilter);
    QFETCH(QString, projectTitle);
    QFETCH(QString, projectFilter);
    QFETCH(bool, tips);

    WorkFolder folder;
    QVERIFY(files == QLatin1String("shipped") ? useShippedFiles(folder) : useMarkedFiles(folder));
    MainWindow w;
    // From the other language and back, so nothing is left over from it.
    list(w, "Languages")->setCurrentIndex(1 - language);
    // For Spanish the list goes from 0 to 1 and back to 0. For English, 1 - 1 is the start entry
    // 0, so the first call changes nothing and this one leaves the Spanish start-up texts.
    list(w, "Languages")->setCurrentIndex(language);
    // Read separately from the window, so the expected tool tips come from the same file and need
    // no column of their own.
    const QJsonObject texts = readLanguageFile(languageCodeForIndex(language));

    for (const char *name : {"IImagen1", "IImagen2"}) {
        auto *button = w.findChild<QPushButton *>(QLatin1String(name));
        QCOMPARE(button->text(), choose);
        const FileDialogSeen seen = fileDialogOf(button);
        QCOMPARE(seen.title, pictureTitle);
        QCOMPARE(seen.filters, QStringList {pictureFilter});
    }
    for (const char *name : {"Abrir", "Guardar"}) {
        const FileDialogSeen seen = fileDialogOf(w.findChild<QPushButton *>(QLatin1String(name)));
        QCOMPARE(seen.title, projectTitle);
        QCOMPARE(seen.filters, QStringList {projectFilter});
    }

    // A caption and the field beside it share one tip, so both are listed with the same key.
    const QList<QPair<const char *, const char *>> tipped = {
        {"label_22", "TipIMGD"},      {"IMGD", "TipIMGD"},          {"label_28", "TipIMGT"},
        {"IMGT", "TipIMGT"},          {"AltoLetra1", "TipLAltura1"}, {"LAltura1", "TipLAltura1"},
        {"AltoLetra2", "TipLAltura2"}, {"LAltura2", "TipLAltura2"},   {"IAlturaCm1", "TipIAltura1"},
        {"IAltura1", "TipIAltura1"},  {"IAlturaCm2", "TipIAltura2"}, {"IAltura2", "TipIAltura2"},
        {"LLogTotal", "TipCTotal"},   {"CTotal", "TipCTotal"}};
    for (const auto &entry : tipped) {
        const QString tip = w.findChild<QWidget *>(QLatin1String(entry.first))->toolTip();
        QCOMPARE(tip, languageText(texts, QLatin1String(entry.second)));
        // The comparison above would also pass if tip and file text were both empty. This line
        // demands real tips from the shipped files and none from the marked ones, which lack these
        // keys.
        QCOMPARE(tip.isEmpty(), !tips);
    }
}

void TestLanguage::startUpLanguage_data()
{
    QTest::addColumn<QByteArray>("lngCnf"); // null: no lng.cnf
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("code");
    QTest::newRow("no lng.cnf") << QByteArray() << 0 << "es";
    QTest::newRow("Idioma 0") << QByteArray(R"({"Idioma": 0})") << 0 << "es";
    QTest::newRow("Idioma 1") << QByteArray(R"({"Idioma": 1})") << 1 << "en";
    // An index outside the list selects no entry but still falls back to the Spanish texts, so the
    // expected entry and the expected code differ in these two rows.
    QTest::newRow("Idioma 2") << QByteArray(R"({"Idioma": 2})") << -1 << "es";
    QTest::newRow("Idioma 7") << QByteArray(R"({"Idioma": 7})") << -1 << "es";
}

void TestLanguage::startUpLanguage()
{
    QFETCH(QByteArray, lngCnf);
    QFETCH(int, entry);
    QFETCH(QString, code);
    WorkFolder folder;
    QVERIFY(useMarkedFiles(folder));
    // A null array means that the file is not written at all, which is a different case from a
    // file with index 0 even though both start in Spanish.
    if (!lngCnf.isNull())
        QVERIFY(folder.write(QStringLiteral("lng.cnf"), lngCnf));
    MainWindow w;
    QComboBox *languages = list(w, "Languages");
    QCOMPARE(itemsOf(languages), (QStringList {QStringLiteral("Espa\u00f1ol"), QStringLiteral("English")}));
    QCOMPARE(languages->currentIndex(), entry);
    for (const char *key : widgetKeys)
        QCOMPARE(textOf(w, key), marked(code, key));
    // Index 2 is the last of the three entries, so it also shows that the lists were filled in
    // full.
    for (const char *name : threeItemLists)
        QCOMPARE(list(w, name)->itemText(2), marked(code, "Derecha"));
    // The default project is loaded after the language.
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("Filename"))->text(),
             marked(code, "Filename") + QLatin1Char(' ') + folder.file(QStringLiteral("Tesvalun.cnf")));
}

void TestLanguage::readsLanguageFileOfCode()
{
    WorkFolder folder;
    QVERIFY(folder.isValid());
    // One usable string and one number: the number reads as an empty text, just like the key
    // "Guardar", which is not there.
    QVERIFY(folder.write(QStringLiteral("xx.lng"), R"({"Nuevo": "Neu", "Abrir": 5})"));
    QVERIFY(folder.write(QStringLiteral(".lng"), R"({"Nuevo": "nameless"})"));
    const QJsonObject language = readLanguageFile(QStringLiteral("xx"));
    QCOMPARE(languageText(language, QStringLiteral("Nuevo")), QStringLiteral("Neu"));
    QCOMPARE(languageText(language, QStringLiteral("Abrir")), QString());
    QCOMPARE(languageText(language, QStringLiteral("Guardar")), QString());
    QVERIFY(readLanguageFile(QStringLiteral("zz")).isEmpty());
    // An empty code reads the file named ".lng", as the settings dialog does
    // when no language is selected.
    QCOMPARE(languageText(readLanguageFile(QString()), QStringLiteral("Nuevo")), QStringLiteral("nameless"));

    QCOMPARE(languageCodeForIndex(0), QStringLiteral("es"));
    QCOMPARE(languageCodeForIndex(1), QStringLiteral("en"));
    // Indexes beyond either end give an empty code and not a default language, so a caller that
    // wants Spanish has to choose it itself.
    QCOMPARE(languageCodeForIndex(2), QString());
    QCOMPARE(languageCodeForIndex(-1), QString());
}

void TestLanguage::interfaceMessageFallsBack()
{
    WorkFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.copy(shippedPath(QStringLiteral("en.lng")), QStringLiteral("en.lng")));
    const QString fallback = QStringLiteral("respaldo");
    // The message comes back with its placeholder still in it, and the caller fills in the value.
    // The expected sentence is the shipped English text, so a change of wording there has to be
    // repeated here.
    QCOMPARE(interfaceMessage(QStringLiteral("en"), QStringLiteral("ErrorImprimir"), fallback).arg(QStringLiteral("P1")),
             QStringLiteral("The print job could not be started on printer P1."));
    // The fallback serves two cases: a key missing from a file that exists, and, in the next line,
    // a language whose file is missing. The second must not borrow the English text that is there.
    QCOMPARE(interfaceMessage(QStringLiteral("en"), QStringLiteral("NoSuchKey"), fallback), fallback);
    QCOMPARE(interfaceMessage(QStringLiteral("es"), QStringLiteral("ErrorImprimir"), fallback), fallback);
}

// Supplies main with the application object that widgets need. The include after it brings in the
// generated meta-object code, required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"

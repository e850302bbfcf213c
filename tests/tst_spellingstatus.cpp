/*
 * Drives a real main window and reads its status bar to see when unknown words are named, hidden
 * and worded. prepare shows a window, gives it a fixed design and waits until the dictionary is
 * loaded; the tests that use it then edit the text lines and wait for the checked signal before
 * looking for results. Between an edit and that signal, words found earlier must not show.
 * Expected problems come from a second checker reading the same folders, so comparisons hold
 * whichever corrections the installed dictionary offers. The temporary folder has to become the
 * current one before the shipped files are copied, as they are copied by bare name.
 */
#include "windowhelpers.h"

#include "app/spellingstatus.h"
#include "core/languagefile.h"
#include "core/phrasebook.h"
#include "spell/spellchecker.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

// The window's spelling: unknown words among the check's problems on the
// status bar, against Debian's dictionaries.
class TestSpellingStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theFirstRenderDoesNotWait();
    void unknownWordsWithCorrections_data();
    void unknownWordsWithCorrections();
    void typingHidesThemUntilAPause();
    void theLanguageSwitchesTheDictionary();
    void noDictionary();
    void messagesInBothLanguages_data();
    void messagesInBothLanguages();

private:
    QVector<RibbonProblem> expected(const QString &code, const QList<QPair<int, QString>> &words) const;
    // Current folder of the whole test program once initTestCase has run; it holds the language
    // files, the phrase books and the shop's words.
    QTemporaryDir work;
};

namespace {

// QFile::copy refuses to overwrite, hence the removal first. The bare name is the target as well,
// so the copy lands in the current folder.
void copyShipped(const QString &name)
{
    QFile::remove(name);
    QVERIFY(QFile::copy(QStringLiteral(TESVALUN_DATA_DIR "/") + name, name));
}

// The object is found as a child of the window, which owns it; the pointer is good only while that
// window lives.
SpellingStatus *spellingOf(MainWindow &w)
{
    return w.findChild<SpellingStatus *>();
}

QString statusOf(MainWindow &w)
{
    return w.statusBar()->currentMessage();
}

QStringList textsOf(MainWindow &w)
{
    return {w.ui->Texto1->text(), w.ui->Texto2->text()};
}

// Brings a window to a known state with its dictionary read. The size values are fixed so that the
// cases start from the same design. A check that fails in here returns to the caller, which still
// goes on with its own.
void prepare(MainWindow &w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    chooseFirstItems(w);
    w.ui->CAlto->setValue(6);
    w.ui->LAltura1->setValue(2);
    w.ui->LAltura2->setValue(1.5);
    // Reading starts with the event loop, so this has to poll; edits made before the dictionary is
    // ready could not be checked yet.
    QTRY_VERIFY(spellingOf(w)->isReady());
}

} // namespace

void TestSpellingStatus::initTestCase()
{
    QVERIFY(work.isValid());
    // Must come before the copies below and before any window is made.
    QDir::setCurrent(work.path());
    for (const char *name : {"es.lng", "en.lng", "frases.es.txt", "frases.en.txt"})
        copyShipped(QString::fromLatin1(name));
    // "Xiomara" is the shop's word that the row with numbers and dates relies on being known.
    QFile words(shopWordsPath(work.path()));
    QVERIFY(words.open(QIODevice::WriteOnly));
    words.write("Xiomara\n");
}

// The problems with the dictionary's own corrections: what they are depends
// on the installed dictionary.
QVector<RibbonProblem> TestSpellingStatus::expected(const QString &code, const QList<QPair<int, QString>> &words) const
{
    // Loaded anew at each call from the folders the window uses, so both know the same extra
    // words.
    const std::unique_ptr<SpellChecker> checker = loadShopSpelling(systemDictionaryFolder(), work.path(), code);
    QVector<RibbonProblem> out;
    for (const auto &word : words) {
        RibbonProblem p;
        p.kind = RibbonProblemKind::UnknownWord;
        p.part = RibbonPart::Line;
        p.number = word.first;
        p.subject = word.second;
        // Three corrections are asked for, as many as the window's problems carry. If no
        // dictionary loads, the placeholder makes the comparison fail instead of a null pointer
        // being used.
        p.suggestions = checker ? checker->suggestions(word.second, 3) : QStringList{"no dictionary"};
        out << p;
    }
    return out;
}

void TestSpellingStatus::theFirstRenderDoesNotWait()
{
    MainWindow w;
    // The window is built and its first preview composed, and the
    // dictionary is not even being read yet: that starts with the event loop.
    QVERIFY(w.ribbonImage);
    // Holds because nothing has run the event loop since the constructor; the wait below is the
    // first to do so.
    QVERIFY(!spellingOf(w)->isReady());
    w.show();
    QTRY_VERIFY(spellingOf(w)->isReady());
}

using Words = QList<QPair<int, QString>>;

void TestSpellingStatus::unknownWordsWithCorrections_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<Words>("words");

    QTest::newRow("one word") << QStringLiteral("Que en paz descance") << QString() << Words{{1, "descance"}};
    QTest::newRow("capitals") << QStringLiteral("SIEMPRE EN NUESTRO RECUERDP") << QString()
                              << Words{{1, "RECUERDP"}};
    QTest::newRow("one in each line") << QStringLiteral("Tus conpañeros") << QStringLiteral("de trabajjo")
                                      << Words{{1, QStringLiteral("conpañeros")}, {2, "trabajjo"}};
    QTest::newRow("a word twice in a line is named once") << QStringLiteral("olbida, no olbida")
                                                          << QStringLiteral("olbida") << Words{{1, "olbida"},
                                                                                              {2, "olbida"}};
    QTest::newRow("shop's word, numbers, dates") << QStringLiteral("Xiomara 1950 - 2024")
                                                 << QStringLiteral("12/05/2024 y 25 años") << Words{};
}

void TestSpellingStatus::unknownWordsWithCorrections()
{
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    // QFETCH is a macro and would split QList<QPair<int, QString>> at its comma, so the type needs
    // the Words alias.
    QFETCH(Words, words);

    MainWindow w;
    prepare(w);
    // Set up after prepare, so the checks made while the window was being readied are not counted.
    QSignalSpy checks(spellingOf(w), &SpellingStatus::checked);
    w.ui->Texto1->setText(text1);
    w.ui->Texto2->setText(text2);
    // Until the pause, what the layout's check says, if anything.
    QVERIFY(!statusOf(w).contains(QStringLiteral("palabra")));

    // Starts counting only after both edits, so redraws they caused stay out and a redraw caused
    // by the spelling check would show up.
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    // No events are handled between the two edits, so the one check waited for sees both lines.
    QVERIFY(checks.wait());
    const QVector<RibbonProblem> problems = expected(QStringLiteral("es"), words);
    QCOMPARE(spellingOf(w)->problemsFor(textsOf(w)), problems);
    // After the layout's problems, if any.
    const QString spelling = problemsMessage(problems, readLanguageFile(QStringLiteral("es")), QStringLiteral("es"));
    QVERIFY2(statusOf(w).endsWith(spelling), qPrintable(statusOf(w)));
    // Compared only as far as "(¿": that shows corrections are offered, without fixing which ones
    // the dictionary gives.
    if (!problems.isEmpty())
        QVERIFY(statusOf(w).contains(QStringLiteral("texto %1: palabra desconocida «%2» (¿")
                                         .arg(words.first().first)
                                         .arg(words.first().second)));
    else
        QVERIFY(!statusOf(w).contains(QStringLiteral("palabra")));
    // The status bar changes; the preview is not drawn again.
    QCOMPARE(renders.count(), 0);

    // Put right, the words go.
    w.ui->Texto1->setText(QStringLiteral("Descansa en paz"));
    w.ui->Texto2->clear();
    QVERIFY(checks.wait());
    QVERIFY(!statusOf(w).contains(QStringLiteral("palabra")));
}

void TestSpellingStatus::typingHidesThemUntilAPause()
{
    MainWindow w;
    prepare(w);
    QSignalSpy checks(spellingOf(w), &SpellingStatus::checked);
    w.ui->Texto1->setText(QStringLiteral("Tu familia no te olbida"));
    QVERIFY(checks.wait());
    QVERIFY(statusOf(w).contains(QStringLiteral("olbida")));

    // A key typed: the words checked are not the text any more.
    w.ui->Texto1->setFocus();
    // setText leaves the cursor at the end, so Backspace takes the last letter, turning "olbida"
    // into "olbid".
    QTest::keyClick(w.ui->Texto1, Qt::Key_Backspace);
    QCOMPARE(w.ui->Texto1->text(), QStringLiteral("Tu familia no te olbid"));
    // "olbid" is also the start of "olbida", so this rules out the old word as well as the new
    // one.
    QVERIFY(!statusOf(w).contains(QStringLiteral("olbid")));
    // Results belong to the exact texts they were found in; asked about any others, problemsFor
    // gives none.
    QVERIFY(spellingOf(w)->problemsFor(textsOf(w)).isEmpty());
    QVERIFY(checks.wait());
    // With the quotes, only the shortened word matches and a leftover "olbida" would not.
    QVERIFY(statusOf(w).contains(QStringLiteral("«olbid»")));
}

void TestSpellingStatus::theLanguageSwitchesTheDictionary()
{
    MainWindow w;
    prepare(w);
    QSignalSpy checks(spellingOf(w), &SpellingStatus::checked);
    w.ui->Texto1->setText(QStringLiteral("In loving memmory"));
    QVERIFY(checks.wait());
    // The English text is wrong on purpose for the Spanish dictionary: "loving" is unknown to it
    // and known to the English one, so it tells which is in use.
    QVERIFY(statusOf(w).contains(QStringLiteral("«loving»")));

    w.ui->Languages->setCurrentIndex(1);
    // The language change redraws, and the English dictionary is read then.
    const QVector<RibbonProblem> problems = expected(QStringLiteral("en"), {{1, "memmory"}});
    // Polled, because the other dictionary is read after the switch has returned; only "memmory"
    // is left unknown then.
    QTRY_COMPARE(spellingOf(w)->problemsFor(textsOf(w)), problems);
    QVERIFY(statusOf(w).endsWith(problemsMessage(problems, readLanguageFile(QStringLiteral("en")), QStringLiteral("en"))));
    QVERIFY(statusOf(w).contains(QStringLiteral("text 1: unknown word “memmory” (memory")));

    w.ui->Languages->setCurrentIndex(0);
    // Going back has to bring the Spanish result again for a text that has not changed.
    QTRY_VERIFY(statusOf(w).contains(QStringLiteral("«loving»")));
}

void TestSpellingStatus::noDictionary()
{
    const QString folder = SpellingStatus::dictionaryFolder();
    // The folder is static, shared by all windows of the program, so it is set before the window
    // is made and put back at the end. The work folder has no dictionary files.
    SpellingStatus::setDictionaryFolder(work.path());
    MainWindow w;
    w.show();
    // prepare cannot be used here: it waits for a dictionary that will not become ready.
    QTRY_COMPARE(statusOf(w), QStringLiteral("No hay diccionario para revisar la ortografía: %1/es_ES.dic")
                                  .arg(work.path()));
    // Typing goes on as ever, with no word found wrong.
    w.ui->Texto1->setText(QStringLiteral("olbida"));
    // There is no signal to wait for when nothing should happen, so a fixed time is let pass for a
    // wrong result to show.
    QTest::qWait(400);
    QVERIFY(!spellingOf(w)->isReady());
    QVERIFY(spellingOf(w)->problemsFor(textsOf(w)).isEmpty());
    SpellingStatus::setDictionaryFolder(folder);
}

void TestSpellingStatus::messagesInBothLanguages_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : {"ProblemaPalabraDesconocida", "ProblemaPalabraSugerencias", "OrtografiaSinDiccionario",
                            "FrasesLineaOmitida", "FrasesIlegible"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void TestSpellingStatus::messagesInBothLanguages()
{
    QFETCH(QString, key);
    // The same places to fill in each language's wording.
    QSet<QString> places[2];
    // Indexes places: 0 for Spanish, 1 for English, in the order of the loop.
    int i = 0;
    for (const char *code : {"es", "en"}) {
        const QString text = languageText(readLanguageFile(QLatin1String(code)), key);
        QVERIFY2(!text.isEmpty(), code);
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%[0-9]")).globalMatch(text);
        while (it.hasNext())
            places[i] << it.next().captured();
        ++i;
    }
    // Two empty sets would compare equal, so at least one place has to be found. As sets they
    // ignore order and repeats: a language may put %2 before %1.
    QVERIFY(!places[0].isEmpty());
    QCOMPARE(places[0], places[1]);
}

// Widgets need an application object, so the main function makes one, unlike in the spelling test
// without a window.
QTEST_MAIN(TestSpellingStatus)
#include "tst_spellingstatus.moc"

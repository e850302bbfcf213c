/*
 * Runs the spell checker against the dictionaries installed on the system: how a text is cut into
 * words, which words come back unknown, which corrections are offered and how a problem is worded.
 * initTestCase writes two small phrase books and a shop word list to a temporary folder, then
 * loads a Spanish and an English checker from them, which later tests share. A checker remembers
 * corrections it has looked up, so one test can change what another finds remembered. The shipped
 * books are checked with a dictionary loaded without those extra words, and the message test needs
 * no dictionary at all.
 */
#include "core/phrasebook.h"
#include "core/ribboncheck.h"
#include "spell/spellchecker.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Spelling against Debian's dictionaries (hunspell-es, hunspell-en-us).
class TestSpelling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wordsToCheck_data();
    void wordsToCheck();
    void oneErrorInASaying_data();
    void oneErrorInASaying();
    void shippedBooksAreSpeltRight_data();
    void shippedBooksAreSpeltRight();
    void shopAndBookWordsAreKnown_data();
    void shopAndBookWordsAreKnown();
    void missingDictionary();
    void problemsOfTheCheck();
    void problemMessages_data();
    void problemMessages();

private:
    // Holds the phrase books and the shop's words; the folder and its files are deleted together
    // with the test object.
    QTemporaryDir work;
    // Both checkers are filled once by initTestCase and dereferenced later without a null check:
    // QtTest runs no test function after initTestCase has failed.
    std::unique_ptr<SpellChecker> spanish;
    std::unique_ptr<SpellChecker> english;
};

namespace {

// A failed open is recorded as a test failure but returns from this helper only. On success the
// QFile closes as it leaves scope, so the bytes are on disk before the caller goes on to load
// them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Joins each word and its position into one string, so that a single QCOMPARE covers spelling,
// position, order and count: "en" found at 9 becomes "en@9".
QStringList words(const std::vector<TextWord> &found)
{
    QStringList out;
    for (const TextWord &w : found)
        out << w.word + QLatin1Char('@') + QString::number(w.position);
    return out;
}

} // namespace

void TestSpelling::initTestCase()
{
    QVERIFY(work.isValid());
    // The books have to be on disk before loadShopSpelling reads the folder. Quesotrón stands only
    // in the Spanish book and Widgetronics only in the English one, so a later test can tell whose
    // words a checker took in.
    writeFile(phraseBookPath(work.path(), QStringLiteral("es")),
              "# Empresa\nLa plantilla de Quesotrón\nDescansa en paz\n");
    writeFile(phraseBookPath(work.path(), QStringLiteral("en")), "# Company\nFrom all at Widgetronics\n");
    // Byte order mark, CRLF ends, a comment line, a name of several words and a hyphenated one,
    // all in one list. With the mark left on, the first line would not begin with "#"; with the CR
    // left on, "Xiomara" would not match.
    writeFile(shopWordsPath(work.path()), "\xEF\xBB\xBF# Nombres\r\nXiomara\r\nVillanueva del Arzobispo\r\n"
                                          "Zúñiga-Ybarra\r\n");
    QString error;
    // Both languages get the same work folder: the code picks the dictionary and the phrase book,
    // while the shop's words go to either checker.
    spanish = loadShopSpelling(systemDictionaryFolder(), work.path(), QStringLiteral("es"), &error);
    QVERIFY2(spanish, qPrintable(error));
    english = loadShopSpelling(systemDictionaryFolder(), work.path(), QStringLiteral("en"), &error);
    QVERIFY2(english, qPrintable(error));
}

void TestSpelling::wordsToCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Positions count from 0 in the text as typed: "Descansa" fills 0 to 7 and the space is 8, so
    // "en" is at 9.
    QTest::newRow("plain") << QStringLiteral("Descansa en paz") << QStringList{"Descansa@0", "en@9", "paz@12"};
    QTest::newRow("punctuation") << QStringLiteral("¡Vivan los novios!")
                                 << QStringList{"Vivan@1", "los@7", "novios@11"};
    // The words left out still take up their room: "e" at 10 is not listed, and "hijos" stays at
    // 12.
    QTest::newRow("one letter left out") << QStringLiteral("Tu esposa e hijos y a ti")
                                         << QStringList{"Tu@0", "esposa@3", "hijos@12", "ti@22"};
    // Unicode classes "ª" and "º" as letters, yet next to a digit they must not come out as words.
    // "edad" after "3ª" is still found, at 37.
    QTest::newRow("numbers and dates left out")
        << QStringLiteral("1950 - 2024, 12/05/2024, 25 años, 3ª edad, 50º")
        << QStringList{QStringLiteral("años@28"), QStringLiteral("edad@37")};
    // A run that mixes letters and digits is dropped whole; "Promo2024" must not leave "Promo"
    // behind.
    QTest::newRow("letters next to digits") << QStringLiteral("Promo2024 x2 A4") << QStringList{};
    // A straight or a curly apostrophe between letters belongs to the word, while quotes around
    // one do not: the quote is at 20, so "cry" starts at 21.
    QTest::newRow("apostrophe inside") << QStringLiteral("Mother's Day, don’t 'cry'")
                                       << QStringList{"Mother's@0", "Day@9", QStringLiteral("don’t@14"),
                                                      "cry@21"};
    // The hyphen at 6 ends the first word, so "five" starts at 7 and is looked up by itself.
    QTest::newRow("hyphen parts") << QStringLiteral("Twenty-five") << QStringList{"Twenty@0", "five@7"};
    QTest::newRow("capitals as written") << QStringLiteral("DESCANSA EN PAZ")
                                         << QStringList{"DESCANSA@0", "EN@9", "PAZ@12"};
    QTest::newRow("empty") << QString() << QStringList{};
}

void TestSpelling::wordsToCheck()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // The leading :: reaches the free function under test; without it the name would mean this
    // slot, which takes no argument.
    QCOMPARE(words(::wordsToCheck(text)), expected);
}

void TestSpelling::oneErrorInASaying_data()
{
    // In each row "wrong" has to be the only unknown word of the saying, and "right" the first
    // correction offered, not just one of them.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("saying");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("right");

    const QString es = QStringLiteral("es");
    QTest::newRow("es: descance") << es << QStringLiteral("Que en paz descance") << "descance" << "descanse";
    QTest::newRow("es: recuerdp") << es << QStringLiteral("Siempre en nuestro recuerdp") << "recuerdp"
                                  << "recuerdo";
    QTest::newRow("es: nuestor") << es << QStringLiteral("Siempre en nuestor recuerdo") << "nuestor" << "nuestro";
    QTest::newRow("es: conpañeros") << es << QStringLiteral("Tus conpañeros de trabajo")
                                    << QStringLiteral("conpañeros") << QStringLiteral("compañeros");
    QTest::newRow("es: Felizidades") << es << QStringLiteral("Muchas Felizidades en tu día") << "Felizidades"
                                     << "Felicidades";
    QTest::newRow("es: olbida") << es << QStringLiteral("Tu familia no te olbida") << "olbida" << "olvida";
    QTest::newRow("es: eterrno") << es << QStringLiteral("Dale, Señor, el descanso eterrno") << "eterrno"
                                 << "eterno";
    QTest::newRow("es: pesame") << es << QStringLiteral("Nuestro más sentido pesame") << "pesame"
                                << QStringLiteral("pésame");
    QTest::newRow("es: jubilacion") << es << QStringLiteral("Feliz jubilacion") << "jubilacion"
                                    << QStringLiteral("jubilación");
    QTest::newRow("es: cumpleaño") << es << QStringLiteral("Feliz cumpleaño, abuela") << QStringLiteral("cumpleaño")
                                   << QStringLiteral("cumpleaños");
    // A word typed in capitals must get its correction in capitals too, since "right" is compared
    // as written.
    QTest::newRow("es: capitals") << es << QStringLiteral("SIEMPRE EN NUESTRO RECUERDP") << "RECUERDP"
                                  << "RECUERDO";

    const QString en = QStringLiteral("en");
    QTest::newRow("en: heatrs") << en << QStringLiteral("Forever in our heatrs") << "heatrs" << "hearts";
    QTest::newRow("en: memmory") << en << QStringLiteral("In loving memmory") << "memmory" << "memory";
    QTest::newRow("en: sympaty") << en << QStringLiteral("With deepest sympaty") << "sympaty" << "sympathy";
    QTest::newRow("en: anniversery") << en << QStringLiteral("Happy golden anniversery") << "anniversery"
                                     << "anniversary";
    QTest::newRow("en: Congradulations") << en << QStringLiteral("Congradulations to the happy couple")
                                         << "Congradulations" << "Congratulations";
    QTest::newRow("en: famly") << en << QStringLiteral("From your loving famly") << "famly" << "family";
    QTest::newRow("en: forgoten") << en << QStringLiteral("Gone but never forgoten") << "forgoten" << "forgotten";
    QTest::newRow("en: grandchilren") << en << QStringLiteral("From your children and grandchilren")
                                      << "grandchilren" << "grandchildren";
    QTest::newRow("en: retirment") << en << QStringLiteral("Happy retirment") << "retirment" << "retirement";
    QTest::newRow("en: capitals") << en << QStringLiteral("IN LOVING MEMMORY") << "MEMMORY" << "MEMORY";
}

void TestSpelling::oneErrorInASaying()
{
    QFETCH(QString, code);
    QFETCH(QString, saying);
    QFETCH(QString, wrong);
    QFETCH(QString, right);

    const bool spanishSaying = code == QLatin1String("es");
    const SpellChecker &checker = spanishSaying ? *spanish : *english;
    // On either line of the ribbon, the other one right.
    const QString other = spanishSaying ? QStringLiteral("Tus amigos") : QStringLiteral("Your friends");
    // Lines are numbered from 1, as the ribbon's texts are, not by their index in the list.
    for (int line : {1, 2}) {
        const QStringList texts = line == 1 ? QStringList{saying, other} : QStringList{other, saying};
        const std::vector<UnknownWord> unknown = checker.unknownWords(texts);
        QCOMPARE(int(unknown.size()), 1);
        QCOMPARE(unknown.front().word, wrong);
        QCOMPARE(unknown.front().line, line);
        // The position is an index into the word's own line, whichever line that is: in "Que en
        // paz descance" it is 11, and the 8 characters from there give the word back.
        QCOMPARE(saying.mid(unknown.front().position, wrong.size()), wrong);
    }
    const QStringList better = checker.suggestions(wrong);
    QVERIFY(!better.isEmpty());
    // Without a count given, at most three corrections come back.
    QVERIFY(better.size() <= 3);
    QCOMPARE(better.first(), right);
    // Asked again, from what was remembered.
    QCOMPARE(checker.suggestions(wrong), better);
    // The corrected saying is known throughout.
    QVERIFY(checker.unknownWords({QString(saying).replace(wrong, right)}).empty());
}

void TestSpelling::shippedBooksAreSpeltRight_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("es") << QStringLiteral("es");
    QTest::newRow("en") << QStringLiteral("en");
}

void TestSpelling::shippedBooksAreSpeltRight()
{
    QFETCH(QString, code);
    // Against the bare dictionary: the book's words count as known once it
    // is the shop's, so a slip in it would never be shown.
    const std::unique_ptr<SpellChecker> bare = SpellChecker::load(dictionaryBase(systemDictionaryFolder(), code));
    // A missing dictionary has to stop the test here, before the pointer is used below.
    QVERIFY(bare);
    const BookLines book = readBookFile(phraseBookPath(QStringLiteral(TESVALUN_DATA_DIR), code));
    // A book that could not be read, or lost most of its lines, would have no unknown words and
    // pass; the minimum size rules that out.
    QVERIFY(book.entries.size() >= 60);
    // The words are gathered and compared with an empty list, rather than only counted, so that a
    // failure can show a misspelt word.
    QStringList unknown;
    for (const UnknownWord &w : bare->unknownWords(book.entries))
        unknown << w.word;
    QCOMPARE(unknown, QStringList());
}

void TestSpelling::shopAndBookWordsAreKnown_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("unknown");

    const QString es = QStringLiteral("es");
    const QString en = QStringLiteral("en");
    QTest::newRow("shop's name") << es << QStringLiteral("Tu nieta Xiomara") << QStringList{};
    QTest::newRow("shop's name in capitals") << es << QStringLiteral("TU NIETA XIOMARA") << QStringList{};
    // A name keeps its capital.
    QTest::newRow("shop's name in lower case") << es << QStringLiteral("xiomara") << QStringList{"xiomara"};
    // The list has the place on one line, but a text is checked word by word, so "Villanueva" and
    // "Arzobispo" must each have been taken in.
    QTest::newRow("shop's place, each word") << es << QStringLiteral("Tus vecinos de Villanueva del Arzobispo")
                                             << QStringList{};
    // The checker sees "Zúñiga" and "Ybarra" as two words, as with "Twenty-five" above, so the
    // hyphenated entry has to make both halves known.
    QTest::newRow("shop's double name") << es << QStringLiteral("Familia Zúñiga-Ybarra") << QStringList{};
    // The shop's list has no language of its own: the same name is known to the English checker as
    // well.
    QTest::newRow("shop's words in every language") << en << QStringLiteral("From Xiomara") << QStringList{};
    QTest::newRow("book's word") << es << QStringLiteral("Tus amigos de Quesotrón") << QStringList{};
    // The counterpart of the row before: a phrase book counts only for its own language.
    QTest::newRow("the other book's word is not known") << es << QStringLiteral("Widgetronics")
                                                        << QStringList{"Widgetronics"};
    QTest::newRow("book's word in English") << en << QStringLiteral("WIDGETRONICS STAFF") << QStringList{};
    // Extra words are matched whole; one doubled letter is enough to make the name unknown again.
    QTest::newRow("near a shop's word is still wrong") << es << QStringLiteral("Xiomarra")
                                                       << QStringList{"Xiomarra"};
}

void TestSpelling::shopAndBookWordsAreKnown()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QStringList, unknown);

    const SpellChecker &checker = code == QLatin1String("es") ? *spanish : *english;
    QStringList found;
    for (const UnknownWord &w : checker.unknownWords({text}))
        found << w.word;
    QCOMPARE(found, unknown);
}

void TestSpelling::missingDictionary()
{
    QString error;
    // load takes the path without an extension, and the message names the .aff file it could not
    // find.
    QVERIFY(!SpellChecker::load(work.path() + QStringLiteral("/xx_XX"), &error));
    QVERIFY(error.contains(QStringLiteral("xx_XX.aff")));
    // The work folder has books and shop words but no dictionary, so loading fails although the
    // rest is there, and the message names the dictionary.
    QVERIFY(!loadShopSpelling(work.path(), work.path(), QStringLiteral("es"), &error));
    QVERIFY(error.contains(QStringLiteral("es_ES")));
    QVERIFY(!loadShopSpelling(systemDictionaryFolder(), work.path(), QStringLiteral("fr"), &error));
    QVERIFY(!error.isEmpty());
}

void TestSpelling::problemsOfTheCheck()
{
    // Each word once a line, in order, as problems of that line.
    const QVector<RibbonProblem> problems = spellingProblems(
        *spanish, {QStringLiteral("olbida, no olbida nunca"), QStringLiteral("Tus conpañeros no te olbidan")});
    QStringList found;
    for (const RibbonProblem &p : problems) {
        QCOMPARE(p.kind, RibbonProblemKind::UnknownWord);
        QCOMPARE(p.part, RibbonPart::Line);
        QCOMPARE(p.suggestions, spanish->suggestions(p.subject, 3));
        found << QStringLiteral("%1 %2").arg(p.number).arg(p.subject);
    }
    QCOMPARE(found, QStringList({"1 olbida", QStringLiteral("2 conpañeros"), "2 olbidan"}));

    // Corrections not remembered yet, within the bound given; the others
    // come without.
    // (Words no other case asks about.)
    int left = 1;
    // "left" goes in as the number of new look-ups allowed and comes back as what remains. With 1,
    // the first word uses it up and the other two are still reported, only without corrections.
    const QVector<RibbonProblem> bounded =
        spellingProblems(*english, {QStringLiteral("remembranse beloveed neighbrs")}, &left);
    QCOMPARE(bounded.size(), 3);
    QCOMPARE(left, 0);
    QVERIFY(!bounded.at(0).suggestions.isEmpty());
    QVERIFY(bounded.at(1).suggestions.isEmpty());
    QVERIFY(bounded.at(2).suggestions.isEmpty());
    // Remembered ones cost nothing and always come.
    QCOMPARE(spellingProblems(*english, {QStringLiteral("remembranse")}, &left).value(0).suggestions,
             bounded.at(0).suggestions);
    // A negative value sets no bound: the two words that came without corrections above now both
    // get them.
    left = -1;
    for (const RibbonProblem &p : spellingProblems(*english, {QStringLiteral("beloveed neighbrs")}, &left))
        QVERIFY(!p.suggestions.isEmpty());
}

void TestSpelling::problemMessages_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("suggestions");
    QTest::addColumn<QString>("message");
    // The corrections are written by hand, so the wording can be compared in full whatever
    // dictionary is installed.
    QTest::newRow("es") << "es" << QStringList{"descanse", "descante", "descalce"}
                        << QStringLiteral("texto 2: palabra desconocida «descance» (¿descanse, descante, descalce?)");
    QTest::newRow("es, no corrections") << "es" << QStringList{}
                                        << QStringLiteral("texto 2: palabra desconocida «descance»");
    QTest::newRow("en") << "en" << QStringList{"descant"}
                        << QStringLiteral("text 2: unknown word “descance” (descant?)");
    QTest::newRow("en, no corrections") << "en" << QStringList{} << QStringLiteral("text 2: unknown word “descance”");
}

void TestSpelling::problemMessages()
{
    QFETCH(QString, code);
    QFETCH(QStringList, suggestions);
    QFETCH(QString, message);
    RibbonProblem p;
    p.kind = RibbonProblemKind::UnknownWord;
    p.part = RibbonPart::Line;
    p.number = 2;
    p.subject = QStringLiteral("descance");
    p.suggestions = suggestions;
    QFile file(QStringLiteral(TESVALUN_DATA_DIR "/") + code + QStringLiteral(".lng"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject language = QJsonDocument::fromJson(file.readAll()).object();
    // For Spanish an empty language object gives the same text, as the last check shows, so a key
    // missing from es.lng would slip past the comparison alone.
    QVERIFY(language.contains(problemMessageKey(p)));
    QCOMPARE(problemMessage(p, language, code), message);
    // The Spanish file's text is the built-in one.
    if (code == QLatin1String("es"))
        QCOMPARE(problemMessage(p, QJsonObject(), code), message);
}

// Nothing here needs an application object or an event loop, so the main function makes none.
QTEST_APPLESS_MAIN(TestSpelling)
#include "tst_spelling.moc"

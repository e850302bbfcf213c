/*
 * Tests the plain-text books of sayings: reading them, adding to them and searching them. Bytes go
 * through parseBookLines, directly or by way of readBookFile, and come out as entries, their line
 * numbers and the problems found. Entries then feed a PhraseBook, whose matches() is checked for
 * what it offers and in which order. Tests that write use a temporary folder of their own, and the
 * only shared state is a constant list, so they can run in any order. The last test holds the
 * books in the data folder to the same parser.
 */
#include "core/phrasebook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestPhraseBook : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data();
    void parsing();
    void readingFiles();
    void appending_data();
    void appending();
    void appendingRefusesWhatIsNoFile();
    void matching_data();
    void matching();
    void largeBooks_data();
    void largeBooks();
    void shippedBooks_data();
    void shippedBooks();
};

namespace {

// The sayings share words on purpose: forms of "descansar" and "recuerdo" stand at the start of
// some and inside others. The book's order differs from the expected order in several rows, so
// returning matches as they stand in the book would fail.
const QStringList Book = {
    QStringLiteral("Descansa en paz"),
    QStringLiteral("Siempre en nuestro recuerdo"),
    QStringLiteral("Tus compañeros de trabajo"),
    QStringLiteral("Dale, Señor, el descanso eterno"),
    QStringLiteral("Recuerdo de tu bautizo"),
    QStringLiteral("Felices bodas de oro"),
    QStringLiteral("Feliz jubilación"),
    QStringLiteral("Happy Mother's Day"),
    QStringLiteral("Que en paz descanse"),
};

} // namespace

// Line numbers count from 1 and include comments and blank lines, so that they point at the line
// an editor shows.
void TestPhraseBook::parsing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QList<int>>("badLines");

    QTest::newRow("comments and blank lines")
        << QByteArray("# Funeral\n\nDescansa en paz\n   \n  # indented comment\nSiempre en nuestro recuerdo\n")
        << QStringList{"Descansa en paz", "Siempre en nuestro recuerdo"} << QList<int>{3, 6} << QList<int>{};
    // The mark comes off before the line is looked at. Otherwise the first line would not begin
    // with # and the heading would become a saying. The last line counts without a line break.
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF# Boda\nVivan los novios") << QStringList{"Vivan los novios"} << QList<int>{2}
        << QList<int>{};
    QTest::newRow("byte order mark before a saying")
        << QByteArray("\xEF\xBB\xBFVivan los novios\n") << QStringList{"Vivan los novios"} << QList<int>{1}
        << QList<int>{};
    QTest::newRow("CRLF") << QByteArray("Feliz jubilación\r\n# c\r\n\r\nTus compañeros\r\n")
                          << QStringList{QStringLiteral("Feliz jubilación"), QStringLiteral("Tus compañeros")}
                          << QList<int>{1, 4} << QList<int>{};
    QTest::newRow("spaces around kept off, inside kept")
        << QByteArray("\t  Con  cariño  \n") << QStringList{QStringLiteral("Con  cariño")} << QList<int>{1}
        << QList<int>{};
    // Only a # that comes first after the leading blanks makes a comment.
    QTest::newRow("hash inside a saying") << QByteArray("Equipo #1\n") << QStringList{"Equipo #1"}
                                          << QList<int>{1} << QList<int>{};
    // Latin-1 as an old editor would save it: the line is reported and the
    // others still count.
    QTest::newRow("invalid UTF-8") << QByteArray("Descansa en paz\nFeliz jubilaci\xF3n\nVivan los novios\n")
                                   << QStringList{"Descansa en paz", "Vivan los novios"} << QList<int>{1, 3}
                                   << QList<int>{2};
    // C3 announces a second byte that never comes. The whole line is reported and not cut down to
    // "Dos".
    QTest::newRow("truncated sequence at the end") << QByteArray("Uno\nDos \xC3") << QStringList{"Uno"}
                                                   << QList<int>{1} << QList<int>{2};
    // C0 AF spells "/" in two bytes where one is enough, which UTF-8 forbids, so it is reported
    // and not read as a slash.
    QTest::newRow("overlong encoding") << QByteArray("a\n\xC0\xAF\n") << QStringList{"a"} << QList<int>{1}
                                       << QList<int>{2};
    QTest::newRow("empty") << QByteArray() << QStringList{} << QList<int>{} << QList<int>{};
    // The mark alone leaves no text, so it is neither an entry nor a problem.
    QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF") << QStringList{} << QList<int>{} << QList<int>{};
}

void TestPhraseBook::parsing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(QList<int>, lines);
    QFETCH(QList<int>, badLines);

    const BookLines parsed = parseBookLines(bytes);
    QCOMPARE(parsed.entries, entries);
    // Copied into a QList by iterators, so that QCOMPARE has the same type on both sides.
    QCOMPARE(QList<int>(parsed.lineNumbers.begin(), parsed.lineNumbers.end()), lines);
    QList<int> reported;
    for (const BookLineProblem &p : parsed.problems) {
        reported << p.line;
        // A reason has to be there, but its wording is left open.
        QVERIFY(!p.why.isEmpty());
    }
    QCOMPARE(reported, badLines);
}

void TestPhraseBook::readingFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // No book is no problem: the shop need not keep one.
    const BookLines missing = readBookFile(phraseBookPath(dir.path(), QStringLiteral("es")));
    QVERIFY(missing.entries.isEmpty());
    QVERIFY(missing.problems.empty());

    QFile file(phraseBookPath(dir.path(), QStringLiteral("en")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# Funeral\nRest in peace\n");
    // Closing writes out what is buffered, so the read below sees the whole text.
    file.close();
    // Fixes the file name itself: the language code stands between "frases" and "txt".
    QCOMPARE(file.fileName(), dir.path() + QStringLiteral("/frases.en.txt"));
    QCOMPARE(readBookFile(file.fileName()).entries, QStringList{"Rest in peace"});

    // A folder where the book should be is said, not taken as empty text.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("palabras.txt")));
    const BookLines folder = readBookFile(shopWordsPath(dir.path()));
    QVERIFY(folder.entries.isEmpty());
    QCOMPARE(int(folder.problems.size()), 1);
    // Lines count from 1, so 0 marks a problem with the file as a whole.
    QCOMPARE(folder.problems.front().line, 0);
}

// The expected result is given as raw bytes, because the text that was there before has to come
// through unchanged whatever its encoding or line ends.
void TestPhraseBook::appending_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("no book yet") << QByteArray() << QStringLiteral("2026-12-19")
                                 << QStringList{QStringLiteral("Con cariño de Xiomara")}
                                 << QByteArray("# 2026-12-19\nCon cari\xC3\xB1o de Xiomara\n");
    // The shop's own lines stay as they were, mark, CRLF and all.
    QTest::newRow("shop's book") << QByteArray("\xEF\xBB\xBF# Funeral\r\nDescansa en paz\r\n") << QStringLiteral("2026-12-19")
                                 << QStringList{"Tus amigos del club"}
                                 << QByteArray("\xEF\xBB\xBF# Funeral\r\nDescansa en paz\r\n# 2026-12-19\nTus amigos del club\n");
    // A line break goes in first, or the new saying would be glued to the old last line. An empty
    // comment writes no # line.
    QTest::newRow("last line without its break") << QByteArray("Descansa en paz") << QString()
                                                 << QStringList{"Vivan los novios"}
                                                 << QByteArray("Descansa en paz\nVivan los novios\n");
    // The byte F3 is not valid UTF-8 here. Decoding the book and writing it back would change it,
    // which this row would catch.
    QTest::newRow("a Latin-1 line stays") << QByteArray("Feliz jubilaci\xF3n\n") << QString() << QStringList{"Xiomara"}
                                          << QByteArray("Feliz jubilaci\xF3n\nXiomara\n");
    // An entry has to stay on one line: the break inside the first becomes a space, the blank
    // second is dropped and the third loses its blanks and line end.
    QTest::newRow("line breaks and blanks") << QByteArray("A\n") << QStringLiteral("pedido 12")
                                            << QStringList{QStringLiteral("Tus hijos\ny nietos"), QStringLiteral("  "),
                                                           QStringLiteral(" Siempre\r\n")}
                                            << QByteArray("A\n# pedido 12\nTus hijos y nietos\nSiempre\n");
    // Not even the comment.
    QTest::newRow("nothing to add") << QByteArray("A") << QStringLiteral("2026-12-19") << QStringList{QString()}
                                    << QByteArray("A");
}

void TestPhraseBook::appending()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, comment);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = phraseBookPath(dir.path(), QStringLiteral("es"));
    // An empty "before" leaves the file uncreated, so that row also tests that appending makes it.
    // The block closes the file before the append opens it.
    if (!before.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    QString why;
    // Having nothing to add counts as success too.
    QVERIFY2(appendToBookFile(path, comment, entries, &why), qPrintable(why));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), after);
    // What was added reads back as the book's last entries.
    const BookLines read = readBookFile(path);
    QStringList added;
    for (const QString &e : entries) {
        // Applies the rule for line breaks and blanks a second time, apart from the tested code.
        // replace() changes the string it is called on, hence the copy of e.
        const QString line = QString(e).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
        if (!line.isEmpty())
            added << line;
    }
    // With nothing added, mid() starts at the end and gives an empty list, so the comparison holds
    // for that row as well.
    QCOMPARE(read.entries.mid(read.entries.size() - added.size()), added);
}

void TestPhraseBook::appendingRefusesWhatIsNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("palabras.txt")));
    QString why;
    QVERIFY(!appendToBookFile(shopWordsPath(dir.path()), QString(), {QStringLiteral("Xiomara")}, &why));
    QVERIFY(!why.isEmpty());
    // The refusal must leave the folder in place and not replace it with a file.
    QVERIFY(QFileInfo(shopWordsPath(dir.path())).isDir());
}

void TestPhraseBook::matching_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("blanks") << QStringLiteral("   ") << QStringList{};
    // The saying that begins with the word comes first. In the other two it is the fourth word,
    // and the shorter goes ahead: 19 characters before 31.
    QTest::newRow("start of a saying") << QStringLiteral("Desc")
                                       << QStringList{"Descansa en paz", "Que en paz descanse",
                                                      "Dale, Señor, el descanso eterno"};
    QTest::newRow("word inside") << QStringLiteral("recu")
                                 << QStringList{"Recuerdo de tu bautizo", "Siempre en nuestro recuerdo"};
    QTest::newRow("case ignored") << QStringLiteral("RECU")
                                  << QStringList{"Recuerdo de tu bautizo", "Siempre en nuestro recuerdo"};
    QTest::newRow("accents ignored in the book") << QStringLiteral("jubilacion")
                                                 << QStringList{QStringLiteral("Feliz jubilación")};
    QTest::newRow("accents ignored in the input") << QStringLiteral("cómpañ")
                                                  << QStringList{QStringLiteral("Tus compañeros de trabajo")};
    QTest::newRow("eñe as ene") << QStringLiteral("senor")
                                << QStringList{QStringLiteral("Dale, Señor, el descanso eterno")};
    // "cuerdo" is found only within "recuerdo", and a match has to begin where a word begins.
    QTest::newRow("not inside a word") << QStringLiteral("cuerdo") << QStringList{};
    // The typed words must follow one another in the saying, and the last may be unfinished.
    // "Descansa en paz" has nothing after "paz" and drops out.
    QTest::newRow("several words") << QStringLiteral("en paz d") << QStringList{"Que en paz descanse"};
    QTest::newRow("spaces as typed") << QStringLiteral("  en   paz ") << QStringList{"Descansa en paz",
                                                                                       "Que en paz descanse"};
    QTest::newRow("after a comma") << QStringLiteral("el desc") << QStringList{"Dale, Señor, el descanso eterno"};
    // "Mother's" is a single word, so the s after the apostrophe starts none.
    QTest::newRow("apostrophe keeps the word") << QStringLiteral("s day") << QStringList{};
    QTest::newRow("after an apostrophe word") << QStringLiteral("mother's") << QStringList{"Happy Mother's Day"};
    // "descanse" and "de" inside other sayings also begin with d, but one letter is too little to
    // search within a saying.
    QTest::newRow("one letter: starts of sayings only")
        << QStringLiteral("d") << QStringList{"Descansa en paz", "Dale, Señor, el descanso eterno"};
    // The accent is dropped before the letter is compared, so it counts as one plain r and follows
    // the rule for one letter.
    QTest::newRow("one accented letter") << QStringLiteral("Ŕ") << QStringList{"Recuerdo de tu bautizo"};
    // Case and accents are ignored here too, so the typed text already equals the saying, and
    // offering it would add nothing.
    QTest::newRow("the whole saying offers nothing more") << QStringLiteral("feliz jubilacion") << QStringList{};
    QTest::newRow("longer than any") << QStringLiteral("Descansa en paz para siempre") << QStringList{};
}

void TestPhraseBook::matching()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);

    QCOMPARE(PhraseBook(Book).matches(typed), expected);
}

void TestPhraseBook::largeBooks_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("limit");
    QTest::newRow("2000 lines") << 2000 << 8;
    QTest::newRow("2000 lines, few wanted") << 2000 << 3;
    // The limit is above the number of matches, so the result has to end with the last match and
    // not be filled up to 5000.
    QTest::newRow("2000 lines, all wanted") << 2000 << 5000;
}

void TestPhraseBook::largeBooks()
{
    QFETCH(int, lines);
    QFETCH(int, limit);

    // Many sayings with the word in them; those that begin with it stand
    // near the end of the book, and must still come first, shortest first.
    QByteArray bytes("# Grande\n");
    QStringList starting;
    for (int i = 0; i < lines; ++i) {
        QString saying;
        // True for 499, 999, 1499 and 1999. The x's added are 0, 1, 2 and 3, so each of these
        // sayings is longer than the one before, and their order in the book is also shortest
        // first.
        if (i % 500 == 499) {
            saying = QStringLiteral("Recuerdo número %1%2").arg(i).arg(QString(i / 500, QLatin1Char('x')));
            starting << saying;
        } else if (i % 2 == 0) {
            saying = QStringLiteral("Frase %1 con su recuerdo").arg(i);
        } else {
            saying = QStringLiteral("Frase %1 sin nada").arg(i);
        }
        bytes += saying.toUtf8() + "\r\n";
    }
    const BookLines parsed = parseBookLines(bytes);
    QCOMPARE(parsed.entries.size(), lines);
    QCOMPARE(parsed.lineNumbers.back(), lines + 1);

    const PhraseBook book(parsed.entries);
    const QStringList found = book.matches(QStringLiteral("recuér"), limit);
    // 4 that begin with the word and 1000 from the even numbers make 1004. The numbers 499, 999
    // and so on are odd, so no line is counted twice.
    const int withWord = starting.size() + lines / 2;
    QCOMPARE(found.size(), std::min(limit, withWord));
    // With a limit of 3 only the first three of the four can be checked.
    for (int i = 0; i < std::min(limit, int(starting.size())); ++i)
        QCOMPARE(found.at(i), starting.at(i));
    // Then the others, where it is the fifth word: shortest first, then in
    // book order.
    if (limit > starting.size())
        QCOMPARE(found.at(starting.size()), QStringLiteral("Frase 0 con su recuerdo"));
    // The last even number is 1998. Its saying is among the longest and stands last of those in
    // the book, so it closes the list.
    if (limit >= withWord)
        QCOMPARE(found.last(), QStringLiteral("Frase %1 con su recuerdo").arg(lines - 2));
    // The odd lines hold "sin nada". The same words the other way round must find nothing.
    QCOMPARE(book.matches(QStringLiteral("nada sin")).size(), 0);
}

void TestPhraseBook::shippedBooks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("occasions");
    // The headings are compared as a whole list, so their order in the book counts too. A new
    // occasion in a book needs its entry here.
    QTest::newRow("es") << QStringLiteral("es")
                        << QStringList{"Funeral", "Boda", "Aniversario", QStringLiteral("Cumpleaños"), "Empresa",
                                       "Religiosa"};
    QTest::newRow("en") << QStringLiteral("en")
                        << QStringList{"Funeral", "Wedding", "Anniversary", "Birthday", "Company", "Religious"};
}

void TestPhraseBook::shippedBooks()
{
    QFETCH(QString, code);
    QFETCH(QStringList, occasions);

    // TESVALUN_DATA_DIR has to be defined as a string literal when this is compiled, since
    // QStringLiteral accepts nothing else.
    QFile file(phraseBookPath(QStringLiteral(TESVALUN_DATA_DIR), code));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const BookLines parsed = parseBookLines(bytes);
    QVERIFY(parsed.problems.empty());
    QVERIFY2(parsed.entries.size() >= 60, qPrintable(QString::number(parsed.entries.size())));
    QStringList unique = parsed.entries;
    // removeDuplicates() changes the list and returns how many it took out, hence the copy. Only
    // sayings that are equal to the letter count as duplicates.
    QCOMPARE(unique.removeDuplicates(), 0);

    // Each occasion has its comment line, and sayings under it.
    QStringList headings;
    for (const QByteArray &line : bytes.split('\n')) {
        // A heading is "# " with a single word after it. A comment with a further space, such as a
        // sentence, is passed over. Splitting at \n may leave a \r at the end, which trimmed()
        // removes.
        if (line.startsWith("# ") && line.indexOf(' ', 2) < 0)
            headings << QString::fromUtf8(line.mid(2)).trimmed();
    }
    QCOMPARE(headings, occasions);
}

// No application object is created, so the phrase book code tested here has to work without one.
QTEST_APPLESS_MAIN(TestPhraseBook)
#include "tst_phrasebook.moc"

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

// The window's spelling on its status bar, against Debian's dictionaries.
class TestSpellingStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theFirstRenderDoesNotWait();
    void unknownWordsWithCorrections_data();
    void unknownWordsWithCorrections();
    void othersMessagesStay();
    void theLanguageSwitchesTheDictionary();
    void noDictionary();
    void messagesInBothLanguages_data();
    void messagesInBothLanguages();

private:
    QString expected(const QString &code, const QString &format, const QStringList &words);
    QTemporaryDir work;
};

namespace {

void copyShipped(const QString &name)
{
    QFile::remove(name);
    QVERIFY(QFile::copy(QStringLiteral(TESVALUN_DATA_DIR "/") + name, name));
}

SpellingStatus *spellingOf(MainWindow &w)
{
    return w.findChild<SpellingStatus *>();
}

QString statusOf(MainWindow &w)
{
    return w.statusBar()->currentMessage();
}

} // namespace

void TestSpellingStatus::initTestCase()
{
    QVERIFY(work.isValid());
    QDir::setCurrent(work.path());
    for (const char *name : {"es.lng", "en.lng", "frases.es.txt", "frases.en.txt"})
        copyShipped(QString::fromLatin1(name));
    QFile words(shopWordsPath(work.path()));
    QVERIFY(words.open(QIODevice::WriteOnly));
    words.write("Xiomara\n");
}

// The message as the language file words it, with the dictionary's own
// corrections: what they are depends on the installed dictionary.
QString TestSpellingStatus::expected(const QString &code, const QString &format, const QStringList &words)
{
    const std::unique_ptr<SpellChecker> checker = loadShopSpelling(systemDictionaryFolder(), work.path(), code);
    if (!checker)
        return QStringLiteral("no dictionary");
    QStringList parts;
    for (const QString &word : words) {
        const QStringList better = checker->suggestions(word, 3);
        parts << (code == QLatin1String("es") ? QStringLiteral("%1 (¿%2?)") : QStringLiteral("%1 (%2?)"))
                     .arg(word, better.join(QStringLiteral(", ")));
    }
    return format.arg(parts.join(QStringLiteral("; ")));
}

void TestSpellingStatus::theFirstRenderDoesNotWait()
{
    MainWindow w;
    // The window is built and its first preview composed, and the
    // dictionary is not even being read yet: that starts with the event loop.
    QVERIFY(w.ribbonImage);
    QVERIFY(!spellingOf(w)->isReady());
    w.show();
    QTRY_VERIFY(spellingOf(w)->isReady());
}

void TestSpellingStatus::unknownWordsWithCorrections_data()
{
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("one word") << QStringLiteral("Que en paz descance") << QString()
                              << QStringLiteral("Palabra desconocida: %1") << QStringList{"descance"};
    QTest::newRow("capitals") << QStringLiteral("SIEMPRE EN NUESTRO RECUERDP") << QString()
                              << QStringLiteral("Palabra desconocida: %1") << QStringList{"RECUERDP"};
    QTest::newRow("one in each line") << QStringLiteral("Tus conpañeros") << QStringLiteral("de trabajjo")
                                      << QStringLiteral("Palabras desconocidas: %1")
                                      << QStringList{QStringLiteral("conpañeros"), "trabajjo"};
    QTest::newRow("a word twice is named once") << QStringLiteral("olbida") << QStringLiteral("no olbida")
                                                << QStringLiteral("Palabra desconocida: %1")
                                                << QStringList{"olbida"};
    QTest::newRow("shop's word, numbers, dates") << QStringLiteral("Xiomara 1950 - 2024")
                                                 << QStringLiteral("12/05/2024 y 25 años") << QString()
                                                 << QStringList{};
}

void TestSpellingStatus::unknownWordsWithCorrections()
{
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(QString, format);
    QFETCH(QStringList, words);

    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(spellingOf(w)->isReady());
    w.ui->Texto1->setText(text1);
    w.ui->Texto2->setText(text2);

    const QString message = words.isEmpty() ? QString() : expected(QStringLiteral("es"), format, words);
    QSignalSpy checks(spellingOf(w), &SpellingStatus::checked);
    QVERIFY(checks.wait());
    QCOMPARE(statusOf(w), message);
    QCOMPARE(spellingOf(w)->message(), message);

    // Put right, the message goes.
    w.ui->Texto1->setText(QStringLiteral("Descansa en paz"));
    w.ui->Texto2->clear();
    QTRY_COMPARE(statusOf(w), QString());
}

void TestSpellingStatus::othersMessagesStay()
{
    MainWindow w;
    w.show();
    QTRY_VERIFY(spellingOf(w)->isReady());
    w.ui->Texto1->setText(QStringLiteral("Tu familia no te olbida"));
    QTRY_VERIFY(statusOf(w).contains(QStringLiteral("olbida")));
    w.statusBar()->showMessage(QStringLiteral("Enviado a la impresora"));
    w.ui->Texto1->setText(QStringLiteral("Tu familia no te olvida"));
    QSignalSpy checks(spellingOf(w), &SpellingStatus::checked);
    QVERIFY(checks.wait());
    QCOMPARE(statusOf(w), QStringLiteral("Enviado a la impresora"));
}

void TestSpellingStatus::theLanguageSwitchesTheDictionary()
{
    MainWindow w;
    w.show();
    QTRY_VERIFY(spellingOf(w)->isReady());
    w.ui->Texto1->setText(QStringLiteral("In loving memmory"));
    QTRY_VERIFY(statusOf(w).startsWith(QStringLiteral("Palabras desconocidas: ")));
    QVERIFY(statusOf(w).contains(QStringLiteral("loving")));

    w.ui->Languages->setCurrentIndex(1);
    QTRY_COMPARE(statusOf(w), expected(QStringLiteral("en"), QStringLiteral("Unknown word: %1"), {"memmory"}));
    w.ui->Languages->setCurrentIndex(0);
    QTRY_VERIFY(statusOf(w).startsWith(QStringLiteral("Palabras desconocidas: ")));
}

void TestSpellingStatus::noDictionary()
{
    const QString folder = SpellingStatus::dictionaryFolder();
    SpellingStatus::setDictionaryFolder(work.path());
    MainWindow w;
    w.show();
    QTRY_COMPARE(statusOf(w), QStringLiteral("No hay diccionario para revisar la ortografía: %1/es_ES.dic")
                                  .arg(work.path()));
    // Typing goes on as ever, with nothing more said.
    w.ui->Texto1->setText(QStringLiteral("olbida"));
    QTest::qWait(400);
    QVERIFY(!spellingOf(w)->isReady());
    QVERIFY(spellingOf(w)->message().isEmpty());
    SpellingStatus::setDictionaryFolder(folder);
}

void TestSpellingStatus::messagesInBothLanguages_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : {"OrtografiaUna", "OrtografiaVarias", "OrtografiaSugerencias", "OrtografiaSinDiccionario",
                            "FrasesLineaOmitida", "FrasesIlegible"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void TestSpellingStatus::messagesInBothLanguages()
{
    QFETCH(QString, key);
    // The same places to fill in each language's wording.
    QSet<QString> places[2];
    int i = 0;
    for (const char *code : {"es", "en"}) {
        const QString text = languageText(readLanguageFile(QLatin1String(code)), key);
        QVERIFY2(!text.isEmpty(), code);
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%[0-9]")).globalMatch(text);
        while (it.hasNext())
            places[i] << it.next().captured();
        ++i;
    }
    QVERIFY(!places[0].isEmpty());
    QCOMPARE(places[0], places[1]);
}

QTEST_MAIN(TestSpellingStatus)
#include "tst_spellingstatus.moc"

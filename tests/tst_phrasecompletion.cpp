#include "windowhelpers.h"

#include "app/phrasecompleter.h"

#include <QAbstractItemView>
#include <QFile>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

#include <memory>

// The text fields' sayings through the real window, with key events given
// to its window as the platform gives them (so an open list takes them).
class TestPhraseCompletion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choosingWithTheKeyboard_data();
    void choosingWithTheKeyboard();
    void choosingWithTheMouse();
    void undoGoesBackToWhatWasTyped();
    void browsingChangesNothing_data();
    void browsingChangesNothing();
    void textsSetByTheProgramOpenNothing();
    void theBookFollowsTheLanguage();
    void aLineNotInUtf8IsSaidAndSkipped();

private:
    QTemporaryDir workDir;
    std::unique_ptr<MainWindow> firstWindow;
};

namespace {

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A ribbon with text to draw; a fixed length keeps CTotal's nested render
// out unless asked for.
void prepare(MainWindow &w, double length)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    chooseFirstItems(w);
    w.ui->CAlto->setValue(6);
    w.ui->LAltura1->setValue(2);
    w.ui->LAltura2->setValue(1.5);
    w.ui->CLargo->setValue(length);
}

QLineEdit *field(MainWindow &w, int line)
{
    return line == 1 ? w.ui->Texto1 : w.ui->Texto2;
}

QAbstractItemView *sayingsOf(QLineEdit *edit)
{
    auto *completer = edit->findChild<PhraseCompleter *>();
    return completer ? completer->popup() : nullptr;
}

QStringList shown(QAbstractItemView *list)
{
    QStringList out;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        out << list->model()->index(row, 0).data().toString();
    return out;
}

// Typed key by key through the window, as a keyboard would.
void type(MainWindow &w, QLineEdit *edit, const char *text)
{
    edit->setFocus();
    for (const char *c = text; *c; ++c)
        QTest::keyClick(w.windowHandle(), *c);
}

void press(MainWindow &w, Qt::Key key)
{
    QTest::keyClick(w.windowHandle(), key);
}

} // namespace

void TestPhraseCompletion::initTestCase()
{
    QVERIFY(workDir.isValid());
    QDir::setCurrent(workDir.path());
    writeFile(QStringLiteral("frases.es.txt"), "\xEF\xBB\xBF# Funeral\r\nDescansa en paz\r\nSiempre en nuestro recuerdo\r\n"
                                               "Recuerdo de tus compa\xC3\xB1""eros\r\n\r\n# Religiosa\r\n"
                                               "Dale, Se\xC3\xB1or, el descanso eterno\r\n");
    writeFile(QStringLiteral("frases.en.txt"), "# Funeral\nRest in peace\nIn loving memory\n");

    // The process's first window draws some letters a few pixels apart from
    // the windows after it (the font files behind a family are settled
    // then); the windows compared come after one that lives on.
    firstWindow = std::make_unique<MainWindow>();
    prepare(*firstWindow, 30);
    firstWindow->ui->Texto1->setText(QStringLiteral("Siempre en nuestro recuerdo"));
}

void TestPhraseCompletion::choosingWithTheKeyboard_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<double>("length");
    QTest::newRow("line 1") << 1 << 30.0;
    QTest::newRow("line 2") << 2 << 30.0;
    // The length follows the text, so the last keystroke also renders once
    // more through CTotal; the choice must do just the same.
    QTest::newRow("line 1, automatic length") << 1 << 0.0;
}

void TestPhraseCompletion::choosingWithTheKeyboard()
{
    QFETCH(int, line);
    QFETCH(double, length);
    const QString saying = QStringLiteral("Siempre en nuestro recuerdo");

    MainWindow w;
    prepare(w, length);
    QLineEdit *edit = field(w, line);
    QAbstractItemView *list = sayingsOf(edit);
    QVERIFY(list);
    type(w, edit, "recu");
    QCOMPARE(edit->text(), QStringLiteral("recu"));
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(shown(list), QStringList({QStringLiteral("Recuerdo de tus compañeros"), saying}));

    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    QSignalSpy changes(edit, &QLineEdit::textChanged);
    press(w, Qt::Key_Down);
    press(w, Qt::Key_Down);
    QCOMPARE(edit->text(), QStringLiteral("recu"));
    QCOMPARE(renders.count(), 0);
    press(w, Qt::Key_Return);
    QCOMPARE(edit->text(), saying);
    QCOMPARE(changes.count(), 1);
    QVERIFY(!list->isVisible());
    QCOMPARE(edit->cursorPosition(), saying.size());
    QVERIFY(edit->hasFocus());

    // The same saying typed to its end: the last key renders as often as
    // the choice did (once, and once more through CTotal when the length
    // follows the text), and the window ends the same.
    MainWindow typed;
    prepare(typed, length);
    QLineEdit *typedEdit = field(typed, line);
    typedEdit->setFocus();
    QTest::keyClicks(typedEdit, saying.chopped(1));
    QSignalSpy lastKey(&typed, &MainWindow::ribbonRendered);
    QTest::keyClicks(typedEdit, saying.right(1));
    QCOMPARE(typedEdit->text(), saying);
    QCOMPARE(renders.count(), lastKey.count());
    QCOMPARE(renders.count(), length > 0 ? 1 : 2);
    QCOMPARE(w.ui->CTotal->value(), typed.ui->CTotal->value());
    QVERIFY(w.ribbonImage && typed.ribbonImage);
    QCOMPARE(*w.ribbonImage, *typed.ribbonImage);
    QCOMPARE(shownPixmap(w).toImage(), shownPixmap(typed).toImage());

    // Going on typing after a choice works as after typing.
    type(w, edit, "s");
    QCOMPARE(edit->text(), saying + QLatin1Char('s'));
}

void TestPhraseCompletion::choosingWithTheMouse()
{
    MainWindow w;
    prepare(w, 30);
    QLineEdit *edit = w.ui->Texto2;
    QAbstractItemView *list = sayingsOf(edit);
    type(w, edit, "DESC");
    QTRY_VERIFY(list->isVisible());
    const QStringList offered = shown(list);
    QCOMPARE(offered, QStringList({QStringLiteral("Descansa en paz"), QStringLiteral("Dale, Señor, el descanso eterno")}));

    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QVERIFY(second.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCOMPARE(edit->text(), offered.at(1));
    QCOMPARE(renders.count(), 1);
    QTRY_VERIFY(!list->isVisible());
}

void TestPhraseCompletion::undoGoesBackToWhatWasTyped()
{
    MainWindow w;
    prepare(w, 30);
    QLineEdit *edit = w.ui->Texto1;
    type(w, edit, "desc");
    QTRY_VERIFY(sayingsOf(edit)->isVisible());
    press(w, Qt::Key_Down);
    press(w, Qt::Key_Enter);
    QCOMPARE(edit->text(), QStringLiteral("Descansa en paz"));
    QVERIFY(!sayingsOf(edit)->isVisible());
    edit->undo();
    QCOMPARE(edit->text(), QStringLiteral("desc"));
}

void TestPhraseCompletion::browsingChangesNothing_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("returnPressed");
    QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << false;
    QTest::newRow("down, up, Escape") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Escape} << false;
    // Nothing highlighted: Enter is the line edit's, as without the list.
    QTest::newRow("Enter with nothing highlighted") << QList<int>{Qt::Key_Return} << true;
}

void TestPhraseCompletion::browsingChangesNothing()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, returnPressed);

    MainWindow w;
    prepare(w, 30);
    QLineEdit *edit = w.ui->Texto1;
    type(w, edit, "en");
    QAbstractItemView *list = sayingsOf(edit);
    QTRY_VERIFY(list->isVisible());
    QSignalSpy renders(&w, &MainWindow::ribbonRendered);
    QSignalSpy returns(edit, &QLineEdit::returnPressed);
    for (int key : keys)
        press(w, Qt::Key(key));
    QVERIFY(!list->isVisible());
    QCOMPARE(edit->text(), QStringLiteral("en"));
    QCOMPARE(renders.count(), 0);
    QCOMPARE(returns.count(), returnPressed ? 1 : 0);

    // The keyboard is the line edit's again.
    type(w, edit, " p");
    QCOMPARE(edit->text(), QStringLiteral("en p"));
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(shown(list), QStringList{QStringLiteral("Descansa en paz")});
}

void TestPhraseCompletion::textsSetByTheProgramOpenNothing()
{
    MainWindow w;
    prepare(w, 30);
    w.ui->Texto1->setText(QStringLiteral("Desc"));
    QTest::qWait(50);
    QVERIFY(!sayingsOf(w.ui->Texto1)->isVisible());

    // Neither does a project loaded with such a text.
    w.saveProject(QStringLiteral("uno.prj"));
    w.ui->Texto1->clear();
    w.loadProject(QStringLiteral("uno.prj"));
    QCOMPARE(w.ui->Texto1->text(), QStringLiteral("Desc"));
    QTest::qWait(50);
    QVERIFY(!sayingsOf(w.ui->Texto1)->isVisible());
}

void TestPhraseCompletion::theBookFollowsTheLanguage()
{
    MainWindow w;
    prepare(w, 30);
    QLineEdit *edit = w.ui->Texto1;
    QAbstractItemView *list = sayingsOf(edit);
    w.ui->Languages->setCurrentIndex(1);
    type(w, edit, "me");
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(shown(list), QStringList{QStringLiteral("In loving memory")});
    press(w, Qt::Key_Escape);

    w.ui->Languages->setCurrentIndex(0);
    edit->clear();
    type(w, edit, "me");
    QTest::qWait(50);
    QVERIFY(!list->isVisible());
}

void TestPhraseCompletion::aLineNotInUtf8IsSaidAndSkipped()
{
    QFile book(QStringLiteral("frases.es.txt"));
    QVERIFY(book.open(QIODevice::ReadOnly));
    const QByteArray good = book.readAll();
    book.close();
    // Saved as Latin-1 by an old editor.
    writeFile(QStringLiteral("frases.es.txt"), "# Empresa\nFeliz jubilaci\xF3n\nFelices fiestas\n");
    {
        MainWindow w;
        prepare(w, 30);
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("frases.es.txt:2: la línea no es texto UTF-8 y no se ofrece"));
        type(w, w.ui->Texto1, "feli");
        QTRY_VERIFY(sayingsOf(w.ui->Texto1)->isVisible());
        QCOMPARE(shown(sayingsOf(w.ui->Texto1)), QStringList{QStringLiteral("Felices fiestas")});
    }
    writeFile(QStringLiteral("frases.es.txt"), good);
}

QTEST_MAIN(TestPhraseCompletion)
#include "tst_phrasecompletion.moc"

// The orders program's aids to the ribbon's texts, offscreen on a copy of
// the run folder: the sayings under the text editors through real key
// events, unknown words underlined with their corrections and the shop's
// list on the context menu, and a ribbon's texts kept in the phrase book.

#include "app/phrasecompleter.h"
#include "app/spellingmarks.h"
#include "core/phrasebook.h"
#include "orders/orderswindow.h"
#include "spell/spellchecker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <memory>

namespace {

bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QLineEdit *editor(OrdersWindow &w, int line)
{
    return w.findChild<QLineEdit *>(line == 1 ? QStringLiteral("Texto1") : QStringLiteral("Texto2"));
}

SpellingMarks *marksOf(QLineEdit *edit)
{
    return edit->findChild<SpellingMarks *>();
}

QStringList shown(QAbstractItemView *list)
{
    QStringList out;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        out << list->model()->index(row, 0).data().toString();
    return out;
}

// Typed key by key through the window, as a keyboard would, so that an open
// list of sayings takes the keys it takes.
void type(OrdersWindow &w, QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    for (const QChar c : text)
        QTest::keyClick(w.windowHandle(), c.toLatin1());
}

void retype(OrdersWindow &w, QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    type(w, edit, text);
}

// Pixels of the underline's red in a column range of the editor.
int redPixels(QLineEdit *edit, int fromX, int toX)
{
    const QImage image = edit->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = int(fromX * ratio); x < int(toX * ratio) && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 160 && c.green() < 110 && c.blue() < 110)
                ++count;
        }
    }
    return count;
}

// Where the editor shows the text's position, found as a mouse would.
int xOfPosition(QLineEdit *edit, int position)
{
    for (int x = 0; x < edit->width(); ++x) {
        if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) >= position)
            return x;
    }
    return edit->width();
}

// The context menu as a right click on the position opens it.
QMenu *openMenuAt(QLineEdit *edit, int position)
{
    const QPoint at(xOfPosition(edit, position) + 1, edit->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QCoreApplication::sendEvent(edit, &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QStringList actionTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

class TestOrderTextAids : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString folder;
    int folderCount = 0;
    // A shop's own book: a comment, CRLF, a line in Latin-1 the programs
    // skip, and no line break at its end.
    const QByteArray book = "# Funeral\r\nDescansa en paz\r\nSiempre en nuestro recuerdo\r\n"
                            "Recuerdo de tus compa\xC3\xB1""eros\r\nCon cari\xF1o\r\nTus amigos del barrio";

    std::unique_ptr<OrdersWindow> openWindow()
    {
        auto w = std::make_unique<OrdersWindow>(folder);
        QString message;
        if (!w->openBook(&message))
            qWarning("%s", qPrintable(message));
        w->resize(1200, 760);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the orders window did not become active");
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("NuevoPedido")), Qt::LeftButton);
        return w;
    }

    // The dictionary and words the program checks with, for what depends on
    // the installed dictionary.
    QStringList suggestionsFor(const QString &word) const
    {
        const std::unique_ptr<SpellChecker> checker = loadShopSpelling(systemDictionaryFolder(), folder, "es");
        return checker ? checker->suggestions(word, 3) : QStringList{QStringLiteral("no dictionary")};
    }

private slots:
    void init()
    {
        folder = dir.filePath(QString::number(++folderCount));
        QVERIFY(copyFolder(QStringLiteral(TESVALUN_RUN_DIR), folder));
        QDir::setCurrent(folder);
        writeFile(phraseBookPath(folder, QStringLiteral("es")), book);
        QFile::remove(shopWordsPath(folder));
    }

    void completesAsTheUserTypes_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");
        QTest::newRow("text 1, a later word") << 1 << "recu" << 2;
        QTest::newRow("text 2, capitals") << 2 << "DESC" << 1;
        QTest::newRow("text 1, accent left out") << 1 << "compan" << 1;
    }

    void completesAsTheUserTypes()
    {
        QFETCH(int, line);
        QFETCH(QString, typed);
        QFETCH(int, downs);
        auto w = openWindow();
        QLineEdit *edit = editor(*w, line);
        auto *completer = edit->findChild<PhraseCompleter *>();
        QVERIFY(completer);
        const QStringList expected = PhraseBook(parseBookLines(book).entries).matches(typed, 20);
        QVERIFY(expected.size() >= downs);

        const int stepsBefore = w->undoStack().count();
        type(*w, edit, typed);
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(shown(completer->popup()), expected);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(w->windowHandle(), Qt::Key_Down);
        QCOMPARE(edit->text(), typed);
        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        const QString saying = expected.at(downs - 1);
        QCOMPARE(edit->text(), saying);
        QVERIFY(!completer->popup()->isVisible());

        // The order holds the saying, as if typed: one step for the field.
        w->flushSave();
        const Order order = w->book().ordersOfDay(QDate::currentDate()).front();
        QCOMPARE(line == 1 ? order.ribbons.front().text1 : order.ribbons.front().text2, saying);
        QCOMPARE(w->undoStack().count(), stepsBefore + 1);
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), QString());
    }

    void underlinesAndCorrects()
    {
        auto w = openWindow();
        QLineEdit *edit = editor(*w, 1);
        SpellingMarks *marks = marksOf(edit);
        QVERIFY(marks);
        const QString word = QStringLiteral("Descance");
        const QString rest = QStringLiteral(" en paz");
        type(*w, edit, word + rest);
        QTRY_COMPARE(marks->marks().size(), 1);
        QCOMPARE(marks->marks().front().start, 0);
        QCOMPARE(marks->marks().front().word, word);
        QVERIFY(marksOf(editor(*w, 2))->marks().isEmpty());

        // Drawn under the word and nowhere else.
        QVERIFY(redPixels(edit, 0, xOfPosition(edit, word.size())) > 0);
        QCOMPARE(redPixels(edit, xOfPosition(edit, word.size() + 2), edit->width()), 0);

        // An input method composing a letter and giving it up leaves the
        // marks as they were.
        QInputMethodEvent compose(QStringLiteral("\u00b4"), {});
        QCoreApplication::sendEvent(edit, &compose);
        QInputMethodEvent giveUp(QString(), {});
        QCoreApplication::sendEvent(edit, &giveUp);
        QCOMPARE(edit->text(), word + rest);
        QTRY_VERIFY(redPixels(edit, 0, xOfPosition(edit, word.size())) > 0);
        QCOMPARE(marks->marks().size(), 1);

        const QStringList suggestions = suggestionsFor(word);
        QVERIFY(!suggestions.isEmpty());
        QMenu *menu = openMenuAt(edit, 2);
        QVERIFY(menu);
        const QStringList texts = actionTexts(menu);
        QCOMPARE(texts.mid(0, suggestions.size()), suggestions);
        QVERIFY(texts.at(suggestions.size()).contains(word));
        QCOMPARE(texts.at(suggestions.size() + 1), QStringLiteral("-"));
        // The editor's own entries follow.
        QVERIFY(texts.size() > suggestions.size() + 4);

        const int steps = w->undoStack().count();
        menu->actions().front()->trigger();
        menu->close();
        QCOMPARE(edit->text(), suggestions.front() + rest);
        QTRY_VERIFY(marks->marks().isEmpty());
        QCOMPARE(redPixels(edit, 0, edit->width()), 0);
        w->flushSave();
        QCOMPARE(w->book().ordersOfDay(QDate::currentDate()).front().ribbons.front().text1, suggestions.front() + rest);

        // The correction is a step of its own: undo takes back only it.
        QCOMPARE(w->undoStack().count(), steps + 1);
        QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), word + rest);
        w->flushSave();
        QCOMPARE(w->book().ordersOfDay(QDate::currentDate()).front().ribbons.front().text1, word + rest);
        QTRY_COMPARE(marks->marks().size(), 1);
        // A word right of the mark opens the editor's plain menu.
        menu = openMenuAt(edit, word.size() + 3);
        QVERIFY(menu);
        QVERIFY(!actionTexts(menu).contains(suggestions.front()));
        menu->close();
    }

    void addsToTheShopsWords()
    {
        const QByteArray before = "Xiomara\nGarc\xC3\xAD""a";
        writeFile(shopWordsPath(folder), before);
        auto w = openWindow();
        QLineEdit *edit = editor(*w, 2);
        type(*w, edit, QStringLiteral("Tu sobrino Yolendi"));
        SpellingMarks *marks = marksOf(edit);
        QTRY_COMPARE(marks->marks().size(), 1);
        QCOMPARE(marks->marks().front().word, QStringLiteral("Yolendi"));

        QMenu *menu = openMenuAt(edit, 13);
        QVERIFY(menu);
        QAction *keep = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->text().contains(QStringLiteral("Yolendi")))
                keep = a;
        }
        QVERIFY(keep);
        keep->trigger();
        menu->close();
        QCOMPARE(readAll(shopWordsPath(folder)), before + "\nYolendi\n");
        QTRY_VERIFY(marks->marks().isEmpty());
        QCOMPARE(edit->text(), QStringLiteral("Tu sobrino Yolendi"));
        // Known from now on, in a window opened later too.
        w.reset();
        auto again = openWindow();
        type(*again, editor(*again, 1), QStringLiteral("Yolendi y Xiomara descance"));
        // The misspelt word shows the check has run.
        SpellingMarks *later = marksOf(editor(*again, 1));
        QTRY_COMPARE(later->marks().size(), 1);
        QCOMPARE(later->marks().front().word, QStringLiteral("descance"));
    }

    void keepsTheRibbonInThePhraseBook()
    {
        auto w = openWindow();
        type(*w, editor(*w, 1), QStringLiteral("Con todo nuestro amor"));
        // Already in the book, case aside: not kept twice.
        type(*w, editor(*w, 2), QStringLiteral("descansa en paz"));
        auto *keep = w->findChild<QPushButton *>(QStringLiteral("AlLibroFrases"));
        QVERIFY(keep);
        QVERIFY(!keep->text().isEmpty());
        QTest::mouseClick(keep, Qt::LeftButton);
        const QString path = phraseBookPath(folder, QStringLiteral("es"));
        const QByteArray expected = book + "\n# " + QDate::currentDate().toString(Qt::ISODate).toLatin1()
                + "\nCon todo nuestro amor\n";
        QCOMPARE(readAll(path), expected);
        const QString said = w->statusBar()->currentMessage();
        QVERIFY(said.contains(QStringLiteral("frases.es.txt")));

        // A misspelt saying is refused until corrected or its word kept.
        retype(*w, editor(*w, 2), QStringLiteral("Te recordamos Yolendi"));
        QTRY_COMPARE(marksOf(editor(*w, 2))->marks().size(), 1);
        QTest::mouseClick(keep, Qt::LeftButton);
        QCOMPARE(readAll(path), expected);
        QVERIFY(w->statusBar()->currentMessage().contains(QStringLiteral("Yolendi")));
        type(*w, editor(*w, 2), QStringLiteral("a"));
        QTest::mouseClick(keep, Qt::LeftButton);
        QCOMPARE(readAll(path), expected);
        retype(*w, editor(*w, 2), QStringLiteral("descansa en paz"));

        // Offered at once, and the same ribbon again adds nothing.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("SegundaCinta")), Qt::LeftButton);
        QLineEdit *edit = editor(*w, 1);
        auto *completer = edit->findChild<PhraseCompleter *>();
        type(*w, edit, QStringLiteral("amor"));
        QTRY_VERIFY(completer->popup()->isVisible());
        QCOMPARE(shown(completer->popup()), QStringList{QStringLiteral("Con todo nuestro amor")});
        QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
        QVERIFY(w->selectRibbon(w->shownOrders().front().id, 0));
        QTest::mouseClick(keep, Qt::LeftButton);
        QCOMPARE(readAll(path), expected);
        QVERIFY(w->statusBar()->currentMessage() != said);
    }
};

QTEST_MAIN(TestOrderTextAids)
#include "tst_ordertextaids.moc"

/*
 * Drives the controls of a real MainWindow and checks what each edit causes, mostly by counting
 * its ribbonRendered signals. Every test method that edits builds its own window and reaches the
 * widgets through w.ui or by object name, so no state passes between them except the working
 * folder set up first. Where renders are counted, the spy is attached or cleared after the
 * preparing edits, which would otherwise be counted too. CLargo selects the mode: above zero the
 * length is fixed, at zero CTotal follows the rendered width.
 */
#include "windowhelpers.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QtTest>

class TestReactions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachEditRendersOnce_data();
    void eachEditRendersOnce();
    void fontListSetsTheLineFamily_data();
    void fontListSetsTheLineFamily();
    void typingIntoTotalIsUndoneInAutomaticMode();
    void editingTotalWithFixedLengthChangesNothing();
    void automaticLengthRendersOnceMoreThroughTotal();

private:
    // Deleted with its contents when the test object is destroyed.
    QTemporaryDir workDir;
};

void TestReactions::initTestCase()
{
    QVERIFY(workDir.isValid());
    // From here on relative paths resolve in the temporary folder, not where the test was started.
    QDir::setCurrent(workDir.path());
}

void TestReactions::eachEditRendersOnce_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("renders");

    // The row name doubles as the object name that findChild looks up, so renaming a widget breaks
    // its row.
    for (const char *name : {"CLargo", "CAlto", "CCenefa", "CTotal", "LAltura1", "LAltura2", "LAjuste1",
                             "LAjuste2", "IAltura1", "IAltura2", "IEspacio1", "IEspacio2", "IAjuste1", "IAjuste2"})
        QTest::newRow(name) << QString::fromLatin1(name) << 1;
    for (const char *name : {"Texto1", "Texto2"})
        QTest::newRow(name) << QString::fromLatin1(name) << 1;
    for (const char *name : {"Bold1", "Italic1", "Mayus1", "Bold2", "Italic2", "Mayus2", "IMGD", "IMGT"})
        QTest::newRow(name) << QString::fromLatin1(name) << 1;
    for (const char *name : {"Posicion1", "Posicion2", "ISituacion1", "ISituacion2", "IOrientacion1",
                             "IOrientacion2", "Fuente1", "Fuente2"})
        QTest::newRow(name) << QString::fromLatin1(name) << 1;
    // Both of its index signals answer.
    QTest::newRow("Orientacion") << QStringLiteral("Orientacion") << 2;
}

void TestReactions::eachEditRendersOnce()
{
    QFETCH(QString, object);
    QFETCH(int, renders);

    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A fixed length keeps CTotal, and so the nested render, out of the count.
    w.ui->CLargo->setValue(30);
    // Set before the spy exists, so neither this edit nor the one to CLargo is counted.
    w.ui->Texto1->setText(QStringLiteral("Uno"));

    QWidget *widget = w.findChild<QWidget *>(object);
    QVERIFY(widget);
    QSignalSpy spy(&w, &MainWindow::ribbonRendered);
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        // The value has to change for a signal to come: CLargo goes from 30 to 31.5. A box already
        // at its maximum would clamp and stay silent.
        spin->setValue(spin->value() + 1.5);
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A);
    } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
        // A check box reacts only over its indicator and label, so the click goes near the left
        // edge at mid height, not to the centre of a possibly wide widget.
        QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(6, check->height() / 2));
        // Holds only if the box started unchecked and the click landed.
        QVERIFY(check->isChecked());
    } else if (auto *list = qobject_cast<QComboBox *>(widget)) {
        QVERIFY(list->count() > 1);
        // Selecting the current index again emits nothing, so these lists must not start at index
        // 1.
        list->setCurrentIndex(1);
    } else {
        QFAIL("unexpected widget class");
    }
    QCOMPARE(spy.count(), renders);
}

void TestReactions::fontListSetsTheLineFamily_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("line 1") << 1;
    QTest::newRow("line 2") << 2;
}

void TestReactions::fontListSetsTheLineFamily()
{
    QFETCH(int, line);
    MainWindow w;
    QComboBox *list = line == 1 ? w.ui->Fuente1 : w.ui->Fuente2;
    QLineEdit *edit = line == 1 ? w.ui->Texto1 : w.ui->Texto2;
    const QStringList families = QFontDatabase().families();
    QVERIFY(families.size() > 1);

    QFont styled = edit->font();
    // Size and italics are set first, to show that choosing a family changes the family alone and
    // does not replace the whole font.
    styled.setPointSize(17);
    styled.setItalic(true);
    edit->setFont(styled);

    // Picks an index that differs from the current one. From index 1 it takes 2, or 0 when there
    // are just two families (2 % 2); from anywhere else it takes 1.
    const int other = list->currentIndex() == 1 ? 2 % families.size() : 1;
    QSignalSpy spy(&w, &MainWindow::ribbonRendered);
    list->setCurrentIndex(other);
    QCOMPARE(spy.count(), 1);
    // The index is looked up in the database's list, so the combo box must keep the same order.
    QCOMPARE(edit->font().family(), QFont(families.at(other)).family());
    QCOMPARE(edit->font().pointSize(), 17);
    QVERIFY(edit->font().italic());
}

void TestReactions::typingIntoTotalIsUndoneInAutomaticMode()
{
    MainWindow w;
    w.show();
    w.ui->CLargo->setValue(0);
    w.ui->Texto1->setText(QStringLiteral("Longitud automatica"));
    const double total = w.ui->CTotal->value();
    // The spin box holds two decimals, so the expected value is rounded the same way before
    // comparing: a width of 1001 at a pixelRate of 3.0 gives 33.3667, compared as 33.37.
    QCOMPARE(total, QString::number(w.ribbonWidthPx / w.pixelRate / 10, 'f', 2).toDouble());

    w.ui->CTotal->setFocus();
    w.ui->CTotal->selectAll();
    QTest::keyClicks(w.ui->CTotal, QStringLiteral("1234"));
    QCOMPARE(w.ui->CTotal->value(), total);
    // The same must hold for a value set from code, not just for typed keys.
    w.ui->CTotal->setValue(9999);
    QCOMPARE(w.ui->CTotal->value(), total);
}

void TestReactions::editingTotalWithFixedLengthChangesNothing()
{
    MainWindow w;
    w.ui->CLargo->setValue(20);
    w.ui->Texto1->setText(QStringLiteral("Fija"));
    // A copy of the image, not of the pointer, so it keeps the old pixels through the next render.
    const QImage before = *w.ribbonImage;
    QSignalSpy spy(&w, &MainWindow::ribbonRendered);
    w.ui->CTotal->setValue(555);
    // The edit still renders once; it is the picture that must come out the same.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(w.ui->CTotal->value(), 555.0);
    QCOMPARE(*w.ribbonImage, before);
}

void TestReactions::automaticLengthRendersOnceMoreThroughTotal()
{
    MainWindow w;
    w.ui->CLargo->setValue(0);
    w.ui->Texto1->setText(QStringLiteral("A"));
    QSignalSpy spy(&w, &MainWindow::ribbonRendered);
    // A longer text changes the length: the outer render plus one nested
    // render through CTotal, which then sets the same value and stops.
    w.ui->Texto1->setText(QStringLiteral("Una linea mucho mas larga"));
    QCOMPARE(spy.count(), 2);
    spy.clear();
    // The same length again: CTotal does not change and nothing nests.
    w.ui->Mayus1->setChecked(false);
    // Mayus1 is already unchecked, so clearing it emits nothing and the single render counted
    // comes from this change.
    w.ui->LAjuste1->setValue(1);
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestReactions)
#include "tst_reactions.moc"

// The batch command's CSV reader and how a row's cells go into a design.

#include "batch/batchplan.h"
#include "batch/csvreader.h"
#include "batch/rowcells.h"
#include "core/design.h"

#include <QtTest>

namespace {

// Used bare, this name gives messages with no folder in front; read() puts /orders/ before it and
// cuts that off the messages again.
const QString Csv = QStringLiteral("pedidos.csv");

// The project the rows go over: every kind of member set to something a
// cell can be seen to replace or keep.
RibbonSource project()
{
    RibbonSource p;
    p.file = QStringLiteral("base.prj");
    p.design.lengthCm = 100;
    p.design.heightCm = 10;
    p.design.orientation = 0;
    p.design.line1.text = QStringLiteral("BASE");
    p.design.line1.family = QStringLiteral("Base Family");
    p.design.line2.text = QStringLiteral("SECOND");
    p.design.picture1.enabled = 2;
    p.design.picture1.path = QStringLiteral("/pictures/base.png");
    return p;
}

// What one call of read() gave: the designs, the problems as text without the folder, and the
// returned flag.
struct Outcome
{
    std::vector<RibbonSource> ribbons;
    QStringList messages;
    bool ok = false;
};

// Runs CSV bytes over project() as though they had been read from /orders/pedidos.csv. The bytes
// are handed in, so no such file has to exist; the folder still matters, because relative picture
// paths are resolved against it.
Outcome read(const QByteArray &bytes)
{
    Outcome o;
    std::vector<BatchProblem> problems;
    o.ok = ribbonsFromCsv(QStringLiteral("/orders/") + Csv, bytes, project(), &o.ribbons, &problems);
    // Drops the first 8 characters, the length of /orders/, so that the expected messages can
    // start at pedidos.csv.
    for (const BatchProblem &p : problems)
        o.messages << p.text().mid(int(qstrlen("/orders/")));
    return o;
}

} // namespace

// The tests work at three levels. readCsv turns bytes into a header and rows, parseMeasureCell
// reads one number, and ribbonsFromCsv does the whole way from bytes to one design per row. A
// failure in readsRecords or numbersInCells is worth settling first, since appliesCells and
// refusesBadInput depend on the same reading.
class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void readsRecords_data();
    void readsRecords();
    void appliesCells_data();
    void appliesCells();
    void refusesBadInput_data();
    void refusesBadInput();
    void numbersInCells_data();
    void numbersInCells();
    void encodings_data();
    void encodings();
    void namedEncodingThatDoesNotFit();
    void blankRowsAndNamelessColumns();
    void leavesColumnsOut_data();
    void leavesColumnsOut();
    void unambiguousNumbers_data();
    void unambiguousNumbers();
};

void TestCsv::readsRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QStringList>("firstCells");

    QTest::newRow("comma, LF") << QByteArray("Texto1,CLargo\nHOLA,80\nADIOS,90\n") << ","
                               << QStringList{"Texto1", "CLargo"} << QList<int>{2, 3} << QStringList{"HOLA", "80"};
    // The byte order mark must not end up in the first header cell, where it would spoil the name
    // Texto1. With the semicolon as separator, 80,5 stays one cell and is still plain text at this
    // level.
    QTest::newRow("semicolon, CRLF, BOM, no final line end")
        << QByteArray("\xEF\xBB\xBFTexto1;CLargo\r\nHOLA;80,5\r\nADIOS;90") << ";" << QStringList{"Texto1", "CLargo"}
        << QList<int>{2, 3} << QStringList{"HOLA", "80,5"};
    QTest::newRow("quotes, doubled quotes, separators and a line break inside")
        << QByteArray("Texto1,Texto2\n\"Dijo \"\"s\xC3\xAD\"\", y\",\"dos\nl\xC3\xADneas\"\nFIN,\"\"\n") << ","
        << QStringList{"Texto1", "Texto2"} << QList<int>{2, 4}
        << QStringList{QString::fromUtf8("Dijo \"s\xC3\xAD\", y"), QString::fromUtf8("dos\nl\xC3\xADneas")};
    // The header decides the separator, and its quotes are removed from the name. The comma in the
    // data row is quoted and has no say.
    QTest::newRow("the separator is the first outside quotes on the header")
        << QByteArray("\"Texto1\";CLargo\n\"a,b\";3\n") << ";" << QStringList{"Texto1", "CLargo"} << QList<int>{2}
        << QStringList{"a,b", "3"};
    // Lines that are empty or hold just spaces are dropped after the last order, whichever line
    // end they have.
    QTest::newRow("blank lines at the end") << QByteArray("Texto1,CLargo\nHOLA,80\n\n  \r\n\n") << ","
                                            << QStringList{"Texto1", "CLargo"} << QList<int>{2}
                                            << QStringList{"HOLA", "80"};
    QTest::newRow("one column, a blank line in the middle is skipped")
        << QByteArray("Texto1\nUNO\n\nTRES\n") << "," << QStringList{"Texto1"} << QList<int>{2, 4}
        << QStringList{"UNO"};
    // The header has two tabs and one comma. Taking the comma would split it into two cells, with
    // a tab inside the first.
    QTest::newRow("tab, found more often than the comma in a name")
        << QByteArray("Texto1\tCLargo\tNotas, varias\nHOLA\t80\tx\n") << "\t"
        << QStringList{"Texto1", "CLargo", "Notas, varias"} << QList<int>{2} << QStringList{"HOLA", "80", "x"};
    QTest::newRow("a NUL byte does not end the text")
        << QByteArray("Texto1,CLargo\nA\0B,80\nC,90\n", 24) << "," << QStringList{"Texto1", "CLargo"} << QList<int>{2, 3}
        << QStringList{QString::fromUtf8("A\0B", 3), "80"};
    QTest::newRow("old Mac line ends") << QByteArray("Texto1,CLargo\rHOLA,80\rADIOS,90\r") << ","
                                       << QStringList{"Texto1", "CLargo"} << QList<int>{2, 3}
                                       << QStringList{"HOLA", "80"};
}

void TestCsv::readsRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(QStringList, header);
    QFETCH(QList<int>, lines);
    QFETCH(QStringList, firstCells);

    CsvTable table;
    QVector<CsvProblem> problems;
    QVERIFY(readCsv(bytes, &table, &problems));
    QVERIFY(problems.isEmpty());
    QCOMPARE(QString(table.separator), separator);
    QCOMPARE(table.header.cells, header);
    QCOMPARE(table.header.line, 1);
    QList<int> found;
    for (const CsvRecord &r : qAsConst(table.rows)) {
        found << r.line;
        // Rows handed out by readCsv match the header in length here, so later code can pair a
        // cell with its column by index.
        QCOMPARE(r.cells.size(), header.size());
    }
    // On a mismatch QCOMPARE leaves the function, so first() below is not reached with an empty
    // table as long as each data row expects at least one line.
    QCOMPARE(found, lines);
    QCOMPARE(table.rows.first().cells, firstCells);
}

// Each row runs one data line over project() and looks at one key afterwards. Some inputs carry a
// second column so that an empty cell does not make the whole row blank, which would get it
// skipped. That companion must be Texto1 or CLargo, because appliesCells allows for just those
// two.
void TestCsv::appliesCells_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    // Text is not trimmed, unlike measures, where the spaces around 7.25 below are ignored.
    QTest::newRow("text as it stands") << QByteArray("Texto1\n  Ana y Luis \n") << "Texto1" << QVariant("  Ana y Luis ");
    // Empty cells differ by kind: an empty text is a value and clears BASE, while an empty
    // measure, choice, family or picture means that the project's own value stays.
    QTest::newRow("an empty text cell empties the text") << QByteArray("Texto1,CLargo\n,5\n") << "Texto1" << QVariant("");
    QTest::newRow("an empty measure keeps the project's") << QByteArray("Texto1,CLargo\nX,\n") << "CLargo" << QVariant(100.0);
    QTest::newRow("a blank measure keeps the project's") << QByteArray("Texto1,CLargo\nX,  \n") << "CLargo" << QVariant(100.0);
    // The separator is a semicolon here, so the comma is free to be the decimal sign and 12,5
    // reads as 12.5.
    QTest::newRow("decimal comma") << QByteArray("CLargo;Texto1\n12,5;X\n") << "CLargo" << QVariant(12.5);
    QTest::newRow("decimal point, spaces around") << QByteArray("CAlto\n  7.25 \n") << "CAlto" << QVariant(7.25);
    // The reader does not limit a measure to a range; -500 reaches the design unchanged.
    QTest::newRow("beyond the box's range: the window brings it in") << QByteArray("LAjuste1\n-500\n") << "LAjuste1"
                                                                     << QVariant(-500.0);
    QTest::newRow("a family as it stands") << QByteArray("Fuente1\nDejaVu Sans\n") << "Fuente1" << QVariant("DejaVu Sans");
    QTest::newRow("an empty family keeps the project's") << QByteArray("Fuente1,Texto1\n,X\n") << "Fuente1"
                                                         << QVariant("Base Family");
    QTest::newRow("a choice by index") << QByteArray("Orientacion\n1\n") << "Orientacion" << QVariant(1);
    QTest::newRow("an empty choice keeps the project's") << QByteArray("Orientacion,Texto1\n,X\n") << "Orientacion"
                                                         << QVariant(0);
    QTest::newRow("a switch off") << QByteArray("IMGD\n0\n") << "IMGD" << QVariant(0);
    QTest::newRow("a switch on as 1") << QByteArray("Bold1\n1\n") << "Bold1" << QVariant(1);
    QTest::newRow("a picture beside the CSV") << QByteArray("IImagen1\nfotos/ana.png\n") << "IImagen1"
                                              << QVariant("/orders/fotos/ana.png");
    // The path is joined to the folder of the CSV and tidied as text: /orders/../comun/rosa.png
    // becomes /comun/rosa.png. The picture does not have to exist for this.
    QTest::newRow("a picture up from the CSV") << QByteArray("IImagen1\n../comun/rosa.png\n") << "IImagen1"
                                               << QVariant("/comun/rosa.png");
    QTest::newRow("an absolute picture") << QByteArray("IImagen1\n/srv/rosa.png\n") << "IImagen1" << QVariant("/srv/rosa.png");
    QTest::newRow("an empty picture keeps the project's") << QByteArray("IImagen1,Texto1\n,X\n") << "IImagen1"
                                                          << QVariant("/pictures/base.png");
}

void TestCsv::appliesCells()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    QFETCH(QVariant, value);

    const Outcome o = read(bytes);
    QVERIFY2(o.ok, qPrintable(o.messages.join(QLatin1Char('\n'))));
    QCOMPARE(o.ribbons.size(), size_t(1));
    const RibbonSource &r = o.ribbons.front();
    QCOMPARE(r.line, 2);
    QCOMPARE(r.file, QStringLiteral("/orders/pedidos.csv"));
    // The field found by key gives access to a member of any Design through measure, number or
    // string. The kind says which of the three applies, and Choice and Switch share number.
    const DesignField *field = findDesignField(key);
    QVERIFY(field);
    switch (field->kind) {
    case DesignFieldKind::Measure: QCOMPARE(field->measure(r.design), value.toDouble()); break;
    case DesignFieldKind::Choice:
    case DesignFieldKind::Switch: QCOMPARE(field->number(r.design), value.toInt()); break;
    default: QCOMPARE(field->string(r.design), value.toString()); break;
    }
    // Members the header does not name stay the project's.
    Design expected = project().design;
    // Copies the member under test from the result into a fresh project design. Its value was
    // already checked in the switch above, so nothing is hidden, and the final comparison is left
    // to judge the other members.
    field->kind == DesignFieldKind::Measure ? void(field->measure(expected) = field->measure(r.design))
        : field->kind == DesignFieldKind::Choice || field->kind == DesignFieldKind::Switch
        ? void(field->number(expected) = field->number(r.design))
        : void(field->string(expected) = field->string(r.design));
    // A companion column changes its own member too, so that value is taken over as well;
    // otherwise it would count as a stray change.
    if (bytes.contains("Texto1") && key != QLatin1String("Texto1"))
        expected.line1.text = r.design.line1.text;
    if (bytes.contains("CLargo") && key != QLatin1String("CLargo"))
        expected.lengthCm = r.design.lengthCm;
    QVERIFY(r.design == expected);
}

void TestCsv::refusesBadInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("messages");

    // Two good rows come before the bad one, and the call still fails: a single unusable cell
    // refuses the file as a whole.
    QTest::newRow("text in a measure") << QByteArray("Texto1;CLargo\nA;80\nB;90\nC;12,5 cm\n")
                                       << QStringList{"pedidos.csv:4: CLargo: \"12,5 cm\" is not a number"};
    QTest::newRow("every bad row is told")
        << QByteArray("CLargo,CAlto\nnan,3\n1e999,inf\n4,-\n")
        << QStringList{"pedidos.csv:2: CLargo: \"nan\" is not a number", "pedidos.csv:3: CLargo: \"1e999\" is not a number",
                       "pedidos.csv:3: CAlto: \"inf\" is not a number", "pedidos.csv:4: CAlto: \"-\" is not a number"};
    QTest::newRow("thousands separators") << QByteArray("CLargo;Texto1\n1.234,5;A\n")
                                          << QStringList{"pedidos.csv:2: CLargo: \"1.234,5\" is not a number"};
    // The upper end comes from the field itself: Posicion1 has three choices, so 3 is one too
    // many, and IOrientacion2 has two, so 2 is.
    QTest::newRow("a choice past its list") << QByteArray("Posicion1,IOrientacion2\n3,2\n")
                                            << QStringList{"pedidos.csv:2: Posicion1: \"3\" is not a choice from 0 to 2",
                                                           "pedidos.csv:2: IOrientacion2: \"2\" is not a choice from 0 to 1"};
    QTest::newRow("a choice that is no whole number") << QByteArray("Orientacion\n-1\n0.5\n")
                                                      << QStringList{"pedidos.csv:2: Orientacion: \"-1\" is not a choice from 0 to 1",
                                                                     "pedidos.csv:3: Orientacion: \"0.5\" is not a choice from 0 to 1"};
    QTest::newRow("a switch that is not 0, 1 or 2") << QByteArray("Bold1\ns\xC3\xAD\n3\n")
                                                    << QStringList{QString::fromUtf8("pedidos.csv:2: Bold1: \"s\xC3\xAD\" is not 0, 1 or 2"),
                                                                   "pedidos.csv:3: Bold1: \"3\" is not 0, 1 or 2"};
    // Columns are counted from 1 in messages, so Largo is column 2. The message also names the
    // option that skips it, which leavesColumnsOut tries out.
    QTest::newRow("an unknown key") << QByteArray("Texto1,Largo\nA,3\n")
                                    << QStringList{"pedidos.csv:1: Largo: column 2 is not a project key; --ignore-column Largo leaves it out"};
    // Keys are matched with regard to case. A name that differs only in case is still refused, but
    // the message suggests the right spelling.
    QTest::newRow("a key in the wrong case") << QByteArray("texto1\nA\n")
                                             << QStringList{"pedidos.csv:1: texto1: column 1 is not a project key (did you mean Texto1?); "
                                                            "--ignore-column texto1 leaves it out"};
    QTest::newRow("an empty header cell over data") << QByteArray("Texto1,,CLargo\nA,,3\nB,x,4\n")
                                                    << QStringList{"pedidos.csv:1: \"\": column 2 has no name but holds data (line 3)"};
    QTest::newRow("a key twice") << QByteArray("Texto1;CLargo;Texto1\nA;3;B\n")
                                 << QStringList{"pedidos.csv:1: Texto1: column 3 repeats column 1"};
    // The message names the first column left without a cell: two cells fill Texto1 and CLargo, so
    // CAlto is missing. It is not treated as an empty cell that would keep the project's value.
    QTest::newRow("a row short of cells") << QByteArray("Texto1,CLargo,CAlto\nA,3,4\nB,3\n")
                                          << QStringList{"pedidos.csv:3: CAlto: missing: the row has 2 cells and the header 3"};
    QTest::newRow("a row with cells to spare") << QByteArray("Texto1,CLargo\nA,3\nB,3,4\n")
                                               << QStringList{"pedidos.csv:3: 3 cells where the header has 2"};
    QTest::newRow("a quote never closed: the line where it opened")
        << QByteArray("Texto1,Texto2\nA,B\nC,\"D\nE\nF\n")
        << QStringList{"pedidos.csv:3: Texto2: the quoted cell is never closed"};
    QTest::newRow("text after a closing quote") << QByteArray("Texto1,Texto2\n\"A\"x,B\n")
                                                << QStringList{"pedidos.csv:2: Texto1: text after the closing quote"};
    // A single point before exactly three digits can be read two ways, so 1.200 could mean 1200 or
    // 1,2. It is refused rather than guessed, and the message writes the decimal reading with the
    // comma this file uses.
    QTest::newRow("ambiguous thousands among decimal commas")
        << QByteArray("Texto1;CLargo;CAlto\nA;1.200;10\nB;12.500;9,5\n")
        << QStringList{"pedidos.csv:2: CLargo: \"1.200\" is ambiguous: 1200 or 1,2; write the one meant without a thousands separator",
                       "pedidos.csv:3: CLargo: \"12.500\" is ambiguous: 12500 or 12,5; write the one meant without a thousands separator"};
    QTest::newRow("ambiguous thousands among decimal points")
        << QByteArray("Texto1,CLargo,CAlto\nA,\"1,200\",10.5\n")
        << QStringList{"pedidos.csv:2: CLargo: \"1,200\" is ambiguous: 1200 or 1.2; write the one meant without a thousands separator"};
    // The quoted 90,5 shows that decimals are written with a comma here, which makes the point in
    // 1.250 doubtful. Without such a cell, unambiguousNumbers takes 1.200 in a comma-separated
    // file as 1.2.
    QTest::newRow("decimal commas in a comma-separated file make a point ambiguous")
        << QByteArray("Texto1,CLargo,CAlto\nA,\"90,5\",1.250\n")
        << QStringList{"pedidos.csv:2: CAlto: \"1.250\" is ambiguous: 1250 or 1,25; write the one meant without a thousands separator"};
    // The first row has three empty cells under a header of two, and no complaint about the number
    // of cells is expected: blank rows are set aside before that check.
    QTest::newRow("rows of empty cells only") << QByteArray("Texto1;CLargo\n;;\n;\n")
                                              << QStringList{"pedidos.csv:1: no rows under the header"};
    QTest::newRow("a header and nothing else") << QByteArray("Texto1,CLargo\n\n")
                                               << QStringList{"pedidos.csv:1: no rows under the header"};
    QTest::newRow("empty") << QByteArray() << QStringList{"pedidos.csv:1: no header line"};
    QTest::newRow("an empty header line") << QByteArray("\nA\n") << QStringList{"pedidos.csv:1: the header line is empty"};
}

void TestCsv::refusesBadInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, messages);

    const Outcome o = read(bytes);
    QVERIFY(!o.ok);
    // The whole list is compared, so an extra message, a missing one or a change in their order
    // fails the row.
    QCOMPARE(o.messages, messages);
}

// Covers what one measure cell may hold: an optional sign, digits and at most one point or comma,
// with blanks around it. For refused cells the value column is just a filler.
void TestCsv::numbersInCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");

    QTest::newRow("whole") << "12" << true << 12.0;
    QTest::newRow("point") << "12.5" << true << 12.5;
    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("signs") << "-0,25" << true << -0.25;
    QTest::newRow("plus") << "+3" << true << 3.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing comma") << "5," << true << 5.0;
    QTest::newRow("tabs and spaces") << "\t 8 " << true << 8.0;
    // 300 nines come to about 1e300, which a double can hold, while 400 nines pass its largest
    // value of about 1.8e308 and must be refused, not turned into infinity.
    QTest::newRow("huge but finite") << QString(300, QLatin1Char('9')) << true << 1e300;
    QTest::newRow("beyond a double") << QString(400, QLatin1Char('9')) << false << 0.0;
    // An exponent is refused even though 1e3 would fit a double easily.
    QTest::newRow("exponent") << "1e3" << false << 0.0;
    QTest::newRow("unit") << "12 cm" << false << 0.0;
    QTest::newRow("two separators") << "1.2.3" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("space inside") << "1 000" << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
}

void TestCsv::numbersInCells()
{
    QFETCH(QString, cell);
    QFETCH(bool, number);
    QFETCH(double, value);

    // No accepted row expects -1, so a call that returned true without storing a number would be
    // noticed.
    double parsed = -1;
    QCOMPARE(parseMeasureCell(cell, &parsed), number);
    if (number)
        QVERIFY2(qFuzzyCompare(parsed, value), qPrintable(QString::number(parsed)));
}

void TestCsv::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("guessed");

    const QString header = QStringLiteral("Texto1;Texto2\r\n");
    const QString row = QStringLiteral("Con cariño;Tus compañeros de Talleres Mecánicos Hermanos Fernández\r\n");
    const QString text = header + row;
    // Writes the byte order mark and then two bytes for each UTF-16 unit by hand, so the result
    // does not depend on the byte order of the machine. The ñ, U+00F1, becomes F1 00 in
    // little-endian order and 00 F1 in the other.
    const auto utf16 = [](const QString &t, bool littleEndian) {
        QByteArray out(littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
        for (const QChar c : t) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            out += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
        }
        return out;
    };
    // The same text with tabs for semicolons, so the test must find the separator after decoding
    // and still end with the same cells.
    QString tabbed = text;
    tabbed.replace(QLatin1Char(';'), QLatin1Char('\t'));
    QTest::newRow("UTF-8") << text.toUtf8() << QString() << "UTF-8" << false;
    QTest::newRow("UTF-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << QString() << "UTF-8"
                                                  << false;
    QTest::newRow("UTF-16LE, tab-separated (Unicode text)") << utf16(tabbed, true) << QString() << "UTF-16" << false;
    QTest::newRow("UTF-16BE") << utf16(text, false) << QString() << "UTF-16" << false;
    // The accented letters used here have the same codes in Latin-1 and Windows-1252. Alone, a
    // byte such as F1 for ñ is not valid UTF-8, so the reader falls back to Windows-1252 and marks
    // that as a guess.
    QTest::newRow("Windows-1252 said as a guess") << text.toLatin1() << QString() << "windows-1252" << true;
    // These are the same bytes as in the row above, but the name was given, so the result is no
    // longer a guess.
    QTest::newRow("named: ISO-8859-15") << text.toLatin1() << "ISO-8859-15" << "ISO-8859-15" << false;
    // Dropping the first two bytes takes away the mark, which leaves the given name as the
    // statement of the byte order.
    QTest::newRow("named: UTF-16LE without a mark") << utf16(text, true).mid(2) << "UTF-16LE" << "UTF-16LE" << false;
}

void TestCsv::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    QFETCH(QString, encoding);
    QFETCH(bool, guessed);

    CsvTable table;
    QVector<CsvProblem> problems;
    QVERIFY(readCsv(bytes, &table, &problems, named));
    QCOMPARE(table.encoding, encoding);
    QCOMPARE(table.encodingGuessed, guessed);
    // Header and row are the same in every case, so a wrong decoding shows up as damaged accents
    // or a mark stuck to Texto1.
    QCOMPARE(table.header.cells, (QStringList{"Texto1", "Texto2"}));
    QCOMPARE(table.rows.size(), 1);
    QCOMPARE(table.rows.first().cells,
             (QStringList{QStringLiteral("Con cariño"), QStringLiteral("Tus compañeros de Talleres Mecánicos Hermanos Fernández")}));
}

void TestCsv::namedEncodingThatDoesNotFit()
{
    CsvTable table;
    QVector<CsvProblem> problems;
    QVERIFY(!readCsv(QByteArray("Texto1\nA\nLatin-1 \xE1\n\xC0\xAF overlong\n\xED\xA0\x80 surrogate\n"), &table, &problems,
                     QStringLiteral("utf-8")));
    QStringList lines;
    for (const CsvProblem &p : qAsConst(problems))
        lines << QStringLiteral("%1: %2").arg(p.line).arg(p.why);
    QCOMPARE(lines, (QStringList{"3: not UTF-8 text", "4: not UTF-8 text", "5: not UTF-8 text"}));
}

void TestCsv::blankRowsAndNamelessColumns()
{
    // As a spreadsheet saves it: empty columns past the last used one, a
    // blank row amid the orders and rows of separators at the end.
    CsvReadNotes notes;
    std::vector<RibbonSource> ribbons;
    std::vector<BatchProblem> problems;
    const QByteArray bytes("Texto1;CLargo;;\r\nA;80;;\r\n;;;\r\n\r\nB;90;;\r\n;;;\r\n;;;\r\n");
    // The two nameless columns pass because no row holds anything in them; refusesBadInput has the
    // case where one does.
    QVERIFY(ribbonsFromCsv(Csv, bytes, project(), &ribbons, &problems, CsvReadChoice(), &notes));
    QVERIFY(problems.empty());
    QCOMPARE(int(ribbons.size()), 2);
    QCOMPARE(ribbons[0].line, 2);
    QCOMPARE(ribbons[1].line, 5);
    QCOMPARE(ribbons[1].design.lengthCm, 90.0);
    QCOMPARE(notes.blankLines, (QVector<int>{3, 6, 7}));
}

// Every row uses the same CSV with two columns that are not project keys, Cliente and Teléfono,
// and varies what the caller asks to leave out.
void TestCsv::leavesColumnsOut_data()
{
    QTest::addColumn<QStringList>("ignored");
    QTest::addColumn<bool>("unknown");
    QTest::addColumn<QStringList>("messages");
    // Names to ignore are matched without regard to case, accented letters included, so TELÉFONO
    // covers Teléfono. Project keys, by contrast, must match exactly.
    QTest::newRow("named") << QStringList{"Cliente", "TELÉFONO"} << false << QStringList();
    QTest::newRow("all unknown") << QStringList() << true << QStringList();
    QTest::newRow("one named, one left") << QStringList{"cliente"} << false
                                         << QStringList{QStringLiteral("pedidos.csv:1: Teléfono: column 3 is not a project key; "
                                                                       "--ignore-column Teléfono leaves it out")};
    QTest::newRow("a project key left out too") << QStringList{"Cliente", "Teléfono", "CLargo"} << false << QStringList();
}

void TestCsv::leavesColumnsOut()
{
    QFETCH(QStringList, ignored);
    QFETCH(bool, unknown);
    QFETCH(QStringList, messages);
    CsvReadChoice choice;
    choice.columns.ignored = ignored;
    choice.columns.ignoreUnknown = unknown;
    std::vector<RibbonSource> ribbons;
    std::vector<BatchProblem> problems;
    const bool ok = ribbonsFromCsv(Csv, QStringLiteral("Texto1;Cliente;Teléfono;CLargo\nA;Ruiz;600 000 000;80\n").toUtf8(),
                                   project(), &ribbons, &problems, choice);
    QStringList found;
    for (const BatchProblem &p : problems)
        found << p.text();
    QCOMPARE(found, messages);
    QCOMPARE(ok, messages.isEmpty());
    if (ok) {
        QCOMPARE(ribbons.front().design.line1.text, QStringLiteral("A"));
        // Leaving out CLargo drops its 80, and the project's length of 100 stays. With
        // ignoreUnknown alone the column is a known key and is still read.
        QCOMPARE(ribbons.front().design.lengthCm, ignored.contains(QStringLiteral("CLargo")) ? 100.0 : 80.0);
    }
}

// These are the counterparts to the ambiguous rows of refusesBadInput: similar cells where nothing
// in the file speaks for a thousands separator, so the number is taken.
void TestCsv::unambiguousNumbers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("length");
    QTest::newRow("decimal comma, semicolons") << QByteArray("CLargo;Texto1\n1,200;A\n") << 1.2;
    QTest::newRow("decimal point, commas") << QByteArray("CLargo,Texto1\n1.200,A\n") << 1.2;
    // One digit after the point cannot be a group of thousands, so 90.5 is clear even where
    // semicolons separate the cells.
    QTest::newRow("a point before other than three digits") << QByteArray("CLargo;Texto1\n90.5;A\n") << 90.5;
    QTest::newRow("four digits") << QByteArray("CLargo;Texto1\n1200;A\n") << 1200.0;
}

void TestCsv::unambiguousNumbers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, length);
    const Outcome o = read(bytes);
    QVERIFY2(o.ok, qPrintable(o.messages.join(QLatin1Char('\n'))));
    QCOMPARE(o.ribbons.front().design.lengthCm, length);
}

// No widgets are used, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"

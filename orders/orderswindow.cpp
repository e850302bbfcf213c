/*
 * Runs the window in which ribbon orders are listed, edited, previewed, printed, proofed, imported
 * and exported. The orders on screen live in `shown`, which reload() replaces. Typing changes
 * `shown` at once and reaches the book later, through pendingSaveId and saveTimer, so flushSave()
 * has to come before a reload, and pollBook() holds back while a save waits. Undo entries hold an
 * order's content before and after and put it back through applyContent(). seenChanges is the
 * book's change count last taken in, and -1 makes the next poll reload.
 */
#include "orders/orderswindow.h"
#include "orders/booksettingsdialog.h"
#include "orders/formtexts.h"
#include "ui_orderswindow.h"

#include "batch/batchoutput.h"
#include "book/orderdesign.h"
#include "core/design.h"
#include "core/jsonfile.h"
#include "core/languagefile.h"
#include "core/ribbonpainter.h"
#include "core/safefile.h"
#include "print/printjob.h"
#include "app/mainwindow.h"
#include "app/phrasecompleter.h"
#include "app/spellingmarks.h"
#include "app/spellingstatus.h"
#include "core/phrasebook.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSqlDriver>
#include <QStyle>
#include <QTreeWidgetItem>
#include <QUrl>

namespace {

// Both roles sit in column 0 of a row: the order's id, and the ribbon's position within its order,
// which is -1 on the order's own row.
const int OrderIdRole = Qt::UserRole;
const int RibbonIndexRole = Qt::UserRole + 1;

// A day's spreadsheet is far smaller; still a bound on what is read.
const qint64 MaxCsvBytes = qint64(64) * 1024 * 1024;

// Says which editor an undo entry came from. Counting starts at 1 because 0 marks the entries that
// change a whole order (new, duplicate, second ribbon), which OrderEdit::id() keeps from merging.
enum Field { Customer = 1, Phone, Place, Address, Note, Due, Text1, Text2, Length, Height, Project };

// One edit of an order: the content before and after. Typing into one
// field of one ribbon is one entry, not one per key.
class OrderEdit : public QUndoCommand
{
public:
    // `applied`: the change is on screen already (typing); the push then
    // leaves it as it is.
    // `alone`: a step of its own, never merged with the typing around it.
    OrderEdit(OrdersWindow *window, std::shared_ptr<OrdersWindow::Ref> ref, std::optional<Order> before,
              std::optional<Order> after, int field, int ribbonIndex, bool applied, bool alone = false)
        : applied(applied)
        , alone(alone)
        , window(window)
        , ref(std::move(ref))
        , before(std::move(before))
        , after(std::move(after))
        , field(field)
        , ribbonIndex(ribbonIndex)
    {
    }

    // QUndoStack::push() calls redo() straight away. For typed text applyContent() has already run
    // by then, so that first call only drops the flag; a redo after an undo does the work.
    void redo() override
    {
        if (applied) {
            applied = false;
            return;
        }
        // `typing` is false here and in undo(), so the content is saved to the book and the list
        // reloaded rather than left to the save timer.
        window->applyContent(ref, after, false, ribbonIndex);
    }
    void undo() override { window->applyContent(ref, before, false, ribbonIndex); }
    // The stack offers two commands for merging only when their ids are equal and not -1.
    // CancelRibbons keeps the default -1, which is why the cast in mergeWith() can count on an
    // OrderEdit.
    int id() const override { return field == 0 || alone ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *o = static_cast<const OrderEdit *>(other);
        if (o->ref != ref || o->field != field || o->ribbonIndex != ribbonIndex)
            return false;
        // Only `after` moves on, while `before` stays that of the first key. Typing "Ana" into an
        // empty customer gives "A", "An", "Ana" in one entry, and a single undo returns to the
        // empty field.
        after = o->after;
        return true;
    }

private:
    bool applied;
    bool alone;
    OrdersWindow *window;
    // Shared by the entries of one order. When an undone creation is redone the order gets a new
    // id, and applyContent() writes it here, so the other entries still reach the right order.
    std::shared_ptr<OrdersWindow::Ref> ref;
    // Empty means the order did not exist at that point: undoing a creation hands this to
    // applyContent(), which then removes the order.
    std::optional<Order> before;
    std::optional<Order> after;
    int field;
    // -1 for fields of the order itself; applyContent() makes it the current row, so an undo also
    // brings the user back to what was changed.
    int ribbonIndex;
};

// The undo step for cancelling. It keeps the ribbon ids chosen at the time, so undo and redo act
// on those whatever is selected later. Pushing it runs redo(), which is where the cancelling
// happens.
class CancelRibbons : public QUndoCommand
{
public:
    CancelRibbons(OrdersWindow *window, std::vector<qint64> ids)
        : window(window)
        , ids(std::move(ids))
    {
    }
    void redo() override
    {
        window->book().cancelRibbons(ids);
        window->pollBook();
    }
    void undo() override
    {
        window->book().restoreRibbons(ids);
        window->pollBook();
    }

private:
    OrdersWindow *window;
    std::vector<qint64> ids;
};

// The content of `from` over `to`, ribbon by ribbon in order: ids and
// statuses stay those of the book.
void copyContent(const Order &from, Order *to)
{
    to->customer = from.customer;
    to->phone = from.phone;
    to->due = from.due;
    to->place = from.place;
    to->address = from.address;
    to->note = from.note;
    std::vector<OrderRibbon> ribbons;
    for (size_t i = 0; i < from.ribbons.size(); ++i) {
        // Matching is by position. With two ribbons in `from` and one in `to`, the first keeps its
        // id and status and the second starts as a default ribbon; with one against two, the
        // second is dropped, which is how undoing a second ribbon takes it away.
        OrderRibbon r = i < to->ribbons.size() ? to->ribbons[i] : OrderRibbon();
        const OrderRibbon &f = from.ribbons[i];
        r.project = f.project;
        r.text1 = f.text1;
        r.text2 = f.text2;
        r.lengthCm = f.lengthCm;
        r.heightCm = f.heightCm;
        r.picture1 = f.picture1;
        r.picture2 = f.picture2;
        r.cells = f.cells;
        r.importProblem = f.importProblem;
        ribbons.push_back(r);
    }
    to->ribbons = ribbons;
}

} // namespace

OrdersWindow::OrdersWindow(const QString &folderPath, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::OrdersWindow)
    , folderPath(folderPath)
    , submission(new CupsPrintSubmission)
{
    // The folder comes first: the language code, the printer choice and the project list below are
    // all taken from its configuration.
    folder = readWorkingFolder(folderPath, QFontDatabase().families());
    languageCode = languageCodeForIndex(folder.configuration.languageIndex);
    language = readJsonObjectFile(folderPath + QLatin1Char('/') + languageCode + QStringLiteral(".lng"));
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tesvalun.png")));
    ui->Pedidos->setColumnCount(5);
    // Setting the date may already call on_Dia_dateChanged(); no book is open yet, so reload()
    // returns without doing anything.
    ui->Dia->setDate(QDate::currentDate());
    ui->Entrega->setDateTime(QDateTime::currentDateTime());
    ui->Vista->installEventFilter(this);
    applyLanguage();

    // The window's own aids to the two texts: the sayings as the user
    // types, the unknown words underlined once the typing pauses.
    phrases1 = new PhraseCompleter(ui->Texto1);
    phrases2 = new PhraseCompleter(ui->Texto2);
    spelling = new SpellingStatus(ui->statusbar, {ui->Texto1, ui->Texto2}, this);
    marks1 = new SpellingMarks(spelling, ui->Texto1, 1, languageCode);
    marks2 = new SpellingMarks(spelling, ui->Texto2, 2, languageCode);
    // The flag is taken by the next edit(), which makes the correction an undo step apart from the
    // typing before and after it.
    for (SpellingMarks *marks : {marks1, marks2})
        connect(marks, &SpellingMarks::correcting, this, [this] { correcting = true; });
    useTextAids();
    spelling->start();

    const QString printer = printerToUse(nullptr);
    // Without a usable printer the screen resolution is taken, so the ribbon checks still have a
    // figure to plan with.
    resolution = printer.isEmpty() ? QPrinter(QPrinter::ScreenResolution).resolution()
                                   : RibbonPrintJob(printer, QString()).resolution();

    ui->Proyecto->addItem(QStringLiteral("Tesvalun.cnf"));
    const QDir projects(folder.configuration.prjPath);
    for (const QString &name : projects.entryList({QStringLiteral("*.prj")}, QDir::Files, QDir::Name))
        ui->Proyecto->addItem(QDir(folderPath).relativeFilePath(projects.filePath(name)));

    flagTimer.setSingleShot(true);
    // A zero interval fires once the waiting events are handled, so the checks in flagSome() run
    // between the user's actions instead of ahead of them.
    flagTimer.setInterval(0);
    connect(&flagTimer, &QTimer::timeout, this, &OrdersWindow::flagSome);
    saveTimer.setSingleShot(true);
    // Each key starts the timer again, so the order is written once typing has paused for 400 ms
    // and not once per key.
    saveTimer.setInterval(400);
    connect(&saveTimer, &QTimer::timeout, this, &OrdersWindow::flushSave);
    // Another program's change shows within a second or two.
    pollTimer.setInterval(1000);
    connect(&pollTimer, &QTimer::timeout, this, &OrdersWindow::pollBook);
    jobTimer.setInterval(3000);
    connect(&jobTimer, &QTimer::timeout, this, [this]() {
        if (orderBook.isOpen() && followJobs(orderBook, *submission) > 0)
            pollBook();
    });
}

// An edit still waiting for the save timer is written here; closing the window within the pause
// would otherwise lose it.
OrdersWindow::~OrdersWindow()
{
    flushSave();
}

QString OrdersWindow::text(const char *key) const
{
    return languageText(language, QLatin1String(key));
}

void OrdersWindow::applyLanguage()
{
    setWindowTitle(text("PedTitulo"));
    applyFormTexts(this, language, QStringLiteral("Ped"));
    ui->actionDeshacer->setText(text("PedDeshacer"));
    ui->actionRehacer->setText(text("PedRehacer"));
    ui->Largo->setSpecialValueText(text("PedDelProyecto"));
    ui->Alto->setSpecialValueText(text("PedDelProyecto"));
    ui->Pedidos->setHeaderLabels(text("PedColumnas").split(QLatin1Char('|')));
}

// On failure the message is filled in and the function returns before the list is loaded or the
// timers are started. on_LibroPedidos_clicked() calls it again when the book settings have been
// accepted.
bool OrdersWindow::openBook(QString *message)
{
    BookLocation location;
    QString why;
    if (!readBookLocation(folderPath, &location, &why)) {
        *message = text("PedErrorLibro").arg(bookSettingsPath(folderPath), why);
        return false;
    }
    const QString path = location.describe();
    if (!orderBook.open(location)) {
        switch (orderBook.error()) {
        case BookError::Newer:
            *message = text("PedLibroNuevo").arg(path).arg(orderBook.fileSchemaVersion());
            break;
        case BookError::NotABook:
            *message = text("PedNoLibro").arg(path, orderBook.errorDetail());
            break;
        default:
            *message = text("PedErrorLibro").arg(path, orderBook.errorDetail());
        }
        return false;
    }
    if (recoverInterruptedClaims(orderBook, text("PedInterrumpida")) > 0)
        say(text("PedHayInterrumpidas"));
    // Read after the recovery and before the reload: what the recovery wrote is then already in
    // the list, and a change that lands between these two lines differs from this count and is
    // caught by the next poll.
    seenChanges = orderBook.changeCount();
    reload();
    // The first ribbon of the day is in the preview from the start.
    if (!shown.empty() && !shown.front().ribbons.empty())
        selectRibbon(shown.front().id, 0);
    // A server's notices show another computer's change at once; the
    // polling stays for SQLite and for notices missed while disconnected.
    if (QSqlDriver *notices = orderBook.changeNotices())
        connect(notices, QOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>::of(
                             &QSqlDriver::notification),
                this, &OrdersWindow::pollBook);
    pollTimer.start();
    jobTimer.start();
    return true;
}

// Gives both text fields the sayings of the phrase book and sets the spelling language. Lines that
// could not be read don't stop this: the entries that were read are used, and the status bar names
// the first problem, where a line number of 0 or less stands for the file as a whole.
void OrdersWindow::useTextAids()
{
    const BookLines lines = readBookFile(phraseBookPath(folderPath, languageCode));
    const PhraseBook book(lines.entries);
    phrases1->setBook(book);
    phrases2->setBook(book);
    spelling->setLanguage(languageCode);
    if (!lines.problems.empty()) {
        const BookLineProblem &first = lines.problems.front();
        const QString name = QFileInfo(phraseBookPath(folderPath, languageCode)).fileName();
        say(first.line > 0 ? text("FrasesLineaOmitida").arg(name, QString::number(first.line))
                           : text("FrasesIlegible").arg(name));
    }
}

// Adds the current ribbon's two texts to the phrase book. Texts already there are skipped, and a
// single unknown word refuses the whole addition, so the file is written with every new saying or
// not touched by this call.
void OrdersWindow::on_AlLibroFrases_clicked()
{
    const Order *o = currentOrder();
    // A selected order row has currentRibbon -1 and stands for the first ribbon, the one
    // fillEditors() shows. An order without ribbons fails the size check below.
    const int index = o ? std::max(0, currentRibbon) : -1;
    if (!o || index >= int(o->ribbons.size()))
        return;
    const OrderRibbon &r = o->ribbons[size_t(index)];
    const QString path = phraseBookPath(folderPath, languageCode);
    const QString name = QFileInfo(path).fileName();
    // Only what the book lacks, compared as the matching compares: a
    // saying kept twice would be offered twice.
    const BookLines lines = readBookFile(path);
    QStringList known;
    for (const QString &saying : lines.entries)
        known << foldForMatching(saying);
    QStringList sayings;
    for (const QString &t : {r.text1, r.text2}) {
        // Outer blanks go and inner runs become one, so "  Tus   hijos " is kept as "Tus hijos".
        const QString saying = t.simplified();
        if (!saying.isEmpty() && !known.contains(foldForMatching(saying))) {
            sayings << saying;
            // Added to the known ones at once, so that the same words in both texts are stored a
            // single time.
            known << foldForMatching(saying);
        }
    }
    if (sayings.isEmpty()) {
        say(text("PedFrasesYaEstan").arg(name));
        return;
    }
    // The book's words count as known: a misspelt saying would teach the
    // spelling its mistake and be offered on every ribbon after.
    QStringList unknown;
    for (const QString &saying : qAsConst(sayings))
        unknown << spelling->unknownWords(saying);
    if (!unknown.isEmpty()) {
        unknown.removeDuplicates();
        say(text("PedFrasesConErrores").arg(unknown.join(QStringLiteral(", "))));
        return;
    }
    QString why;
    if (!appendToBookFile(path, QDate::currentDate().toString(Qt::ISODate), sayings, &why)) {
        say(text("PedFrasesNoAnadidas").arg(path, why));
        return;
    }
    // Read back from the file instead of adding to the old list, so the completers offer what the
    // file now holds.
    const BookLines after = readBookFile(path);
    phrases1->setBook(PhraseBook(after.entries));
    phrases2->setBook(PhraseBook(after.entries));
    // The book's words are the shop's: they are no mistake any more.
    spelling->acceptWords(sayings);
    say(text("PedFrasesAnadidas").arg(name));
}

void OrdersWindow::setPrintSubmission(std::unique_ptr<PrintSubmission> s)
{
    submission = std::move(s);
}

void OrdersWindow::say(const QString &message)
{
    ui->statusbar->showMessage(message);
}

// Replaces `shown` with the chosen day or the overdue orders and rebuilds the list. Unsaved typing
// lives only in `shown`, so callers flush it first or, like pollBook(), don't come here while a
// save waits. Pointers from shownOrder() are no longer valid afterwards.
void OrdersWindow::reload()
{
    if (!orderBook.isOpen())
        return;
    if (ui->Atrasados->isChecked())
        shown = orderBook.overdueOrders(QDateTime::currentDateTime());
    else
        shown = orderBook.ordersOfDay(ui->Dia->date());
    // An order stays in the list when hasUnprinted() holds for it, and then with all its ribbons,
    // the printed ones included.
    if (ui->SinImprimir->isChecked())
        shown.erase(std::remove_if(shown.begin(), shown.end(), [](const Order &o) { return !o.hasUnprinted(); }),
                    shown.end());
    fillList();
}

// Reloads when the book's change count differs from the one last seen. It serves the timer and the
// server's notices, and also the window's own actions, which set seenChanges to -1 first: negative
// counts are turned away below, so -1 cannot equal a count that gets as far as the comparison.
void OrdersWindow::pollBook()
{
    // A reload now would throw away the text still waiting in `shown`. seenChanges is left as it
    // was, so the change is noticed at a later poll.
    if (pendingSaveId != 0)
        return;
    // Also what brings a lost server connection back.
    const qint64 count = orderBook.changeCount();
    if (count < 0) {
        // The day on screen stays as it was rather than emptied.
        if (orderBook.error() == BookError::Disconnected)
            say(text("PedSinConexion").arg(orderBook.location().describe()));
        return;
    }
    if (count == seenChanges)
        return;
    seenChanges = count;
    reload();
}

// Collects what is wrong with one ribbon: first the lines noted at import, then the planner's
// problems, then its warnings. The planner takes orders, so the ribbon is wrapped in one made up
// for the purpose.
QStringList OrdersWindow::ribbonProblems(const OrderRibbon &ribbon) const
{
    QStringList out;
    if (!ribbon.importProblem.isEmpty())
        out << ribbon.importProblem.split(QLatin1Char('\n'));
    std::vector<RunRibbon> planned;
    std::vector<BatchProblem> problems;
    std::vector<BatchProblem> warnings;
    Order one;
    one.ribbons.push_back(ribbon);
    // The copy counts as pending whatever its real status, so a ribbon already printed is checked
    // in the same way as a new one.
    one.ribbons.back().status = RibbonStatus::Pending;
    // The check's findings, as the batch command words them.
    planOrderRibbons({one}, {}, folder, resolution, true, &planned, &problems, &warnings);
    for (const BatchProblem &p : problems)
        out << (p.key.isEmpty() ? p.why : p.key + QStringLiteral(": ") + p.why);
    for (const BatchProblem &p : warnings)
        out << (p.key.isEmpty() ? p.why : p.key + QStringLiteral(": ") + p.why);
    return out;
}

// Rebuilds the tree from `shown` and finds the current row again by order id and ribbon index. If
// that row is gone, because of another day or a filter, the current order is cleared, and the
// editors and the preview are emptied with it.
void OrdersWindow::fillList()
{
    // Clearing the tree and setting the current item both emit selection signals. The flag makes
    // on_Pedidos_itemSelectionChanged() ignore them; it would otherwise overwrite currentOrderId
    // before the row is found again.
    loading = true;
    unflagged.clear();
    ui->Pedidos->clear();
    const bool overdue = ui->Atrasados->isChecked();
    QTreeWidgetItem *select = nullptr;
    for (const Order &o : shown) {
        auto *top = new QTreeWidgetItem(ui->Pedidos);
        top->setText(0, o.due.toString(overdue ? QStringLiteral("dd/MM HH:mm") : QStringLiteral("HH:mm")));
        top->setText(1, o.customer);
        top->setText(2, o.place);
        int printed = 0;
        for (const OrderRibbon &r : o.ribbons)
            printed += r.status == RibbonStatus::Printed || r.status == RibbonStatus::Sent ? 1 : 0;
        // Ribbons printed or sent against all of the order's: one Printed, one Sent and one Failed
        // give "2/3".
        top->setText(4, QStringLiteral("%1/%2").arg(printed).arg(o.ribbons.size()));
        top->setData(0, OrderIdRole, o.id);
        top->setData(0, RibbonIndexRole, -1);
        if (o.id == currentOrderId && currentRibbon < 0)
            select = top;
        for (size_t i = 0; i < o.ribbons.size(); ++i) {
            const OrderRibbon &r = o.ribbons[i];
            auto *child = new QTreeWidgetItem(top);
            child->setText(3, r.text2.isEmpty() ? r.text1 : r.text1 + QStringLiteral(" / ") + r.text2);
            QString status = text(statusKey(r.status));
            if (r.status == RibbonStatus::Failed && !r.failure.isEmpty())
                status += QStringLiteral(": ") + r.failure;
            child->setText(4, status);
            child->setData(0, OrderIdRole, o.id);
            child->setData(0, RibbonIndexRole, int(i));
            // Checks not remembered are made after the list shows, a few
            // rows at a time, so that a day opens at once.
            const auto known = problemCache.find(r.id);
            if (r.status != RibbonStatus::Cancelled) {
                // A remembered result counts only while the ribbon's content is still the one that
                // was checked; after an edit the row goes to flagSome() again.
                if (known != problemCache.end() && known->second.first.sameContent(r))
                    flagItem(child, known->second.second);
                else
                    unflagged.emplace_back(o.id, int(i));
            }
            if (o.id == currentOrderId && int(i) == currentRibbon)
                select = child;
        }
    }
    if (!unflagged.empty())
        flagTimer.start();
    ui->Pedidos->expandAll();
    for (int c = 0; c < 5; ++c)
        ui->Pedidos->resizeColumnToContents(c);
    if (select)
        ui->Pedidos->setCurrentItem(select);
    loading = false;
    if (!select) {
        currentOrderId = 0;
        currentRibbon = -1;
    }
    fillEditors();
    showPreview();
}

// Results are kept by ribbon id together with the content they were made for, so an edited ribbon
// is checked anew without anything having to clear the cache. A ribbon with id 0 is not
// remembered, since every unsaved ribbon would share that key.
QStringList OrdersWindow::cachedProblems(const OrderRibbon &ribbon)
{
    const auto known = problemCache.find(ribbon.id);
    if (known != problemCache.end() && known->second.first.sameContent(ribbon))
        return known->second.second;
    const QStringList problems = ribbonProblems(ribbon);
    if (ribbon.id != 0)
        problemCache[ribbon.id] = {ribbon, problems};
    return problems;
}

void OrdersWindow::flagItem(QTreeWidgetItem *item, const QStringList &problems)
{
    if (problems.isEmpty())
        return;
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    item->setIcon(0, warning);
    // Column 0 is empty on a ribbon's row, so the first problem is shown there and the full list
    // goes in the tooltip. The icon on the parent shows the trouble even when the order is folded
    // up.
    item->setText(0, problems.first());
    item->setToolTip(0, problems.join(QLatin1Char('\n')));
    if (item->parent())
        item->parent()->setIcon(0, warning);
}

// Checks at most four waiting ribbons and starts the timer again if some are left. Ten waiting
// ribbons take three rounds of 4, 4 and 2. An entry whose order or ribbon is no longer shown is
// passed over but uses up one of the four.
void OrdersWindow::flagSome()
{
    for (int n = 0; n < 4 && !unflagged.empty(); ++n) {
        const auto next = unflagged.front();
        unflagged.erase(unflagged.begin());
        const Order *o = shownOrder(next.first);
        if (!o || next.second >= int(o->ribbons.size()))
            continue;
        const QStringList problems = cachedProblems(o->ribbons[size_t(next.second)]);
        for (int t = 0; t < ui->Pedidos->topLevelItemCount(); ++t) {
            QTreeWidgetItem *top = ui->Pedidos->topLevelItem(t);
            if (top->data(0, OrderIdRole).toLongLong() == next.first && top->child(next.second))
                flagItem(top->child(next.second), problems);
        }
    }
    if (!unflagged.empty())
        flagTimer.start();
}

// A negative index picks the order's own row. False means that the order, or a ribbon at that
// position, is not in the list, and the selection is then left alone.
bool OrdersWindow::selectRibbon(qint64 orderId, int ribbonIndex)
{
    for (int t = 0; t < ui->Pedidos->topLevelItemCount(); ++t) {
        QTreeWidgetItem *top = ui->Pedidos->topLevelItem(t);
        if (top->data(0, OrderIdRole).toLongLong() != orderId)
            continue;
        QTreeWidgetItem *item = ribbonIndex < 0 ? top : top->child(ribbonIndex);
        if (!item)
            return false;
        ui->Pedidos->clearSelection();
        ui->Pedidos->setCurrentItem(item);
        item->setSelected(true);
        return true;
    }
    return false;
}

// The pointer leads into `shown` and is good only until the next reload(). Null when the order is
// not on screen.
Order *OrdersWindow::shownOrder(qint64 id)
{
    for (Order &o : shown)
        if (o.id == id)
            return &o;
    return nullptr;
}

Order *OrdersWindow::currentOrder()
{
    return currentOrderId ? shownOrder(currentOrderId) : nullptr;
}

// Finds the order's existing ref, so that typing merges: mergeWith() compares the pointers. The
// map's key is the ref's address because the id may be 0 before the first save and may change
// later; the map keeps the ref alive, so the address is not used twice.
std::shared_ptr<OrdersWindow::Ref> OrdersWindow::refFor(qint64 id)
{
    for (const auto &r : refs)
        if (r.second->id == id)
            return r.second;
    auto ref = std::make_shared<Ref>();
    ref->id = id;
    refs[reinterpret_cast<qint64>(ref.get())] = ref;
    return ref;
}

void OrdersWindow::on_Pedidos_itemSelectionChanged()
{
    if (loading)
        return;
    QTreeWidgetItem *item = ui->Pedidos->currentItem();
    const qint64 id = item ? item->data(0, OrderIdRole).toLongLong() : 0;
    const int ribbon = item ? item->data(0, RibbonIndexRole).toInt() : -1;
    // Moving between ribbons of one order leaves the save to the timer; going to another order
    // writes it now.
    if (id != currentOrderId)
        flushSave();
    currentOrderId = id;
    currentRibbon = ribbon;
    fillEditors();
    showPreview();
}

// Fills the fields from the current order and ribbon. The spin boxes and the date field signal
// changes made by code as well, so `loading` is set to keep edit() from taking this filling for
// the user's typing.
void OrdersWindow::fillEditors()
{
    loading = true;
    const Order *o = currentOrder();
    const auto setText = [](QLineEdit *edit, const QString &value) {
        // This also runs after each key, through applyContent(). Setting the same text again would
        // move the cursor to the end, so an unchanged field is left alone.
        if (edit->text() != value)
            edit->setText(value);
    };
    ui->GPedido->setEnabled(o != nullptr);
    setText(ui->Cliente, o ? o->customer : QString());
    setText(ui->Telefono, o ? o->phone : QString());
    setText(ui->Lugar, o ? o->place : QString());
    setText(ui->Direccion, o ? o->address : QString());
    setText(ui->Nota, o ? o->note : QString());
    if (o && ui->Entrega->dateTime() != o->due)
        ui->Entrega->setDateTime(o->due);
    const int index = o && o->ribbons.size() ? std::max(0, currentRibbon) : -1;
    const OrderRibbon *r = index >= 0 ? &o->ribbons[size_t(index)] : nullptr;
    ui->GCinta->setEnabled(r != nullptr);
    setText(ui->Texto1, r ? r->text1 : QString());
    setText(ui->Texto2, r ? r->text2 : QString());
    // 0 stands for no size of its own, in which case the project's size applies;
    // on_Largo_valueChanged() turns it back into an empty value.
    ui->Largo->setValue(r && r->lengthCm ? *r->lengthCm : 0);
    ui->Alto->setValue(r && r->heightCm ? *r->heightCm : 0);
    const int project = r ? ui->Proyecto->findText(r->project) : -1;
    if (r && project < 0)
        ui->Proyecto->addItem(r->project);
    ui->Proyecto->setCurrentIndex(r ? ui->Proyecto->findText(r->project) : -1);
    ui->Problemas->setText(r ? cachedProblems(*r).join(QLatin1Char('\n')) : QString());
    loading = false;
}

// Composes the current ribbon's picture at full size and leaves the fitting to showCanvas(). When
// the ribbon has no source to draw from, the picture stays empty and the old one is cleared from
// the screen.
void OrdersWindow::showPreview()
{
    preview = QImage();
    const Order *o = currentOrder();
    const int index = o && o->ribbons.size() ? std::max(0, currentRibbon) : -1;
    if (index >= 0) {
        // As the window composes its preview: the design as the form would
        // hold it, laid out at the folder's rates, drawn by the core.
        RibbonSource source;
        std::vector<BatchProblem> problems;
        if (orderRibbonSource(o->ribbons[size_t(index)], folder, &source, &problems)) {
            const Design design = designAsLoaded(source.design, folder.startDesign, folder.families);
            const RibbonGeometry g = geometryOfDesign(design, folder.configuration);
            preview = composePreviewCanvas(
                g, previewDecoration(folderPath, design.borderCm, folder.configuration.maxDriver,
                                     folder.configuration.pixelRate),
                std::move(preview));
        }
    }
    showCanvas();
    emit previewShown();
}

void OrdersWindow::showCanvas()
{
    QPixmap shownPixmap;
    const QSize box = ui->Vista->size();
    if (!preview.isNull() && !box.isEmpty())
        shownPixmap = QPixmap::fromImage(preview.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation));
    ui->Vista->setPixmap(shownPixmap);
}

// A resize only scales the picture already composed; nothing is laid out again.
bool OrdersWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Vista && event->type() == QEvent::Resize)
        showCanvas();
    return QMainWindow::eventFilter(watched, event);
}

// Writes the order and copes with two failures: a conflict is retried once over a fresh copy, and
// a lost connection leaves the save pending for the timer. A new order, with id 0, gets neither
// and goes straight to the warning. True means the book has the content.
bool OrdersWindow::save(Order &order)
{
    if (orderBook.saveOrder(&order)) {
        seenChanges = orderBook.changeCount();
        return true;
    }
    if (orderBook.error() == BookError::Conflict && order.id != 0) {
        // Changed at another counter meanwhile: this edit is put over what
        // is in the book now, and the operator is told.
        std::optional<Order> fresh = orderBook.order(order.id);
        if (fresh) {
            // The fresh copy supplies the ribbon ids and statuses, `order` the content. What the
            // other counter wrote in the copied fields gives way, not just in the field edited
            // here.
            copyContent(order, &*fresh);
            if (orderBook.saveOrder(&*fresh)) {
                order = *fresh;
                // The merged order may differ from the row on screen, so the next poll is made to
                // reload.
                seenChanges = -1;
                say(text("PedConflicto"));
                return true;
            }
        }
    }
    // error() is read again, since the connection may have gone during the retry above.
    if (orderBook.error() == BookError::Disconnected && order.id != 0) {
        // Kept on screen and tried again until the server is back.
        say(text("PedSinConexion").arg(orderBook.location().describe()));
        pendingSaveId = order.id;
        saveTimer.start();
        return false;
    }
    QMessageBox::warning(this, text("PedTitulo"), text("PedErrorGuardar").arg(orderBook.errorDetail()));
    return false;
}

void OrdersWindow::flushSave()
{
    saveTimer.stop();
    if (pendingSaveId == 0)
        return;
    const qint64 id = pendingSaveId;
    // Cleared before saving, because save() sets it again when the connection is lost; clearing it
    // afterwards would cancel that retry.
    pendingSaveId = 0;
    if (Order *o = shownOrder(id))
        save(*o);
}

// Puts content on an order in one of three ways. No content removes the order. Typing on a shown
// order changes `shown` and the row's text and leaves the book to the timer. Anything else,
// meaning undo, redo and whole-order changes, is saved at once, made current and reloaded.
void OrdersWindow::applyContent(const std::shared_ptr<Ref> &ref, const std::optional<Order> &content, bool typing,
                                int ribbonIndex)
{
    if (!content) {
        flushSave();
        if (ref->id && !orderBook.removeOrder(ref->id))
            say(text("PedNoSeQuita"));
        seenChanges = -1;
        pollBook();
        return;
    }
    Order target;
    // The base supplies ids and statuses: the copy on screen if there is one, else the one in the
    // book, which is the case when undoing a change to an order of another day.
    if (Order *o = shownOrder(ref->id)) {
        target = *o;
    } else if (std::optional<Order> b = ref->id ? orderBook.order(ref->id) : std::nullopt) {
        target = *b;
    } else {
        // Gone (an undone creation): made again.
        target = Order();
    }
    copyContent(*content, &target);
    Order *inList = shownOrder(target.id);
    if (typing && inList) {
        *inList = target;
        pendingSaveId = target.id;
        saveTimer.start();
        if (ribbonIndex >= 0 && ribbonIndex < int(target.ribbons.size())) {
            // The row's text follows the typing; the full list waits.
            for (int t = 0; t < ui->Pedidos->topLevelItemCount(); ++t) {
                QTreeWidgetItem *top = ui->Pedidos->topLevelItem(t);
                if (top->data(0, OrderIdRole).toLongLong() == target.id && top->child(ribbonIndex)) {
                    const OrderRibbon &r = target.ribbons[size_t(ribbonIndex)];
                    top->child(ribbonIndex)->setText(3, r.text2.isEmpty() ? r.text1 : r.text1 + QStringLiteral(" / ") + r.text2);
                }
            }
        }
        if (currentOrderId == target.id) {
            fillEditors();
            showPreview();
        }
        return;
    }
    flushSave();
    if (!save(target))
        return;
    // A new order has its id only now. Storing it in the shared ref lets later entries, and the
    // undo of this one, find it.
    ref->id = target.id;
    currentOrderId = target.id;
    currentRibbon = ribbonIndex;
    // An order due on another day is shown on its day.
    if (!ui->Atrasados->isChecked() && target.due.date() != ui->Dia->date()) {
        // The flag keeps on_Dia_dateChanged() from reloading here, as the reload below does it
        // once.
        loading = true;
        ui->Dia->setDate(target.due.date());
        loading = false;
    }
    seenChanges = orderBook.changeCount();
    reload();
}

// The common path of the editors' changes: `change` works on a copy, and the result becomes an
// undo entry and goes to applyContent() as typing. Nothing happens while the fields are being
// filled by code or when no order is current.
void OrdersWindow::edit(int field, int ribbonIndex, const std::function<void(Order &)> &change)
{
    // Taken and cleared before the early returns, so that a correction that changes nothing does
    // not split off the next piece of typing.
    const bool alone = std::exchange(correcting, false);
    if (loading)
        return;
    Order *o = currentOrder();
    if (!o)
        return;
    Order after = *o;
    change(after);
    // A change that leaves the content equal makes no undo entry and no save.
    if (after.sameContent(*o))
        return;
    // Built before applyContent() runs, because that call overwrites *o, and the entry needs the
    // old content as its `before`.
    auto *command = new OrderEdit(this, refFor(o->id), *o, after, field, ribbonIndex, true, alone);
    // The change is in the editor already: shown, and written once the
    // typing pauses.
    applyContent(refFor(o->id), after, true, ribbonIndex);
    undo.push(command);
}

// The order's plain text fields differ only in name. Index -1 says that no ribbon row needs new
// text and makes undo return to the order's row.
#define TEXT_FIELD(slot, field, member)                                                                               \
    void OrdersWindow::slot(const QString &value)                                                                     \
    {                                                                                                                  \
        edit(field, -1, [&](Order &o) { o.member = value; });                                                        \
    }
TEXT_FIELD(on_Cliente_textEdited, Customer, customer)
TEXT_FIELD(on_Telefono_textEdited, Phone, phone)
TEXT_FIELD(on_Lugar_textEdited, Place, place)
TEXT_FIELD(on_Direccion_textEdited, Address, address)
TEXT_FIELD(on_Nota_textEdited, Note, note)
#undef TEXT_FIELD

void OrdersWindow::on_Entrega_dateTimeChanged(const QDateTime &when)
{
    // An order given another day stays in the present list until the next reload; the typing path
    // does not move it.
    edit(Due, -1, [&](Order &o) { o.due = when; });
}

namespace {

OrderRibbon *ribbonAt(Order &o, int index)
{
    // Null when the order has no ribbon at that position, which the editing slots take as nothing
    // to change.
    return index >= 0 && index < int(o.ribbons.size()) ? &o.ribbons[size_t(index)] : nullptr;
}

} // namespace

void OrdersWindow::on_Texto1_textEdited(const QString &value)
{
    // With the order's own row selected the first ribbon is edited, the one whose texts
    // fillEditors() shows.
    const int index = std::max(0, currentRibbon);
    edit(Text1, index, [&](Order &o) {
        if (OrderRibbon *r = ribbonAt(o, index)) {
            r->text1 = value;
            // Problems noted at import belong to the imported content, so they go once the user
            // changes it.
            r->importProblem.clear();
        }
    });
}

void OrdersWindow::on_Texto2_textEdited(const QString &value)
{
    const int index = std::max(0, currentRibbon);
    edit(Text2, index, [&](Order &o) {
        if (OrderRibbon *r = ribbonAt(o, index)) {
            r->text2 = value;
            r->importProblem.clear();
        }
    });
}

void OrdersWindow::on_Largo_valueChanged(double value)
{
    const int index = std::max(0, currentRibbon);
    edit(Length, index, [&](Order &o) {
        if (OrderRibbon *r = ribbonAt(o, index)) {
            // 75.5 is stored as the ribbon's own length, while 0 empties the value and leaves the
            // length to the project.
            r->lengthCm = value > 0 ? std::optional<double>(value) : std::nullopt;
            r->importProblem.clear();
        }
    });
}

void OrdersWindow::on_Alto_valueChanged(double value)
{
    const int index = std::max(0, currentRibbon);
    edit(Height, index, [&](Order &o) {
        if (OrderRibbon *r = ribbonAt(o, index)) {
            r->heightCm = value > 0 ? std::optional<double>(value) : std::nullopt;
            r->importProblem.clear();
        }
    });
}

void OrdersWindow::on_Proyecto_activated(int index)
{
    const QString project = ui->Proyecto->itemText(index);
    const int ribbon = std::max(0, currentRibbon);
    edit(Project, ribbon, [&](Order &o) {
        if (OrderRibbon *r = ribbonAt(o, ribbon))
            r->project = project;
    });
    // Picking a project is complete in one click, so it is written without waiting for the pause.
    flushSave();
}

void OrdersWindow::on_Dia_dateChanged(const QDate &)
{
    if (loading)
        return;
    flushSave();
    reload();
}

void OrdersWindow::on_Hoy_clicked()
{
    // No reload is needed here: each setter signals when its value really changes, and the slots
    // for the tick and the date do the reloading.
    ui->Atrasados->setChecked(false);
    ui->Dia->setDate(QDate::currentDate());
}

void OrdersWindow::on_Atrasados_toggled(bool)
{
    flushSave();
    ui->Dia->setEnabled(!ui->Atrasados->isChecked());
    reload();
}

void OrdersWindow::on_SinImprimir_toggled(bool)
{
    flushSave();
    reload();
}

void OrdersWindow::on_NuevoPedido_clicked()
{
    flushSave();
    Order o;
    // Due on the day shown, at the next full hour from now.
    const QDate day = ui->Atrasados->isChecked() ? QDate::currentDate() : ui->Dia->date();
    // At 9:40 this gives 10. At 23:10 it would give 24, which is no valid hour, so it is held at
    // 23.
    const int hour = qBound(0, QTime::currentTime().hour() + 1, 23);
    o.due = QDateTime(day, QTime(hour, 0));
    o.ribbons.push_back(OrderRibbon());
    // A ref of its own with no order behind it yet. applyContent() fills in the id after the first
    // save, and refFor() then finds this same ref for the typing that follows.
    auto ref = std::make_shared<Ref>();
    refs[reinterpret_cast<qint64>(ref.get())] = ref;
    // No content before means that undo removes the order. It is not applied yet, so the push
    // itself saves it and brings it on screen.
    undo.push(new OrderEdit(this, ref, std::nullopt, o, 0, 0, false));
    ui->Cliente->setFocus();
}

void OrdersWindow::on_Duplicar_clicked()
{
    flushSave();
    const Order *o = currentOrder();
    if (!o) {
        say(text("PedSinSeleccion"));
        return;
    }
    Order copy = *o;
    // With id 0 the copy is saved as a new order and does not overwrite the one it came from.
    copy.id = 0;
    for (OrderRibbon &r : copy.ribbons)
        r = [&r]() {
            // Starting from a default ribbon leaves the id, status, failure text and import
            // problems behind; only what makes up the ribbon's content is carried over.
            OrderRibbon fresh;
            fresh.project = r.project;
            fresh.text1 = r.text1;
            fresh.text2 = r.text2;
            fresh.lengthCm = r.lengthCm;
            fresh.heightCm = r.heightCm;
            fresh.picture1 = r.picture1;
            fresh.picture2 = r.picture2;
            fresh.cells = r.cells;
            return fresh;
        }();
    auto ref = std::make_shared<Ref>();
    refs[reinterpret_cast<qint64>(ref.get())] = ref;
    undo.push(new OrderEdit(this, ref, std::nullopt, copy, 0, 0, false));
}

void OrdersWindow::on_SegundaCinta_clicked()
{
    flushSave();
    Order *o = currentOrder();
    if (!o || o->ribbons.empty()) {
        say(text("PedSinSeleccion"));
        return;
    }
    // The other end of the wreath: the same template and sizes, no texts.
    const OrderRibbon &from = o->ribbons[size_t(std::max(0, currentRibbon))];
    OrderRibbon second;
    second.project = from.project;
    second.lengthCm = from.lengthCm;
    second.heightCm = from.heightCm;
    second.picture1 = from.picture1;
    second.picture2 = from.picture2;
    second.cells = from.cells;
    Order after = *o;
    after.ribbons.push_back(second);
    // Everything needed is copied before this line: the push reloads `shown`, after which `o` and
    // `from` point to nothing usable. The index is that of the last ribbon, so with two ribbons it
    // is 1 and the new one becomes current.
    undo.push(new OrderEdit(this, refFor(o->id), *o, after, 0, int(after.ribbons.size()) - 1, false));
    ui->Texto1->setFocus();
}

void OrdersWindow::on_Cancelar_clicked()
{
    flushSave();
    const std::vector<qint64> ids = selectedRibbonIds(true);
    if (ids.empty()) {
        say(text("PedSinSeleccion"));
        return;
    }
    undo.push(new CancelRibbons(this, ids));
}

void OrdersWindow::on_actionDeshacer_triggered()
{
    // applyContent() takes its copy of the shown order before its own flush, so pending text has
    // to be written before the undo starts. The same holds for redo.
    flushSave();
    undo.undo();
}

void OrdersWindow::on_actionRehacer_triggered()
{
    flushSave();
    undo.redo();
}

// Turns the selected rows into ribbon ids, each listed once. With ribbons 7 and 8, selecting the
// order's row and the row of 8 still gives two ids. Order rows count only with `wholeOrders`;
// reprinting leaves it off, so ribbons must be picked one by one there.
std::vector<qint64> OrdersWindow::selectedRibbonIds(bool wholeOrders) const
{
    std::vector<qint64> ids;
    const auto add = [&ids](qint64 id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    };
    for (QTreeWidgetItem *item : ui->Pedidos->selectedItems()) {
        const qint64 orderId = item->data(0, OrderIdRole).toLongLong();
        const int index = item->data(0, RibbonIndexRole).toInt();
        for (const Order &o : shown) {
            if (o.id != orderId)
                continue;
            if (index >= 0 && index < int(o.ribbons.size()))
                add(o.ribbons[size_t(index)].id);
            else if (wholeOrders)
                for (const OrderRibbon &r : o.ribbons)
                    add(r.id);
        }
    }
    return ids;
}

// Returns the queue to print on, or an empty string when there is none to use. `why` may be null,
// as in the constructor, which needs only the resolution. The settings are read into a copy, so
// the folder's configuration stays as it was.
QString OrdersWindow::printerToUse(QString *why) const
{
    // app.cnf afresh: the printer may have been changed in the window's
    // settings since this program started. As the window chooses: the
    // configured printer only, no name the default.
    Configuration configuration = folder.configuration;
    readAppConfiguration(readJsonObjectFile(folderPath + QStringLiteral("/app.cnf")), configuration);
    const PrinterChoice choice = choosePrinter(configuration.printerName);
    if (why)
        *why = printerChoiceMessage(languageCodeForIndex(folder.configuration.languageIndex), choice);
    return choice.status == PrinterChoice::Found ? choice.queue : QString();
}

namespace {

QString problemList(const std::vector<BatchProblem> &problems)
{
    QStringList lines;
    for (const BatchProblem &p : problems)
        lines << p.text();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Prints the given ribbons after planning them all: a planning failure or a declined warning ends
// the run before the first is sent. An empty `ids` goes to the planner as it is, which is how the
// whole day is asked for.
void OrdersWindow::printRibbonsOf(const std::vector<Order> &orders, const std::vector<qint64> &ids, bool reprint)
{
    flushSave();
    QString why;
    const QString printer = printerToUse(&why);
    if (printer.isEmpty()) {
        QMessageBox::warning(this, text("PedTitulo"), why);
        return;
    }
    std::vector<qint64> wanted = ids;
    if (!reprint && !ids.empty()) {
        // Only a reprint sends a ribbon again.
        wanted.clear();
        for (const Order &o : orders)
            for (const OrderRibbon &r : o.ribbons)
                if (isUnprinted(r.status) && std::find(ids.begin(), ids.end(), r.id) != ids.end())
                    wanted.push_back(r.id);
        // The return matters, because going on with an emptied list would ask for the whole day in
        // place of the selection.
        if (wanted.empty()) {
            say(text("PedNadaQueImprimir"));
            return;
        }
    }
    std::vector<RunRibbon> planned;
    std::vector<BatchProblem> problems;
    std::vector<BatchProblem> warnings;
    if (!planOrderRibbons(orders, wanted, folder, resolution, true, &planned, &problems, &warnings)) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErroresCintas").arg(problemList(problems)));
        return;
    }
    if (planned.empty()) {
        say(text("PedNadaQueImprimir"));
        return;
    }
    if (!warnings.empty()
        && QMessageBox::question(this, text("PedTitulo"), text("PedAvisosCintas").arg(problemList(warnings)))
               != QMessageBox::Yes)
        return;

    const int total = int(planned.size());
    QProgressDialog progress(text("PedProgreso").arg(1).arg(total), text("PedCancelarImpresion"), 0, total, this);
    progress.setWindowTitle(text("PedImprimiendo"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Left to itself the dialog would reset and hide on reaching its maximum; here it stays until
    // close() is called.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const RunResult result =
        printRibbons(orderBook, *submission, printer, planned, folder, claimOwner(), reprint, [&](int index) {
            // The index counts from 0: for the third of five the label says 3 while the bar stands
            // at 2, the number already dealt with. Returning false once the user cancels tells
            // printRibbons() to stop.
            progress.setLabelText(text("PedProgreso").arg(index + 1).arg(total));
            progress.setValue(index);
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.setValue(total);
    progress.close();
    QString message = result.stopped ? text("PedEnviadasParada").arg(result.sent).arg(printer).arg(result.why)
                      : result.cancelled ? text("PedImpresionCancelada").arg(result.sent)
                                         : text("PedEnviadas").arg(result.sent).arg(printer);
    if (result.skipped > 0)
        message += QLatin1Char(' ') + text("PedOmitidas").arg(result.skipped);
    say(message);
    if (result.stopped)
        QMessageBox::warning(this, text("PedTitulo"), message);
    // The run changes ribbon statuses in the book, so the poll below is made to reload them.
    seenChanges = -1;
    pollBook();
}

void OrdersWindow::on_Imprimir_clicked()
{
    const std::vector<qint64> ids = selectedRibbonIds(true);
    if (ids.empty()) {
        say(text("PedSinSeleccion"));
        return;
    }
    printRibbonsOf(shown, ids, false);
}

void OrdersWindow::on_ImprimirPendientes_clicked()
{
    flushSave();
    // The day's, read afresh: another counter may have added or printed some.
    const QDate day = ui->Atrasados->isChecked() ? QDate::currentDate() : ui->Dia->date();
    printRibbonsOf(orderBook.ordersOfDay(day), {}, false);
}

void OrdersWindow::on_Reimprimir_clicked()
{
    const std::vector<qint64> ids = selectedRibbonIds(false);
    if (ids.empty()) {
        say(text("PedSinSeleccion"));
        return;
    }
    if (QMessageBox::question(this, text("PedTitulo"), text("PedReimprimirPregunta")) != QMessageBox::Yes)
        return;
    printRibbonsOf(shown, ids, true);
}

// Writes the ribbons as a PDF and marks them in the book only after the file is written, so a
// failed proof leaves no mark. Unlike in printing, an empty plan is an error here, as there would
// be no page to show.
bool OrdersWindow::writeProof(const QString &path, const std::vector<qint64> &ids)
{
    flushSave();
    std::vector<RunRibbon> planned;
    std::vector<BatchProblem> problems;
    std::vector<BatchProblem> warnings;
    if (!planOrderRibbons(shown, ids, folder, resolution, false, &planned, &problems, &warnings) || planned.empty()) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErroresPrueba").arg(problemList(problems)));
        return false;
    }
    std::vector<PlannedRibbon> pages;
    std::vector<qint64> done;
    for (const RunRibbon &r : planned) {
        pages.push_back(r.planned);
        done.push_back(r.ribbonId);
    }
    QString error;
    if (!writePdf(path, pages, folder, RibbonProgress(), &error)) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErrorPrueba").arg(error));
        return false;
    }
    orderBook.markProofSent(done);
    seenChanges = -1;
    pollBook();
    return true;
}

void OrdersWindow::on_Prueba_clicked()
{
    std::vector<qint64> ids = selectedRibbonIds(true);
    if (ids.empty()) {
        say(text("PedSinSeleccion"));
        return;
    }
    // Process id and milliseconds give each proof a new name, so one still open in a viewer is not
    // overwritten by the next.
    const QString path = QDir::temp().filePath(QStringLiteral("tesvalun-prueba-%1-%2.pdf")
                                                   .arg(QCoreApplication::applicationPid())
                                                   .arg(QDateTime::currentMSecsSinceEpoch()));
    if (writeProof(path, ids)) {
        say(text("PedPruebaGuardada").arg(path));
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
}

void OrdersWindow::on_GuardarPrueba_clicked()
{
    std::vector<qint64> ids = selectedRibbonIds(true);
    if (ids.empty()) {
        say(text("PedSinSeleccion"));
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, text("PedGuardarPrueba"), folderPath, text("PedFiltroPdf"),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty() && writeProof(path, ids))
        say(text("PedPruebaGuardada").arg(path));
}

// Reads the file, turns it into orders and saves them together. Problems may be reported even when
// the import succeeds; their number is then part of the closing message.
bool OrdersWindow::importCsv(const QString &path)
{
    flushSave();
    QByteArray bytes;
    const FileReadStatus status = readRegularFile(path, MaxCsvBytes, &bytes);
    if (status != FileReadStatus::Ok) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErrorImportar").arg(path, fileReadProblem(status)));
        return false;
    }
    std::vector<Order> orders;
    std::vector<BatchProblem> problems;
    const QDate day = ui->Atrasados->isChecked() ? QDate::currentDate() : ui->Dia->date();
    if (!importOrdersCsv(path, bytes, day, &orders, &problems)) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErrorImportar").arg(path, problemList(problems)));
        return false;
    }
    // The whole day or nothing, so that a failed import can simply be
    // done again.
    if (!orderBook.saveOrders(&orders)) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErrorGuardar").arg(orderBook.errorDetail()));
        return false;
    }
    say(text("PedImportados").arg(orders.size()).arg(QFileInfo(path).fileName()).arg(problems.size()));
    seenChanges = -1;
    pollBook();
    return true;
}

void OrdersWindow::on_Importar_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, text("PedImportar"), folderPath, text("PedFiltroCsv"),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        importCsv(path);
}

namespace {

// Writes the bytes in full or leaves the existing file as it was: QSaveFile works on a temporary
// file and puts it in place only at commit(), which a short write does not reach.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    if (namesNonRegularFile(path)) {
        *error = fileReadProblem(FileReadStatus::NotRegular);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// Exports what the list holds, so the day, the overdue choice and the unprinted filter all decide
// what goes into the file.
bool OrdersWindow::exportCsv(const QString &path)
{
    flushSave();
    QString error;
    if (!writeWhole(path, exportRibbonsCsv(shown), &error)) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErrorExportar").arg(path, error));
        return false;
    }
    say(text("PedExportado").arg(path));
    return true;
}

// Takes its orders from the book and not from `shown`, over due dates from year 1 to 9999, so the
// day and the filters on screen have no effect.
bool OrdersWindow::writeBackup(const QString &path)
{
    flushSave();
    const std::vector<Order> all = orderBook.ordersDue(QDateTime(QDate(1, 1, 1), QTime(0, 0)),
                                                       QDateTime(QDate(9999, 12, 31), QTime(23, 59)));
    QString error;
    if (!writeWhole(path, ordersBackup(all), &error)) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErrorExportar").arg(path, error));
        return false;
    }
    say(text("PedExportado").arg(path));
    return true;
}

void OrdersWindow::on_Exportar_clicked()
{
    const QString path = QFileDialog::getSaveFileName(this, text("PedExportar"), folderPath, text("PedFiltroCsv"),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        exportCsv(path);
}

void OrdersWindow::on_CopiaSeguridad_clicked()
{
    const QString path = QFileDialog::getSaveFileName(this, text("PedCopiaSeguridad"), folderPath,
                                                      text("PedFiltroCopia"), nullptr, QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty())
        writeBackup(path);
}

// Writes the current ribbon as a project file, points the order to it and starts the main program.
// The order changes only after the file is written, so a failed write leaves it as it was.
void OrdersWindow::on_AbrirVentana_clicked()
{
    flushSave();
    Order *o = currentOrder();
    const int index = std::max(0, currentRibbon);
    if (!o || index >= int(o->ribbons.size())) {
        say(text("PedSinSeleccion"));
        return;
    }
    RibbonSource source;
    std::vector<BatchProblem> problems;
    if (!orderRibbonSource(o->ribbons[size_t(index)], folder, &source, &problems)) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErroresCintas").arg(problemList(problems)));
        return;
    }
    // The ribbon becomes a project of its own, which the order then uses.
    const QString file = QDir(folder.configuration.prjPath)
                             .filePath(QStringLiteral("pedido-%1-%2.prj").arg(o->id).arg(index + 1));
    QString error;
    if (!writeWhole(file, designToBytes(designAsLoaded(source.design, folder.startDesign, folder.families)), &error)) {
        QMessageBox::warning(this, text("PedTitulo"), text("PedErrorExportar").arg(file, error));
        return;
    }
    const QString relative = QDir(folderPath).relativeFilePath(file);
    edit(Project, index, [&](Order &order) {
        OrderRibbon &r = order.ribbons[size_t(index)];
        // A file outside the working folder would have a path starting with "..", and is stored
        // with its full path instead.
        r.project = relative.startsWith(QLatin1String("..")) ? file : relative;
        // The sizes, pictures and cells are emptied so that those in the project apply, including
        // what the user changes there later. The texts stay with the order.
        r.lengthCm.reset();
        r.heightCm.reset();
        r.picture1.clear();
        r.picture2.clear();
        r.cells = QJsonObject();
    });
    // The order has to name the new project in the book before the other program starts.
    flushSave();
    // The window installed beside this program, never another one found on
    // the way.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tesvalun");
    if (!QFileInfo(program).isExecutable() || !QProcess::startDetached(program, {}, folderPath))
        say(text("PedErrorVentana").arg(program));
    else
        say(text("PedProyectoEscrito").arg(relative));
}

void OrdersWindow::on_LibroPedidos_clicked()
{
    // Pending text belongs to the book open now, so it is written before another one can take its
    // place.
    flushSave();
    BookSettingsDialog dialog(folderPath, language, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString message;
    if (!openBook(&message))
        QMessageBox::warning(this, windowTitle(), message);
}

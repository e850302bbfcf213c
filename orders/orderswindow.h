#ifndef ORDERSWINDOW_H
#define ORDERSWINDOW_H

#include "batch/batchplan.h"
#include "book/orderbook.h"
#include "book/printrun.h"

#include <QImage>
#include <QJsonObject>
#include <QMainWindow>
#include <QTimer>
#include <QUndoStack>

#include <memory>
#include <optional>

namespace Ui {
class OrdersWindow;
}
class PhraseCompleter;
class QTreeWidgetItem;
class SpellingMarks;
class SpellingStatus;

// The day's orders at the counter: the orders of a day and their ribbons,
// a large preview of the selected ribbon, edits with undo, proofs, print
// runs, import and export. Everything it keeps is in the order book; the
// ribbons are made by the batch library over the working folder's projects.
class OrdersWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit OrdersWindow(const QString &folder, QWidget *parent = nullptr);
    ~OrdersWindow() override;

    // Opens the folder's book; false with the message for the operator.
    bool openBook(QString *message);

    void setPrintSubmission(std::unique_ptr<PrintSubmission> submission);
    QUndoStack &undoStack() { return undo; }
    const QImage &previewCanvas() const { return preview; }
    OrderBook &book() { return orderBook; }
    // The orders shown, as the list holds them.
    const std::vector<Order> &shownOrders() const { return shown; }
    // Selects the ribbon (or, with index -1, the order) in the list.
    bool selectRibbon(qint64 orderId, int ribbonIndex);

    bool importCsv(const QString &path);
    bool exportCsv(const QString &path);
    bool writeBackup(const QString &path);
    bool writeProof(const QString &path, const std::vector<qint64> &ribbonIds);
    // The day's unprinted ribbons (ids empty) or the listed ones.
    void printRibbonsOf(const std::vector<Order> &orders, const std::vector<qint64> &ids, bool reprint);

    // Writes an edit that waits for the typing to pause.
    void flushSave();
    // Reads the book again when another program changed it.
    void pollBook();

    struct Ref
    {
        qint64 id = 0;
    };
    // Puts an order's content (or its absence) into the book: undo and redo
    // of every edit come through here.
    void applyContent(const std::shared_ptr<Ref> &ref, const std::optional<Order> &content, bool typing,
                      int ribbonIndex);

    // Whether every row shown has been checked.
    bool allFlagged() const { return unflagged.empty(); }

signals:
    void previewShown();

private slots:
    void on_Dia_dateChanged(const QDate &date);
    void on_Hoy_clicked();
    void on_Atrasados_toggled(bool on);
    void on_SinImprimir_toggled(bool on);
    void on_Pedidos_itemSelectionChanged();
    void on_NuevoPedido_clicked();
    void on_Duplicar_clicked();
    void on_SegundaCinta_clicked();
    void on_AbrirVentana_clicked();
    void on_Cancelar_clicked();
    void on_Prueba_clicked();
    void on_GuardarPrueba_clicked();
    void on_Imprimir_clicked();
    void on_ImprimirPendientes_clicked();
    void on_Reimprimir_clicked();
    void on_Importar_clicked();
    void on_Exportar_clicked();
    void on_CopiaSeguridad_clicked();
    void on_LibroPedidos_clicked();
    void on_actionDeshacer_triggered();
    void on_actionRehacer_triggered();
    void on_Cliente_textEdited(const QString &text);
    void on_Telefono_textEdited(const QString &text);
    void on_Lugar_textEdited(const QString &text);
    void on_Direccion_textEdited(const QString &text);
    void on_Nota_textEdited(const QString &text);
    void on_Entrega_dateTimeChanged(const QDateTime &when);
    void on_Texto1_textEdited(const QString &text);
    void on_Texto2_textEdited(const QString &text);
    void on_Largo_valueChanged(double value);
    void on_Alto_valueChanged(double value);
    void on_Proyecto_activated(int index);
    void on_AlLibroFrases_clicked();

private:
    QString text(const char *key) const;
    void applyLanguage();
    // The sayings offered and the words accepted, from the folder's books.
    void useTextAids();
    void reload();
    void fillList();
    void fillEditors();
    void showPreview();
    void showCanvas();
    QStringList ribbonProblems(const OrderRibbon &ribbon) const;
    // The problems of a ribbon, remembered while its content stays the same.
    QStringList cachedProblems(const OrderRibbon &ribbon);
    void flagItem(QTreeWidgetItem *item, const QStringList &problems);
    // Flags the next rows that wait for their check.
    void flagSome();
    Order *shownOrder(qint64 id);
    Order *currentOrder();
    std::shared_ptr<Ref> refFor(qint64 id);
    // An edit of the current order: the change, then its undo entry.
    void edit(int field, int ribbonIndex, const std::function<void(Order &)> &change);
    bool save(Order &order);
    std::vector<qint64> selectedRibbonIds(bool wholeOrders) const;
    QString printerToUse(QString *why) const;
    void say(const QString &message);
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<Ui::OrdersWindow> ui;
    QString folderPath;
    WorkingFolder folder;
    QJsonObject language;
    OrderBook orderBook;
    std::unique_ptr<PrintSubmission> submission;
    QUndoStack undo;
    std::vector<Order> shown;
    std::map<qint64, std::shared_ptr<Ref>> refs;
    qint64 currentOrderId = 0;
    int currentRibbon = -1;
    bool loading = false;
    qint64 pendingSaveId = 0;
    qint64 seenChanges = -1;
    QTimer saveTimer;
    QTimer pollTimer;
    QTimer jobTimer;
    QImage preview;
    std::map<qint64, std::pair<OrderRibbon, QStringList>> problemCache;
    std::vector<std::pair<qint64, int>> unflagged; // order id, ribbon index
    QTimer flagTimer;
    int resolution = 96;
    QString languageCode;
    PhraseCompleter *phrases1 = nullptr;
    PhraseCompleter *phrases2 = nullptr;
    SpellingStatus *spelling = nullptr;
    SpellingMarks *marks1 = nullptr;
    SpellingMarks *marks2 = nullptr;
    // A correction from the spelling's menu: its own undo step.
    bool correcting = false;
};

#endif // ORDERSWINDOW_H

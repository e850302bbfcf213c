#ifndef ORDERDESIGN_H
#define ORDERDESIGN_H

#include "batch/batchplan.h"
#include "book/orderbook.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

// The ribbon as the batch command makes it: its project read from the
// working folder, then its texts, sizes, pictures and other cells put in by
// the CSV rules. Problems name the project or the ribbon's cell.
bool orderRibbonSource(const OrderRibbon &ribbon, const WorkingFolder &folder, RibbonSource *source,
                       std::vector<BatchProblem> *problems);

// The order columns a day's spreadsheet may carry besides the project's
// keys, each in Spanish and in English (case and accents ignored).
enum class OrderColumn { None, Customer, Phone, Due, Place, Address, Note, Project };
OrderColumn orderColumn(const QString &header);

// A day's spreadsheet as orders: one ribbon per row, rows that follow one
// another with the same customer, phone, due time and place in one order.
// A due time without a date is on `day`. A row with a bad cell is still
// imported, the cell left out and the problem kept on its ribbon. False,
// with the problems, when the file cannot serve as a table.
bool importOrdersCsv(const QString &csvPath, const QByteArray &bytes, const QDate &day, std::vector<Order> *orders,
                     std::vector<BatchProblem> *problems);

// The ribbons of the orders as a CSV the batch command reads back over the
// shop's project: the project's keys only, one row per ribbon.
QByteArray exportRibbonsCsv(const std::vector<Order> &orders);

// Every order with all it holds, as JSON, and back.
QByteArray ordersBackup(const std::vector<Order> &orders);
bool ordersFromBackup(const QByteArray &bytes, std::vector<Order> *orders);

#endif // ORDERDESIGN_H

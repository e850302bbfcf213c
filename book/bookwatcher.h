#ifndef BOOKWATCHER_H
#define BOOKWATCHER_H

#include <QObject>
#include <QTimer>

class OrderBook;

// Tells when the book changed, whichever program changed it: at once from
// the engine's notices where it sends them (PostgreSQL), and by polling the
// change count as well, which is all SQLite has and which also covers
// notices missed while a connection was down.
class BookWatcher : public QObject
{
    Q_OBJECT
public:
    explicit BookWatcher(OrderBook *book, int pollMs = 1000, QObject *parent = nullptr);

signals:
    void changed();

private:
    void check();
    void listen();

    OrderBook *book;
    QTimer poll;
    qint64 seen = -1;
    int listening = -1; // the connection the notices come on
};

#endif // BOOKWATCHER_H

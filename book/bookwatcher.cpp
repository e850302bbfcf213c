/*
 * Turns the book's change count, read on a timer and on database notices, into a changed() signal
 * when it differs from the last one seen.
 */
#include "book/bookwatcher.h"

#include "book/orderbook.h"

#include <QSqlDriver>

BookWatcher::BookWatcher(OrderBook *book, int pollMs, QObject *parent)
    : QObject(parent), book(book)
{
    seen = book->changeCount();
    listen();
    connect(&poll, &QTimer::timeout, this, &BookWatcher::check);
    poll.start(pollMs);
}

void BookWatcher::listen()
{
    if (listening == book->connectionGeneration())
        return;
    // Without a driver, listening stays as it was, so the next check asks again.
    QSqlDriver *driver = book->changeNotices();
    if (!driver)
        return;
    listening = book->connectionGeneration();
    connect(driver, QOverload<const QString &, QSqlDriver::NotificationSource, const QVariant &>::of(
                        &QSqlDriver::notification),
            this, [this](const QString &name, QSqlDriver::NotificationSource, const QVariant &) {
                if (name == book->changeChannel())
                    check();
            });
}

void BookWatcher::check()
{
    const qint64 count = book->changeCount();
    // A new connection needs its notices asked for again.
    listen();
    // A failed read gives -1 and leaves seen alone, so changes made meanwhile are reported once
    // the book answers.
    if (count < 0 || count == seen)
        return;
    seen = count;
    emit changed();
}

#ifndef BOOKSETTINGSDIALOG_H
#define BOOKSETTINGSDIALOG_H

#include "book/booklocation.h"

#include <QDialog>
#include <QJsonObject>

#include <memory>

namespace Ui {
class BookSettingsDialog;
}

// Which order book the working folder uses: its own file, or the shop's
// server. Edits pedidos.cnf, which never holds a password, and tries the
// connection without changing anything on the server.
class BookSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    BookSettingsDialog(const QString &folder, const QJsonObject &language, QWidget *parent = nullptr);
    ~BookSettingsDialog() override;

    BookLocation location() const;

private slots:
    void on_LibroServidor_toggled(bool on);
    void on_Probar_clicked();
    void on_Botones_accepted();
    void on_Botones_rejected();

private:
    QString text(const char *key) const;

    std::unique_ptr<Ui::BookSettingsDialog> ui;
    QString folder;
    QJsonObject language;
};

#endif // BOOKSETTINGSDIALOG_H

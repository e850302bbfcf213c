/*
 * Turns the saved book settings into form fields and back. The constructor fills the form from
 * readBookLocation(), and location() builds a BookLocation from what the fields hold now. Testing
 * and accepting both go through location(), so the settings tried are the ones that would be
 * saved.
 */
#include "orders/booksettingsdialog.h"

#include "ui_booksettingsdialog.h"

#include "book/orderbook.h"
#include "orders/formtexts.h"
#include "core/languagefile.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

BookSettingsDialog::BookSettingsDialog(const QString &folder, const QJsonObject &language, QWidget *parent)
    : QDialog(parent), ui(new Ui::BookSettingsDialog), folder(folder), language(language)
{
    ui->setupUi(this);
    // The title is set apart because applyFormTexts() only reaches child widgets, not the dialog
    // itself.
    setWindowTitle(text("PedCfgTitulo"));
    applyFormTexts(this, language, QStringLiteral("PedCfg"));

    BookLocation current;
    QString why;
    if (!readBookLocation(folder, &current, &why))
        ui->Resultado->setText(why);
    ui->Servidor->setText(current.host);
    ui->Puerto->setValue(current.port);
    ui->Base->setText(current.database);
    ui->Usuario->setText(current.user);
    // A failed read also selects the server, so accepting the form unchanged does not switch to
    // the file book.
    const bool server = current.engine == BookLocation::Engine::Postgres || !why.isEmpty();
    ui->LibroServidor->setChecked(server);
    // Called directly because setChecked() emits no signal when the state stays the same, which
    // would leave the server fields' enabled state unset.
    on_LibroServidor_toggled(server);
}

// Defined here, where the Ui class is complete, as unique_ptr needs that to delete it.
BookSettingsDialog::~BookSettingsDialog() = default;

QString BookSettingsDialog::text(const char *key) const
{
    return languageText(language, QLatin1String(key));
}

BookLocation BookSettingsDialog::location() const
{
    BookLocation l;
    l.sqlitePath = orderBookPath(folder);
    // For the file book the server fields are ignored, whatever was typed in them.
    if (!ui->LibroServidor->isChecked())
        return l;
    l.engine = BookLocation::Engine::Postgres;
    l.sqlitePath.clear();
    l.host = ui->Servidor->text().trimmed();
    l.port = ui->Puerto->value();
    // A blank name keeps the database a new BookLocation starts with.
    if (!ui->Base->text().trimmed().isEmpty())
        l.database = ui->Base->text().trimmed();
    l.user = ui->Usuario->text().trimmed();
    return l;
}

void BookSettingsDialog::on_LibroServidor_toggled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->Servidor, ui->Puerto, ui->Base, ui->Usuario, ui->LServidor,
                                                       ui->LPuerto, ui->LBase, ui->LUsuario})
        w->setEnabled(on);
}

void BookSettingsDialog::on_Probar_clicked()
{
    const BookLocation l = location();
    if (l.engine == BookLocation::Engine::Postgres && l.host.isEmpty()) {
        ui->Resultado->setText(text("PedCfgFaltaServidor"));
        return;
    }
    // Three outcomes: not reached shows the reason, reached with schema 0 means no book there, and
    // another schema number is shown in the message.
    const BookProbe probe = probeBook(l);
    if (!probe.reached)
        ui->Resultado->setText(text("PedCfgSinConexion").arg(probe.why.trimmed()));
    else if (probe.schema == 0)
        ui->Resultado->setText(text("PedCfgSinLibro"));
    else
        ui->Resultado->setText(text("PedCfgConLibro").arg(probe.schema));
}

void BookSettingsDialog::on_Botones_accepted()
{
    const BookLocation l = location();
    // Only the host is required; the connection is not tried before saving.
    if (l.engine == BookLocation::Engine::Postgres && l.host.isEmpty()) {
        ui->Resultado->setText(text("PedCfgFaltaServidor"));
        return;
    }
    QString why;
    // If writing fails the dialog stays open with its fields intact; accept() runs only once the
    // settings are stored.
    if (!writeBookLocation(folder, l, &why)) {
        QMessageBox::warning(this, windowTitle(), text("PedCfgNoGuardado").arg(why));
        return;
    }
    accept();
}

void BookSettingsDialog::on_Botones_rejected()
{
    reject();
}

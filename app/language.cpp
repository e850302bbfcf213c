#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/languagefile.h"

#include <initializer_list>

namespace {

struct Texts
{
    QJsonObject language;

    QString operator()(const char *key) const { return languageText(language, QLatin1String(key)); }

    // Unconditional: a missing key blanks the widget.
    void set(QLabel *label, const char *key) const { label->setText((*this)(key)); }
    void set(QAbstractButton *button, const char *key) const { button->setText((*this)(key)); }

    // Items are addressed by position everywhere, so each key makes one item,
    // even an empty one. The first item appended becomes current.
    void refill(QComboBox *list, std::initializer_list<const char *> keys) const
    {
        list->clear();
        for (const char *key : keys)
            list->addItem((*this)(key));
    }
};

} // namespace

void MainWindow::applyLanguage(const QString &code)
{
    const Texts t{readLanguageFile(code)};
    problemsLanguage = code;

    for (const char *key : WindowTextKeys) {
        QWidget *widget = findChild<QWidget *>(QLatin1String(key));
        if (auto *label = qobject_cast<QLabel *>(widget))
            t.set(label, key);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            t.set(button, key);
    }

    // Shown only at the next project load.
    filenameCaption = t("Filename");

    // Each refill redraws through the lists' change reactions.
    t.refill(ui->Orientacion, {"Horizontal", "Vertical"});
    t.refill(ui->IOrientacion1, {"Horizontal", "Vertical"});
    t.refill(ui->IOrientacion2, {"Horizontal", "Vertical"});
    t.refill(ui->Posicion1, {"Izquierda", "Centro", "Derecha"});
    t.refill(ui->Posicion2, {"Izquierda", "Centro", "Derecha"});
    t.refill(ui->ISituacion1, {"Izquierda", "Centro", "Derecha"});
    t.refill(ui->ISituacion2, {"Izquierda", "Centro", "Derecha"});
    showRibbonProblems(t.language);
}

void MainWindow::on_Languages_currentIndexChanged(int index)
{
    // No current entry (-1), or one past the two languages: nothing applies.
    const QString code = languageCodeForIndex(index);
    if (!code.isEmpty())
        applyLanguage(code);
}

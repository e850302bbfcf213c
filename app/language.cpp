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

    t.set(ui->Nuevo, "Nuevo");
    t.set(ui->Abrir, "Abrir");
    t.set(ui->Guardar, "Guardar");
    t.set(ui->Imprimir, "Imprimir");
    t.set(ui->Configuracin, "Configuracin");
    t.set(ui->Ayuda, "Ayuda");

    t.set(ui->LCinta, "LCinta");
    t.set(ui->LLargo, "LLargo");
    t.set(ui->LLargo_2, "LLargo_2");
    t.set(ui->LCenefa, "LCenefa");
    t.set(ui->LLogTotal, "LLogTotal");

    t.set(ui->Llinea1, "Llinea1");
    t.set(ui->AltoLetra1, "AltoLetra1");
    t.set(ui->LFuente1, "LFuente1");
    t.set(ui->Bold1, "Bold1");
    t.set(ui->Italic1, "Italic1");
    t.set(ui->Mayus1, "Mayus1");
    t.set(ui->LAjuste1_2, "LAjuste1_2");
    t.set(ui->LTexto1, "LTexto1");
    t.set(ui->Llinea2, "Llinea2");
    t.set(ui->AltoLetra2, "AltoLetra2");
    t.set(ui->LFuente2, "LFuente2");
    t.set(ui->Bold2, "Bold2");
    t.set(ui->Italic2, "Italic2");
    t.set(ui->Mayus2, "Mayus2");
    t.set(ui->LAjuste2_2, "LAjuste2_2");
    t.set(ui->LTexto2, "LTexto2");

    t.set(ui->label_22, "label_22");
    t.set(ui->IAlturaCm1, "IAlturaCm1");
    t.set(ui->ILImagen1, "ILImagen1");
    t.set(ui->ILEspacio1, "ILEspacio1");
    t.set(ui->ILAjuste1, "ILAjuste1");
    t.set(ui->ILSituacion1, "ILSituacion1");
    t.set(ui->label_28, "label_28");
    t.set(ui->IAlturaCm2, "IAlturaCm2");
    t.set(ui->ILImagen2, "ILImagen2");
    t.set(ui->ILEspacio2, "ILEspacio2");
    t.set(ui->ILAjuste2, "ILAjuste2");
    t.set(ui->ILSituacion2, "ILSituacion2");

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

    useTextAids(code);
}

void MainWindow::on_Languages_currentIndexChanged(int index)
{
    // No current entry (-1), or one past the two languages: nothing applies.
    const QString code = languageCodeForIndex(index);
    if (!code.isEmpty())
        applyLanguage(code);
}

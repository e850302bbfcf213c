#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "core/languagefile.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <initializer_list>

namespace {

struct Texts
{
    QJsonObject language;

    QString operator()(const char *key) const { return languageText(language, QLatin1String(key)); }

    // Unconditional: a missing key blanks the widget.
    void set(QLabel *label, const char *key) const { label->setText((*this)(key)); }
    void set(QAbstractButton *button, const char *key) const { button->setText((*this)(key)); }

    // Texts the form had before the language files gave them: a file
    // without the key keeps the form's.
    void set(QAbstractButton *button, const char *key, const QString &formText) const
    {
        button->setText(interfaceMessage(language, QLatin1String(key), formText));
    }

    void tip(std::initializer_list<QWidget *> widgets, const char *key) const
    {
        for (QWidget *widget : widgets)
            widget->setToolTip((*this)(key));
    }

    // Items are addressed by position everywhere, so each key makes one item,
    // even an empty one. The first item appended to an empty list becomes
    // current; a list that had items shows the same position again, so a
    // switch of language never changes the design.
    void refill(QComboBox *list, std::initializer_list<const char *> keys) const
    {
        const bool filled = list->count() > 0;
        const int shown = list->currentIndex();
        list->clear();
        for (const char *key : keys)
            list->addItem((*this)(key));
        if (filled)
            list->setCurrentIndex(shown < list->count() ? shown : -1);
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

    t.set(ui->IImagen1, "IImagen1", QStringLiteral("seleccionar"));
    t.set(ui->IImagen2, "IImagen2", QStringLiteral("seleccionar"));

    // Controls whose label is a code or a number.
    t.tip({ui->label_22, ui->IMGD}, "TipIMGD");
    t.tip({ui->label_28, ui->IMGT}, "TipIMGT");
    t.tip({ui->AltoLetra1, ui->LAltura1}, "TipLAltura1");
    t.tip({ui->AltoLetra2, ui->LAltura2}, "TipLAltura2");
    t.tip({ui->IAlturaCm1, ui->IAltura1}, "TipIAltura1");
    t.tip({ui->IAlturaCm2, ui->IAltura2}, "TipIAltura2");
    t.tip({ui->LLogTotal, ui->CTotal}, "TipCTotal");

    filenameCaption = t("Filename");
    // The project shown keeps its path under the new caption.
    if (!shownProjectPath.isNull())
        ui->Filename->setText(filenameCaption + QLatin1Char(' ') + shownProjectPath);

    useQtTranslations(code);

    // Each refill redraws through the lists' change reactions.
    t.refill(ui->Orientacion, {"Horizontal", "Vertical"});
    t.refill(ui->IOrientacion1, {"Horizontal", "Vertical"});
    t.refill(ui->IOrientacion2, {"Horizontal", "Vertical"});
    t.refill(ui->Posicion1, {"Izquierda", "Centro", "Derecha"});
    t.refill(ui->Posicion2, {"Izquierda", "Centro", "Derecha"});
    t.refill(ui->ISituacion1, {"Izquierda", "Centro", "Derecha"});
    t.refill(ui->ISituacion2, {"Izquierda", "Centro", "Derecha"});
    showRibbonProblems(t.language);

    useTextAids(code);
}

void MainWindow::on_Languages_currentIndexChanged(int index)
{
    // No current entry (-1), or one past the two languages: nothing applies.
    const QString code = languageCodeForIndex(index);
    if (!code.isEmpty())
        applyLanguage(code);
}

void MainWindow::useQtTranslations(const QString &code)
{
    // Qt's own dialogs and buttons (file dialogs, the overwrite question,
    // button boxes) follow the interface; English is Qt's own language.
    if (code == qtTranslationsCode)
        return;
    qtTranslationsCode = code;
    if (qtTranslator) {
        QCoreApplication::removeTranslator(qtTranslator.get());
        qtTranslator.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    if (code != QLatin1String("en")
        && translator->load(QLocale(code), QStringLiteral("qt"), QStringLiteral("_"),
                            QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        qtTranslator = std::move(translator);
    }
}

// Language file bytes into applyLanguage.

#include "fuzz/fuzzsupport.h"

#include "app/mainwindow.h"
#include "core/jsonfile.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <cstddef>
#include <cstdint>

namespace {

// The 39 main-window texts: each key is the object name of its widget.
const char *const TextKeys[] = {
    "Nuevo", "Abrir", "Guardar", "Imprimir", "Configuracin", "Ayuda",
    "LCinta", "LLargo", "LLargo_2", "LCenefa", "LLogTotal",
    "Llinea1", "AltoLetra1", "LFuente1", "Bold1", "Italic1", "Mayus1", "LAjuste1_2", "LTexto1",
    "Llinea2", "AltoLetra2", "LFuente2", "Bold2", "Italic2", "Mayus2", "LAjuste2_2", "LTexto2",
    "label_22", "IAlturaCm1", "ILImagen1", "ILEspacio1", "ILAjuste1", "ILSituacion1",
    "label_28", "IAlturaCm2", "ILImagen2", "ILEspacio2", "ILAjuste2", "ILSituacion2",
};

const char *const TwoItemLists[] = {"Orientacion", "IOrientacion1", "IOrientacion2"};
const char *const ThreeItemLists[] = {"Posicion1", "Posicion2", "ISituacion1", "ISituacion2"};

QString widgetText(MainWindow &w, const QString &name)
{
    if (const auto *label = w.findChild<QLabel *>(name))
        return label->text();
    if (const auto *button = w.findChild<QAbstractButton *>(name))
        return button->text();
    fuzz::fail("a language key without its widget", __FILE__, __LINE__);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::InWorkingFolder here;
    MainWindow &w = fuzz::window();
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    fuzz::writeFile(QStringLiteral("zz.lng"), bytes);
    w.applyLanguage(QStringLiteral("zz"));
    fuzz::checkRender(w);

    // The file is read in text mode, which drops carriage returns.
    const QJsonObject language = parseJsonObject(bytes.replace('\r', QByteArray()));
    for (const char *key : TextKeys) {
        const QString name = QString::fromLatin1(key);
        FUZZ_CHECK(widgetText(w, name) == language.value(name).toString());
    }
    FUZZ_CHECK(w.filenameCaption == language.value(QStringLiteral("Filename")).toString());
    for (const char *name : TwoItemLists) {
        const auto *list = w.findChild<QComboBox *>(QString::fromLatin1(name));
        FUZZ_CHECK(list && list->count() == 2 && list->currentIndex() == 0);
    }
    for (const char *name : ThreeItemLists) {
        const auto *list = w.findChild<QComboBox *>(QString::fromLatin1(name));
        FUZZ_CHECK(list && list->count() == 3 && list->currentIndex() == 0);
    }

    fuzz::settle();
    return 0;
}

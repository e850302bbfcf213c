#ifndef LANGUAGEFILE_H
#define LANGUAGEFILE_H

#include <QJsonObject>
#include <QString>

// The main window's 39 texts, in the form's order; each key is also the
// object name of the label or button that shows it.
inline constexpr const char *WindowTextKeys[] = {
    "Nuevo", "Abrir", "Guardar", "Imprimir", "Configuracin", "Ayuda",
    "LCinta", "LLargo", "LLargo_2", "LCenefa", "LLogTotal",
    "Llinea1", "AltoLetra1", "LFuente1", "Bold1", "Italic1", "Mayus1", "LAjuste1_2", "LTexto1",
    "Llinea2", "AltoLetra2", "LFuente2", "Bold2", "Italic2", "Mayus2", "LAjuste2_2", "LTexto2",
    "label_22", "IAlturaCm1", "ILImagen1", "ILEspacio1", "ILAjuste1", "ILSituacion1",
    "label_28", "IAlturaCm2", "ILImagen2", "ILEspacio2", "ILAjuste2", "ILSituacion2",
};

// The rest of the language file's texts: the file name's caption, the
// items of the choice lists and the settings dialog's four labels.
inline constexpr const char *OtherTextKeys[] = {
    "Filename",
    "Horizontal", "Vertical", "Izquierda", "Centro", "Derecha",
    "LPrinter", "LMaxLong", "LImagefolder", "LProjectsFolder",
};

// The language file of a code: working folder + "/" + code + ".lng", read
// afresh on every call; an empty object when it cannot be read.
QJsonObject readLanguageFile(const QString &code);

// The text of a key; empty when the key is missing or not a string.
QString languageText(const QJsonObject &language, const QString &key);

// The code of an entry of the Languages list: 0 "es", 1 "en", otherwise empty.
QString languageCodeForIndex(int index);

// A message for the operator in the language of the code, falling back to the
// given Spanish text when the file lacks the key.
QString interfaceMessage(const QString &code, const QString &key, const QString &fallback);
QString interfaceMessage(const QJsonObject &language, const QString &key, const QString &fallback);

#endif // LANGUAGEFILE_H

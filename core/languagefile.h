#ifndef LANGUAGEFILE_H
#define LANGUAGEFILE_H

#include <QJsonObject>
#include <QString>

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

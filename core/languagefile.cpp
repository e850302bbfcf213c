/*
 * Looks up interface texts in a JSON file chosen by language code, with a fallback for texts that
 * are not there.
 */
#include "core/languagefile.h"

#include "core/jsonfile.h"

#include <QDir>

QJsonObject readLanguageFile(const QString &code)
{
    return readJsonObjectFile(QDir::currentPath() + QLatin1Char('/') + code + QStringLiteral(".lng"));
}

QString languageText(const QJsonObject &language, const QString &key)
{
    return language.value(key).toString();
}

QString languageCodeForIndex(int index)
{
    switch (index) {
    case 0: return QStringLiteral("es");
    case 1: return QStringLiteral("en");
    default: return QString();
    }
}

QString interfaceMessage(const QString &code, const QString &key, const QString &fallback)
{
    return interfaceMessage(readLanguageFile(code), key, fallback);
}

QString interfaceMessage(const QJsonObject &language, const QString &key, const QString &fallback)
{
    // A missing key, a value that is not a string and an empty string all arrive here as empty
    // text, so each gives the fallback.
    const QString text = languageText(language, key);
    return text.isEmpty() ? fallback : text;
}

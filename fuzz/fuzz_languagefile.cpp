// Language file bytes through the language reader: every key of the tables
// gives its string or an empty text, and messages fall back where it is
// empty.

#include "fuzz/corefuzz.h"

#include "core/jsonfile.h"
#include "core/languagefile.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QJsonObject language = parseJsonFileBytes(bytes);

    // Carriage returns never reach the parser, wherever they stand.
    QByteArray plain = bytes;
    plain.replace('\r', QByteArray());
    CORE_FUZZ_CHECK(language == QJsonDocument::fromJson(plain).object());

    const QString fallback = QStringLiteral("respaldo");
    const auto checkKey = [&](const char *key) {
        const QString name = QLatin1String(key);
        const QJsonValue value = language.value(name);
        const QString text = languageText(language, name);
        if (value.isString())
            CORE_FUZZ_CHECK(text == value.toString());
        else
            CORE_FUZZ_CHECK(text.isEmpty());
        const QString message = interfaceMessage(language, name, fallback);
        CORE_FUZZ_CHECK(message == (text.isEmpty() ? fallback : text));
    };
    for (const char *key : WindowTextKeys)
        checkKey(key);
    for (const char *key : OtherTextKeys)
        checkKey(key);

    // Only the two codes name a file.
    CORE_FUZZ_CHECK(languageCodeForIndex(0) == QLatin1String("es"));
    CORE_FUZZ_CHECK(languageCodeForIndex(1) == QLatin1String("en"));
    const int index = size > 0 ? int(int8_t(data[0])) : -1;
    if (index != 0 && index != 1)
        CORE_FUZZ_CHECK(languageCodeForIndex(index).isEmpty());
    return 0;
}

// The three configuration readers on bytes: the input holds app.cnf, so.cnf
// and lng.cnf separated by NUL bytes; a file whose part is missing reads as
// an empty object, as a missing file does.

#include "fuzz/corefuzz.h"

#include "core/configuration.h"
#include "core/jsonfile.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameApp(const Configuration &a, const Configuration &b)
{
    return a.maxDriver == b.maxDriver && a.printerName == b.printerName && a.imgPath == b.imgPath
            && a.prjPath == b.prjPath;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), int(size)).split('\0');
    QJsonObject files[3];
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        files[i] = parseJsonFileBytes(parts.at(i));

    const QString folder = QStringLiteral("/trabajo");
    const Configuration start = startConfiguration(folder);

    // Each reader sets its own settings only.
    Configuration app = start;
    readAppConfiguration(files[0], app);
    CORE_FUZZ_CHECK(sameBits(app.pixelRate, start.pixelRate) && sameBits(app.pixelRateH, start.pixelRateH));
    CORE_FUZZ_CHECK(app.languageIndex == start.languageIndex);
    Configuration rates = start;
    readRateConfiguration(files[1], rates);
    CORE_FUZZ_CHECK(sameApp(rates, start) && rates.languageIndex == start.languageIndex);
    Configuration language = start;
    readLanguageConfiguration(files[2], language);
    CORE_FUZZ_CHECK(sameApp(language, start));
    CORE_FUZZ_CHECK(sameBits(language.pixelRate, start.pixelRate) && sameBits(language.pixelRateH, start.pixelRateH));

    Configuration c = start;
    readAppConfiguration(files[0], c);
    readRateConfiguration(files[1], c);
    readLanguageConfiguration(files[2], c);

    // The guards keep the values every other part relies on.
    CORE_FUZZ_CHECK(c.pixelRate != 0 && c.pixelRateH != 0);
    CORE_FUZZ_CHECK(!std::isnan(c.pixelRate) && !std::isnan(c.pixelRateH));
    CORE_FUZZ_CHECK(c.languageIndex >= 0);
    CORE_FUZZ_CHECK(!c.imgPath.isEmpty() && !c.prjPath.isEmpty());
    if (!files[0].contains(QLatin1String("MaxDriver")))
        CORE_FUZZ_CHECK(c.maxDriver == start.maxDriver);

    // What was read saves and reads back the same, into any settings.
    const QJsonObject saved = appConfigurationObject(c);
    CORE_FUZZ_CHECK(saved.size() == 4);
    const QByteArray text = QJsonDocument(saved).toJson(QJsonDocument::Indented);
    Configuration reread = startConfiguration(QStringLiteral("/otro"));
    readAppConfiguration(parseJsonFileBytes(text), reread);
    CORE_FUZZ_CHECK(sameApp(reread, c));
    return 0;
}

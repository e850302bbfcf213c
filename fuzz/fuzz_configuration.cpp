// Configuration file bytes into loadConfiguration. The input holds app.cnf,
// so.cnf and lng.cnf separated by NUL bytes; a file whose part is missing
// is absent.

#include "fuzz/fuzzsupport.h"

#include "app/mainwindow.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

namespace {

struct Settings
{
    int maxDriver;
    QString printerName, imgPath, prjPath;
    double pixelRate, pixelRateH;
    int languageIndex;

    bool operator==(const Settings &o) const
    {
        return maxDriver == o.maxDriver && printerName == o.printerName && imgPath == o.imgPath
                && prjPath == o.prjPath && pixelRate == o.pixelRate && pixelRateH == o.pixelRateH
                && languageIndex == o.languageIndex;
    }
};

Settings settingsOf(const MainWindow &w)
{
    return {w.maxDriver, w.printerName, w.imgPath, w.prjPath, w.pixelRate, w.pixelRateH, w.languageIndex};
}

// The members as a freshly started window has them before the files are read.
void resetToStartValues(MainWindow &w)
{
    w.maxDriver = 1000;
    w.printerName.clear();
    w.imgPath = QDir::currentPath() + QStringLiteral("/imagenes");
    w.prjPath = QDir::currentPath() + QStringLiteral("/proyectos");
    w.pixelRate = 3.7;
    w.pixelRateH = 3.7;
    w.languageIndex = 0;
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
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), int(size)).split('\0');
    const QString names[] = {QStringLiteral("app.cnf"), QStringLiteral("so.cnf"), QStringLiteral("lng.cnf")};
    for (int i = 0; i < 3; ++i) {
        if (i < parts.size())
            fuzz::writeFile(names[i], parts.at(i));
        else
            fuzz::removeFile(names[i]);
    }

    resetToStartValues(w);
    w.loadConfiguration();
    // The guards keep the values every other part relies on.
    FUZZ_CHECK(w.pixelRate != 0 && w.pixelRateH != 0);
    FUZZ_CHECK(w.languageIndex >= 0);
    FUZZ_CHECK(!w.imgPath.isEmpty() && !w.prjPath.isEmpty());

    // The rates and the driver limit drive the next render.
    w.renderRibbon(nullptr);
    fuzz::checkRender(w);

    // What was read saves and reads back the same.
    const Settings loaded = settingsOf(w);
    w.saveAppConfiguration();
    resetToStartValues(w);
    w.loadConfiguration();
    FUZZ_CHECK(settingsOf(w) == loaded);

    fuzz::settle();
    return 0;
}

// Project file bytes into loadProject on a real main window.

#include "fuzz/fuzzsupport.h"

#include "app/mainwindow.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::InWorkingFolder here;
    MainWindow &w = fuzz::window();
    const QString input = fuzz::writeFile(QStringLiteral("input.prj"),
                                          QByteArray(reinterpret_cast<const char *>(data), int(size)));
    w.loadProject(input);
    fuzz::checkRender(w);

    // Whatever a file held, the design it left on the form saves and reads
    // back to the same file.
    const QString first = fuzz::workingFolder() + QStringLiteral("/first.prj");
    const QString second = fuzz::workingFolder() + QStringLiteral("/second.prj");
    w.saveProject(first);
    w.loadProject(first);
    fuzz::checkRender(w);
    w.saveProject(second);
    FUZZ_CHECK(fuzz::readFile(first) == fuzz::readFile(second));

    fuzz::settle();
    return 0;
}

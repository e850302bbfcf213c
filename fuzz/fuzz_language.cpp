// Language file bytes into applyLanguage.

#include "fuzz/corefuzz.h"
#include "fuzz/fuzzsupport.h"

#include "app/mainwindow.h"
#include "core/jsonfile.h"
#include "core/languagefile.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

#include <cstddef>
#include <cstdint>

namespace {

// Both tables are walked in the same order when choosing and when checking, since the recorded
// indexes are taken back from the front.
const char *const TwoItemLists[] = {"Orientacion", "IOrientacion1", "IOrientacion2"};
const char *const ThreeItemLists[] = {"Posicion1", "Posicion2", "ISituacion1", "ISituacion2"};

// Tries labels first, then buttons; a name matching neither ends in fuzz::fail, so a key without a
// widget cannot pass as empty text.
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
    // The name is relative, so it resolves against the current folder, and the file must be
    // written before applyLanguage is called with "zz".
    fuzz::writeFile(QStringLiteral("zz.lng"), bytes);
    // A language changes no choice of the design, whichever the lists show
    // (none, too).
    QList<int> shown;
    int spread = int(size);
    const auto choose = [&](const char *name) {
        auto *list = w.findChild<QComboBox *>(QString::fromLatin1(name));
        // The remainder spans count + 1 values, shifted to start at -1 (no selection). With size
        // 7, the two-item lists get 0, 1 and -1, and the first three-item list gets 1.
        list->setCurrentIndex(spread++ % (list->count() + 1) - 1);
        shown << list->currentIndex();
    };
    for (const char *name : TwoItemLists)
        choose(name);
    for (const char *name : ThreeItemLists)
        choose(name);
    w.applyLanguage(QStringLiteral("zz"));
    fuzz::checkRender(w);

    const QJsonObject language = parseJsonFileBytes(bytes);
    for (const char *key : WindowTextKeys) {
        const QString name = QString::fromLatin1(key);
        // A missing or non-string member gives an empty string here, so the widget must then be
        // blank, not keep its earlier text.
        FUZZ_CHECK(widgetText(w, name) == language.value(name).toString());
    }
    FUZZ_CHECK(w.filenameCaption == language.value(QStringLiteral("Filename")).toString());
    for (const char *name : TwoItemLists) {
        const auto *list = w.findChild<QComboBox *>(QString::fromLatin1(name));
        FUZZ_CHECK(list && list->count() == 2 && list->currentIndex() == shown.takeFirst());
    }
    for (const char *name : ThreeItemLists) {
        const auto *list = w.findChild<QComboBox *>(QString::fromLatin1(name));
        FUZZ_CHECK(list && list->count() == 3 && list->currentIndex() == shown.takeFirst());
    }

    fuzz::settle();
    return 0;
}

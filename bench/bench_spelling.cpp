// Spelling: checking a ribbon's two texts, beside the floor of splitting
// them into words alone; a correction, asked for the first time and again;
// reading a dictionary; and the window's start with the spelling and
// without it, to its first preview and to its first shown frame.

#include "app/mainwindow.h"
#include "app/spellingstatus.h"
#include "core/phrasebook.h"
#include "spell/spellchecker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Gives the median time of one call of f in microseconds: each of the runs times repeat calls
// together, so the timer's own cost is spread over them. With 200 calls in 3,000,000 ns a run
// counts 3000 / 200 = 15 us. The median keeps one slow run from moving the result. Both runs and
// repeat must be at least 1.
double medianUs(int runs, int repeat, const std::function<void()> &f)
{
    std::vector<double> us;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < repeat; ++r)
            f();
        us.push_back(double(timer.nsecsElapsed()) / 1000.0 / repeat);
    }
    // Nine runs give index 4, the fifth value of the sorted nine.
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

// One line of the first table. The code chooses the checker, and the texts are checked in one
// call, as the two sides of a ribbon.
struct Ribbon
{
    const char *name;
    const char *code;
    QStringList texts;
};

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir workDir;
    // The data files are copied to a temporary folder that becomes the current one, so the window
    // works on copies, and the folder goes when main ends.
    QDir::setCurrent(workDir.path());
    const QString dataDir = QStringLiteral(TESVALUN_DATA_DIR);
    for (const char *file : {"es.lng", "en.lng", "Tesvalun.cnf", "frases.es.txt", "frases.en.txt"})
        QFile::copy(dataDir + QLatin1Char('/') + QLatin1String(file), workDir.filePath(QLatin1String(file)));
    const QString dictionaries = systemDictionaryFolder();

    std::printf("%-44s %12s %12s\n", "ribbon texts", "check (us)", "floor (us)");
    const std::vector<Ribbon> ribbons = {
        {"es: funeral, right", "es", {QStringLiteral("Descansa en paz"), QStringLiteral("Tus hijos y nietos no te olvidan")}},
        {"es: funeral, one unknown", "es", {QStringLiteral("Descance en paz"), QStringLiteral("Tus hijos y nietos no te olvidan")}},
        {"es: capitals, long", "es", {QStringLiteral("CON TODO NUESTRO CARIÑO EN VUESTRO GRAN DÍA, QUERIDOS NOVIOS"),
                                      QStringLiteral("VUESTROS AMIGOS DE LA ASOCIACIÓN DE VECINOS DEL BARRIO")}},
        {"en: funeral, right", "en", {QStringLiteral("Forever in our hearts"), QStringLiteral("From your loving family")}},
        {"en: one unknown", "en", {QStringLiteral("In loving memmory"), QStringLiteral("From all your neighbors")}},
    };
    std::unique_ptr<SpellChecker> checkers[2];
    for (int i = 0; i < 2; ++i) {
        checkers[i] = loadShopSpelling(dictionaries, workDir.path(), QLatin1String(i == 0 ? "es" : "en"));
        // Both languages are needed below, so one missing dictionary ends the run with exit code
        // 1.
        if (!checkers[i]) {
            std::fprintf(stderr, "bench_spelling: no dictionary in %s\n", qPrintable(dictionaries));
            return 1;
        }
    }
    for (const Ribbon &r : ribbons) {
        const SpellChecker &checker = *checkers[QLatin1String(r.code) == QLatin1String("es") ? 0 : 1];
        // Adding up the results gives the timed calls a use, so the compiler cannot drop them; the
        // printf at the end of the loop reads the sum.
        size_t sink = 0;
        const double check = medianUs(9, 200, [&] { sink += checker.unknownWords(r.texts).size(); });
        const double floor = medianUs(9, 200, [&] {
            for (const QString &t : r.texts)
                sink += wordsToCheck(t).size();
        });
        std::printf("%-44s %12.1f %12.1f%s\n", r.name, check, floor, sink ? "" : " ");
    }

    std::printf("\n%-44s %12s\n", "correction", "ms");
    {
        QElapsedTimer timer;
        timer.start();
        // Timed singly and before any other request for this word, because a second request could
        // be answered from what the first one left behind.
        const QStringList first = checkers[0]->suggestions(QStringLiteral("Descance"));
        const double firstMs = double(timer.nsecsElapsed()) / 1e6;
        const double againUs = medianUs(9, 100, [&] { checkers[0]->suggestions(QStringLiteral("Descance")); });
        std::printf("%-44s %12.1f\n", "es: \"Descance\", first time", firstMs);
        std::printf("%-44s %12.4f\n", "es: \"Descance\", remembered", againUs / 1000.0);
        Q_UNUSED(first);
    }

    std::printf("\n%-44s %12s\n", "dictionary read (median of 5)", "ms");
    for (const char *code : {"es", "en"}) {
        // One call a run, since a read is long enough to time by itself. The result is dropped
        // inside the lambda, so freeing it is part of the time.
        const double us = medianUs(5, 1, [&] {
            loadShopSpelling(dictionaries, workDir.path(), QLatin1String(code));
        });
        std::printf("%-44s %12.1f\n", code, us / 1000.0);
    }

    // Runs alternate, so the machine's state weighs on both alike.
    std::printf("\n%-44s %12s %12s\n", "window start (median of 7)", "with (ms)", "without (ms)");
    std::vector<double> toPreview[2], toShown[2], toReady;
    // Even runs have the spelling and odd ones do not, which gives seven of each. The bool is also
    // the index of the arrays: 1 is with, 0 is without.
    for (int run = 0; run < 14; ++run) {
        const bool with = run % 2 == 0;
        // Set before the window is constructed, so that its constructor already meets the folder
        // of this run.
        SpellingStatus::setDictionaryFolder(with ? dictionaries : QString());
        QElapsedTimer timer;
        timer.start();
        MainWindow w;
        // The timer is not restarted between the readings: the shown time includes the
        // construction, and the ready time includes both.
        toPreview[with].push_back(double(timer.nsecsElapsed()) / 1e6);
        w.show();
        app.processEvents();
        toShown[with].push_back(double(timer.nsecsElapsed()) / 1e6);
        if (with) {
            // Events are handled until the dictionary is ready, because the window has to go on
            // working while it waits.
            auto *spelling = w.findChild<SpellingStatus *>();
            while (!spelling->isReady())
                app.processEvents(QEventLoop::WaitForMoreEvents, 50);
            toReady.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    // Takes its vector by value, so sorting leaves the caller's runs in their order. Seven values
    // give index 3.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%-44s %12.1f %12.1f\n", "to the first preview (constructed)", median(toPreview[1]),
                median(toPreview[0]));
    std::printf("%-44s %12.1f %12.1f\n", "to the first frame shown", median(toShown[1]), median(toShown[0]));
    std::printf("%-44s %12.1f %12s\n", "to the dictionary ready", median(toReady), "-");
    return 0;
}

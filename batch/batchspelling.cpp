#include "batch/batchspelling.h"

#include "core/languagefile.h"
#include "spell/spellchecker.h"

#include <QSet>

namespace {

// A run of orders full of names the shop has not listed would otherwise
// spend seconds on corrections nobody reads.
const int MaxCorrected = 20;

} // namespace

std::vector<BatchProblem> spellingWarnings(const std::vector<RibbonSource> &ribbons, const SpellChecker &checker)
{
    std::vector<BatchProblem> out;
    QSet<QString> corrected;
    for (const RibbonSource &ribbon : ribbons) {
        const QStringList texts{ribbon.design.line1.text, ribbon.design.line2.text};
        for (const UnknownWord &unknown : checker.unknownWords(texts)) {
            QString why = QStringLiteral("unknown word \"%1\"").arg(unknown.word);
            if (corrected.contains(unknown.word) || corrected.size() < MaxCorrected) {
                corrected.insert(unknown.word);
                const QStringList better = checker.suggestions(unknown.word, 3);
                if (!better.isEmpty())
                    why += QStringLiteral(" (%1?)").arg(better.join(QStringLiteral(", ")));
            }
            out.push_back({ribbon.file, ribbon.line, unknown.line == 1 ? QStringLiteral("Texto1") : QStringLiteral("Texto2"),
                           why});
        }
    }
    return out;
}

QString spellingLanguage(const Configuration &configuration)
{
    return languageCodeForIndex(configuration.languageIndex) == QLatin1String("en") ? QStringLiteral("en")
                                                                                     : QStringLiteral("es");
}

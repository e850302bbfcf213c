#include "batch/batchspelling.h"

#include "spell/spellchecker.h"

namespace {

// A run of orders full of names the shop has not listed would otherwise
// spend seconds on corrections nobody reads.
const int MaxCorrected = 20;

} // namespace

void addSpellingProblems(std::vector<PlannedRibbon> &ribbons, const SpellChecker &checker)
{
    int corrections = MaxCorrected;
    for (PlannedRibbon &ribbon : ribbons)
        ribbon.checked += spellingProblems(checker, {ribbon.design.line1.text, ribbon.design.line2.text}, &corrections);
}

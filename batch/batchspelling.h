#ifndef BATCHSPELLING_H
#define BATCHSPELLING_H

#include "batch/batchplan.h"

#include <vector>

class SpellChecker;

// The words of each ribbon's texts that no dictionary knows, added to what
// its check found (warnings, unless the run is strict). Corrections cost
// tens of milliseconds a word, so only the first distinct words of a run
// get them.
void addSpellingProblems(std::vector<PlannedRibbon> &ribbons, const SpellChecker &checker);

#endif // BATCHSPELLING_H

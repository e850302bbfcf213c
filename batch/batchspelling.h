#ifndef BATCHSPELLING_H
#define BATCHSPELLING_H

#include "batch/batchplan.h"

#include <vector>

class SpellChecker;

// Words of the ribbons' texts that no dictionary knows, one warning each
// where it is written: "pedidos.csv:4: Texto1: unknown word "Descance"
// (Descanse, Descante, Descalce?)". Corrections cost tens of milliseconds a
// word, so only the first distinct words of a run get them.
std::vector<BatchProblem> spellingWarnings(const std::vector<RibbonSource> &ribbons, const SpellChecker &checker);

// The interface language of the working folder's lng.cnf as a code for the
// dictionaries: "en" for English, "es" otherwise (as the window, which
// applies Spanish first).
QString spellingLanguage(const Configuration &configuration);

#endif // BATCHSPELLING_H

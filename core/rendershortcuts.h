#ifndef RENDERSHORTCUTS_H
#define RENDERSHORTCUTS_H

#include "core/ribbonlayout.h"
#include "core/ribbonpainter.h"

// What a render may remember between renders so that an edit costs little:
// the fonts' metrics and settled point sizes, decoded pictures, and the last
// preview when the next one would be the same. None of it changes a pixel;
// switching it off (only tests and the benchmark do) takes the plain road
// and drops what was remembered.
void setRenderShortcuts(bool on);
bool renderShortcuts();

// The inputs of the last preview composed. A render that follows with the
// same inputs (the nested render through CTotal, Orientacion's second
// signal) would compose the same canvas again and can keep it.
class CompositionMemo
{
public:
    bool matches(const RibbonInput &input, const PreviewDecoration &decoration) const;
    // Remembers with the shortcuts on, forgets otherwise.
    void remember(const RibbonInput &input, const PreviewDecoration &decoration);
    void forget() { valid = false; }

private:
    bool valid = false;
    RibbonInput input;
    PreviewDecoration decoration;
    int fontGeneration = 0;
};

#endif // RENDERSHORTCUTS_H

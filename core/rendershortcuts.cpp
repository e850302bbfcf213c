#include "core/rendershortcuts.h"

#include "core/fontcache.h"
#include "core/picturecache.h"

namespace {

bool shortcutsOn = true;

bool sameLine(const TextLineInput &a, const TextLineInput &b)
{
    return a.text == b.text && a.family == b.family && a.letterHeightCm == b.letterHeightCm
        && a.adjustMm == b.adjustMm && a.bold == b.bold && a.italic == b.italic && a.upperCase == b.upperCase
        && a.position == b.position;
}

// Pictures from the cache are the same image objects while their files are
// unchanged; anything read afresh has a key of its own.
bool samePicture(const PictureInput &a, const PictureInput &b)
{
    return a.enabled == b.enabled && a.path == b.path && a.image.cacheKey() == b.image.cacheKey()
        && a.heightCm == b.heightCm && a.spaceCm == b.spaceCm && a.adjustMm == b.adjustMm
        && a.situation == b.situation && a.orientation == b.orientation;
}

} // namespace

void setRenderShortcuts(bool on)
{
    shortcutsOn = on;
    if (!on) {
        FontCache::clear();
        PictureCache::clear();
    }
}

bool renderShortcuts()
{
    return shortcutsOn;
}

bool CompositionMemo::matches(const RibbonInput &in, const PreviewDecoration &d) const
{
    const RibbonInput &was = input;
    return valid && shortcutsOn && fontGeneration == FontCache::generation() && in.heightCm == was.heightCm
        && in.borderCm == was.borderCm && in.lengthCm == was.lengthCm && in.orientation == was.orientation
        && sameLine(in.line1, was.line1) && sameLine(in.line2, was.line2)
        && samePicture(in.picture1, was.picture1) && samePicture(in.picture2, was.picture2)
        && in.pixelRate == was.pixelRate && in.pixelRateH == was.pixelRateH && in.baseFont == was.baseFont
        && d.border.cacheKey() == decoration.border.cacheKey() && d.maxDriver == decoration.maxDriver
        && d.pixelRate == decoration.pixelRate;
}

void CompositionMemo::remember(const RibbonInput &in, const PreviewDecoration &d)
{
    valid = shortcutsOn;
    if (!valid) {
        input = RibbonInput();
        decoration = PreviewDecoration();
        return;
    }
    input = in;
    decoration = d;
    fontGeneration = FontCache::generation();
}

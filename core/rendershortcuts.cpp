/*
 * Holds the process-wide switch for render shortcuts and the record of what was last composed,
 * which lets a caller see that nothing has changed.
 */
#include "core/rendershortcuts.h"

#include "core/fontcache.h"
#include "core/picturecache.h"

namespace {

bool shortcutsOn = true;

} // namespace

void setRenderShortcuts(bool on)
{
    shortcutsOn = on;
    // Emptied at once, so turning the shortcuts on again starts with nothing remembered.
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
    return valid && shortcutsOn && fontGeneration == FontCache::generation() && in.members() == input.members()
        && d.members() == decoration.members();
}

void CompositionMemo::remember(const RibbonInput &in, const PreviewDecoration &d)
{
    valid = shortcutsOn;
    if (!valid) {
        // Resetting the copies lets go of the pictures they share.
        input = RibbonInput();
        decoration = PreviewDecoration();
        return;
    }
    input = in;
    decoration = d;
    fontGeneration = FontCache::generation();
}

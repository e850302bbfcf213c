#include "core/rendershortcuts.h"

#include "core/fontcache.h"
#include "core/picturecache.h"

namespace {

bool shortcutsOn = true;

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

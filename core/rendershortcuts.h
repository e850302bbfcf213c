#ifndef RENDERSHORTCUTS_H
#define RENDERSHORTCUTS_H

// What a render may remember between renders so that an edit costs little:
// the fonts' metrics and settled point sizes, decoded pictures, and the last
// preview when the next one would be the same. None of it changes a pixel;
// switching it off (only tests and the benchmark do) takes the plain road
// and drops what was remembered.
void setRenderShortcuts(bool on);
bool renderShortcuts();

#endif // RENDERSHORTCUTS_H

#ifndef PIXELS_H
#define PIXELS_H

#include <QtGlobal>

#include <cmath>
#include <limits>

// Measures in the form reach 1e25, far beyond what an int pixel count holds:
// every conversion saturates instead of overflowing.
inline int saturateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value); // truncates toward zero
}

inline int saturateToInt(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

// A centimetre measure in output pixels: trunc(cm x 10 x rate).
inline int cmToPixels(double cm, double rate)
{
    return saturateToInt(cm * 10.0 * rate);
}

// A millimetre adjustment in output pixels: trunc(mm x rate).
inline int mmToPixels(double mm, double rate)
{
    return saturateToInt(mm * rate);
}

#endif // PIXELS_H

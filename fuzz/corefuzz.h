#ifndef COREFUZZ_H
#define COREFUZZ_H

// Shared by the fuzz targets of the core library alone.

#include <cstdio>
#include <cstdlib>

namespace corefuzz {

[[noreturn]] inline void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

} // namespace corefuzz

#define CORE_FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            corefuzz::fail(#condition, __FILE__, __LINE__); \
    } while (false)

#endif // COREFUZZ_H

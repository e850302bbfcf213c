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

// The 39 main-window texts of a language file, each key the object name of
// its widget.
const char *const WindowTextKeys[] = {
    "Nuevo", "Abrir", "Guardar", "Imprimir", "Configuracin", "Ayuda",
    "LCinta", "LLargo", "LLargo_2", "LCenefa", "LLogTotal",
    "Llinea1", "AltoLetra1", "LFuente1", "Bold1", "Italic1", "Mayus1", "LAjuste1_2", "LTexto1",
    "Llinea2", "AltoLetra2", "LFuente2", "Bold2", "Italic2", "Mayus2", "LAjuste2_2", "LTexto2",
    "label_22", "IAlturaCm1", "ILImagen1", "ILEspacio1", "ILAjuste1", "ILSituacion1",
    "label_28", "IAlturaCm2", "ILImagen2", "ILEspacio2", "ILAjuste2", "ILSituacion2",
};

// The rest: the caption, the five list items and the settings dialog's four
// labels.
const char *const OtherLanguageKeys[] = {
    "Filename",
    "Horizontal", "Vertical", "Izquierda", "Centro", "Derecha",
    "LPrinter", "LMaxLong", "LImagefolder", "LProjectsFolder",
};

} // namespace corefuzz

#define CORE_FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            corefuzz::fail(#condition, __FILE__, __LINE__); \
    } while (false)

#endif // COREFUZZ_H

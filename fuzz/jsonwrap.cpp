// Qt 5.15's JSON parser leaks a few bytes for every duplicate key of an
// object, which fuzzed files are full of. The program's calls reach it
// through the linker's --wrap (see CMakeLists.txt), so that LeakSanitizer
// ignores what the parser itself allocates and still checks everything else.

#include <QByteArray>
#include <QJsonDocument>

#include <sanitizer/lsan_interface.h>

QJsonDocument realFromJson(const QByteArray &json, QJsonParseError *error)
        __asm__("__real__ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError");
QJsonDocument wrappedFromJson(const QByteArray &json, QJsonParseError *error)
        __asm__("__wrap__ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError");

QJsonDocument wrappedFromJson(const QByteArray &json, QJsonParseError *error)
{
    __lsan_disable();
    QJsonDocument document = realFromJson(json, error);
    __lsan_enable();
    return document;
}

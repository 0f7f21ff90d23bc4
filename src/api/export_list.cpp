// Compile-time check of the export list in include/brevane.h: every entry
// names a declared export with the declared return and parameter types. (That
// every declared export is listed is checked by tests/api/export_list_test.)
#include <type_traits>

#include "brevane.h"

#define BREVANE_CHECK_FUNCTION(type, name, parameters)                                 \
    static_assert(std::is_same<decltype(&name), type(BREVANE_CALL*) parameters>::value, \
                  #name " in the export list differs from its declaration");
#define BREVANE_CHECK_SELF_CHECK(name)                                                   \
    static_assert(std::is_same<decltype(&name), BrevaneBool(BREVANE_CALL*)(void)>::value, \
                  #name " in the export list differs from its declaration");

BREVANE_FUNCTIONS(BREVANE_CHECK_FUNCTION)
BREVANE_SELF_CHECKS(BREVANE_CHECK_SELF_CHECK)

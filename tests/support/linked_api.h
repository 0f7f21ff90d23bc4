// The host test's table of exports (host/host_api.h) filled with the linked
// library's functions, for running the host's scenarios in-process.
#pragma once

extern "C" {
#include "host/host_api.h"
}

inline BrevaneApi LinkedApi() {
    BrevaneApi api = {};
#define BREVANE_LINK_FUNCTION(type, name, parameters) api.name = name;
#define BREVANE_LINK_SELF_CHECK(name) api.name = name;
    BREVANE_FUNCTIONS(BREVANE_LINK_FUNCTION)
    BREVANE_SELF_CHECKS(BREVANE_LINK_SELF_CHECK)
#undef BREVANE_LINK_FUNCTION
#undef BREVANE_LINK_SELF_CHECK
    return api;
}

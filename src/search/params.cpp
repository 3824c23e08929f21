/*
 * Defines the tuning build's parameter variables, each starting at its default.
 */
#include "search/params.h"

#if defined(TESSARYN_TUNE)
#define SEARCH_PARAM_DEFINE(name, value, min, max, step, about) int name = value;
SEARCH_PARAMS(SEARCH_PARAM_DEFINE)
#undef SEARCH_PARAM_DEFINE
#endif

// Written by tools/tune/fit_wdl.sh (build/wdl-fit) from 138363 self-play positions.
#include "eval/wdlmodel.h"

const double WdlCentre[WDL_COEFFICIENTS] = {-364.678144, 1170.368604, -1301.362636, 617.430347};
const double WdlSpread[WDL_COEFFICIENTS] = {33.476964, -57.252010, 25.610272, 126.188220};

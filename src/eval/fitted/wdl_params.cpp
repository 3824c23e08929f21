// Written by tools/fit_wdl.sh (build/wdl-fit) from 138736 self-play positions.
#include "eval/wdlmodel.h"

const double WdlCentre[WDL_COEFFICIENTS] = {-445.523376, 1370.205800, -1435.644693, 631.416852};
const double WdlSpread[WDL_COEFFICIENTS] = {68.491203, -176.893250, 146.303552, 90.288927};

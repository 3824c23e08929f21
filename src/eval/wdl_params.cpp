// Written by tools/fit_wdl.sh (build/wdl-fit) from 150747 self-play positions.
#include "eval/wdlmodel.h"

const double WdlCentre[WDL_COEFFICIENTS] = {-1159.231619, 3253.077409, -2912.549465, 971.812628};
const double WdlSpread[WDL_COEFFICIENTS] = {-189.054565, 606.846499, -525.466942, 255.182573};

// Written by tools/fit_wdl.sh (build/wdl-fit) from 145410 self-play positions.
#include "eval/wdlmodel.h"

const double WdlCentre[WDL_COEFFICIENTS] = {-977.293333, 2761.053345, -2498.349751, 859.706982};
const double WdlSpread[WDL_COEFFICIENTS] = {61.715746, -54.762458, -12.073731, 140.775354};

#pragma once
// Win, draw and loss rates by score and material, fitted to the engine's
// own games (tools/tune/fit_wdl.sh writes the parameters, src/eval/wdl_params.cpp).
#include "board/board.h"

// The model's material measure: pawns 1, knights and bishops 3, rooks 5,
// queens 9, both sides.
int wdlMaterial(const Board* board);

// The model's two curves at a material count: rates follow
// 1 / (1 + exp((centre - score) / spread)).
struct WdlCurve {
    double centre, spread;
};
// Both curves are cubics (highest power first) in the material, bounded
// and scaled to about 0..1 by wdlMaterialScale.
constexpr int WDL_COEFFICIENTS = 4;
double wdlMaterialScale(int material);
WdlCurve wdlCurve(const double* centreCoefficients, const double* spreadCoefficients, int material);

// Per mille win, draw and loss rates of the side to move for a search
// score (centipawns, side to move's view); they sum to 1000.
struct WdlRates {
    int win, draw, loss;
};
WdlRates wdlRates(int score, int material);
// The same on the given curve (the fitting tool's check).
WdlRates wdlRatesOn(WdlCurve curve, int score);

extern const double WdlCentre[WDL_COEFFICIENTS];
extern const double WdlSpread[WDL_COEFFICIENTS];

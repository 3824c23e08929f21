#include "eval/wdlmodel.h"

#include <cmath>

#include "bitboards/bits.h"

namespace {

constexpr int MIN_MATERIAL = 4, MAX_MATERIAL = 78;
constexpr double MATERIAL_SCALE = 58;
// Beyond this the rates are 1000 or 0 anyway; mate and tablebase scores land here.
constexpr int MAX_SCORE = 4000;

// A rate per mille; the exponent is kept finite.
double rate(double centre, double spread, double score) {
    double exponent = (centre - score) / spread;
    if (exponent > 50) exponent = 50;
    if (exponent < -50) exponent = -50;
    return 1000 / (1 + std::exp(exponent));
}

}  // namespace

int wdlMaterial(const Board* board) {
    return popcount(board->pieces[PAWN]) + 3 * popcount(board->pieces[KNIGHT] | board->pieces[BISHOP]) +
           5 * popcount(board->pieces[ROOK]) + 9 * popcount(board->pieces[QUEEN]);
}

double wdlMaterialScale(int material) {
    material = material < MIN_MATERIAL ? MIN_MATERIAL : material > MAX_MATERIAL ? MAX_MATERIAL : material;
    return material / MATERIAL_SCALE;
}

static double polynomial(const double* coefficients, double t) {
    double value = 0;
    for (int i = 0; i < WDL_COEFFICIENTS; i++) value = value * t + coefficients[i];
    return value;
}

// A centre below one pawn's hundredth or a non-positive spread would break
// the rates' order and sum; the fit keeps clear of both, this makes sure.
WdlCurve wdlCurve(const double* centreCoefficients, const double* spreadCoefficients, int material) {
    double t = wdlMaterialScale(material);
    double centre = polynomial(centreCoefficients, t), spread = polynomial(spreadCoefficients, t);
    return {centre < 1 ? 1 : centre, spread < 1 ? 1 : spread};
}

WdlRates wdlRates(int score, int material) { return wdlRatesOn(wdlCurve(WdlCentre, WdlSpread, material), score); }

WdlRates wdlRatesOn(WdlCurve curve, int score) {
    double x = score < -MAX_SCORE ? -MAX_SCORE : score > MAX_SCORE ? MAX_SCORE : score;
    int win = int(std::lround(rate(curve.centre, curve.spread, x)));
    int loss = int(std::lround(rate(curve.centre, curve.spread, -x)));
    // Rounding both up can pass 1000; the smaller gives way, which keeps the
    // rates symmetric between the two sides.
    if (win + loss > 1000) {
        if (win < loss) win = 1000 - loss;
        else loss = 1000 - win;
    }
    return {win, 1000 - win - loss, loss};
}

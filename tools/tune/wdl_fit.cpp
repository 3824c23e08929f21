// Fits the win/draw/loss model of src/eval/wdlmodel.h to self-play
// positions ("FEN | score | result", White's view, as build/datagen writes
// them) by maximum likelihood and writes the parameters file.
//
//   build/wdl-fit --out src/eval/wdl_params.cpp FILE...
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "eval/wdlmodel.h"
#include "uci/uci.h"

namespace {

// One parsed line of self-play data, reduced to the three values the model needs, so the board
// need not be kept after reading.
struct Sample {
    double score;  // White's view
    int material;
    int result;  // 1 White won, 0 draw, -1 White lost
};

// Returns false for a line without two bars or with an unreadable FEN, and then leaves the sample
// untouched. On success it sets all three fields, so the caller can reuse one Sample for every
// line.
bool readSample(const std::string& line, Sample* sample) {
    size_t bar = line.find('|'), second = line.find('|', bar + 1);
    if (bar == std::string::npos || second == std::string::npos) return false;
    std::string fen = line.substr(0, bar);
    Board board;
    // A nonzero return means failure. The FEN is tried in both reader modes, and the line is
    // dropped only when both refuse it.
    if (boardFromFEN(&board, fen.c_str(), 0) && boardFromFEN(&board, fen.c_str(), 1)) return false;
    double result = std::atof(line.c_str() + second + 1);
    // atof stops at the first character that is not part of a number, so the second bar ends the
    // score.
    sample->score = std::atof(line.c_str() + bar + 1);
    sample->material = wdlMaterial(&board);
    // The thresholds avoid comparing doubles for equality: 1 gives 1, 0.5 gives 0 and 0 gives -1.
    sample->result = result > 0.75 ? 1 : result < 0.25 ? -1 : 0;
    return true;
}

// Centre coefficients come first and spread coefficients second, in the parameter and gradient
// arrays alike.
constexpr int PARAMETERS = 2 * WDL_COEFFICIENTS;
constexpr double TINY = 1e-9;

// Mean negative log-likelihood of the results and its gradient.
double loss(const std::vector<Sample>& samples, const double* p, double* gradient) {
    for (int i = 0; i < PARAMETERS; i++) gradient[i] = 0;
    double total = 0;
    for (const Sample& s : samples) {
        WdlCurve curve = wdlCurve(p, p + WDL_COEFFICIENTS, s.material);
        double a = curve.centre, b = curve.spread;
        // With centre 150, spread 100 and score 150, w is 0.5 and l is 1 / (1 + e^3), about 0.047,
        // which leaves about 0.453 for the draw.
        double w = 1 / (1 + std::exp((a - s.score) / b)), l = 1 / (1 + std::exp((a + s.score) / b));
        // Derivatives of the win and loss rates by centre and spread.
        double dwa = -w * (1 - w) / b, dwb = -w * (1 - w) * (s.score - a) / (b * b);
        // The loss curve is the win curve with the score negated, hence -s.score here.
        double dla = -l * (1 - l) / b, dlb = -l * (1 - l) * (-s.score - a) / (b * b);
        double probability, da, db;
        // The three rates sum to 1, so the draw's derivatives are minus the sum of the other two.
        if (s.result > 0) probability = w, da = dwa, db = dwb;
        else if (s.result < 0) probability = l, da = dla, db = dlb;
        else probability = 1 - w - l, da = -dwa - dla, db = -dwb - dlb;
        // The floor keeps the logarithm finite and the divisions below away from zero.
        if (probability < TINY) probability = TINY;
        total -= std::log(probability);
        // Chain through the polynomials (highest power first, as wdlPolynomial).
        double t = wdlMaterialScale(s.material), power = 1;
        // The last coefficient is the constant term, so the loop runs backwards while power grows
        // from 1 to t, t squared and so on. The minus signs come from the negative logarithm.
        for (int i = WDL_COEFFICIENTS - 1; i >= 0; i--, power *= t) {
            gradient[i] -= da / probability * power;
            gradient[WDL_COEFFICIENTS + i] -= db / probability * power;
        }
    }
    // Needs at least one sample; main stops earlier when there are none.
    for (int i = 0; i < PARAMETERS; i++) gradient[i] /= double(samples.size());
    return total / double(samples.size());
}

// Adam on the full set; centre and spread start at a flat 150 and 100.
void fit(const std::vector<Sample>& samples, double* p) {
    for (int i = 0; i < PARAMETERS; i++) p[i] = 0;
    // Only the constant terms are set, so the starting curve is the same for every material count.
    p[WDL_COEFFICIENTS - 1] = 150;
    p[PARAMETERS - 1] = 100;
    double m[PARAMETERS] = {}, v[PARAMETERS] = {}, gradient[PARAMETERS];
    const double rate = 8, beta1 = 0.9, beta2 = 0.999;
    // Counting starts at 1 because the bias corrections below would divide by zero at step 0.
    for (int step = 1; step <= 4000; step++) {
        double value = loss(samples, p, gradient);
        for (int i = 0; i < PARAMETERS; i++) {
            m[i] = beta1 * m[i] + (1 - beta1) * gradient[i];
            v[i] = beta2 * v[i] + (1 - beta2) * gradient[i] * gradient[i];
            // At step 1 the corrections give back the gradient and its square, so a parameter with
            // a clear gradient moves by about the full rate of 8.
            double mHat = m[i] / (1 - std::pow(beta1, step)), vHat = v[i] / (1 - std::pow(beta2, step));
            p[i] -= rate * mHat / (std::sqrt(vHat) + 1e-12);
        }
        // The printed loss belongs to the parameters before this step's update.
        if (step % 500 == 0) std::printf("step %d: loss %.5f\n", step, value);
    }
}

// Observed and modelled rates by material, so a poor fit shows.
void printCheck(const std::vector<Sample>& samples, const double* p) {
    std::printf("material  positions  observed W/D/L  model W/D/L (per mille, White's view)\n");
    for (int low = 0; low < 80; low += 10) {
        double observed[3] = {}, model[3] = {};
        int count = 0;
        for (const Sample& s : samples) {
            if (s.material < low || s.material >= low + 10) continue;
            count++;
            // Maps 1, 0, -1 to the slots win, draw, loss. Each position adds 1000, so dividing by
            // the count gives per mille.
            observed[1 - s.result] += 1000;
            WdlRates r = wdlRatesOn(wdlCurve(p, p + WDL_COEFFICIENTS, s.material), int(s.score));
            model[0] += r.win, model[1] += r.draw, model[2] += r.loss;
        }
        // Skips empty material bands, which would otherwise divide by zero.
        if (count == 0) continue;
        std::printf("%2d-%2d  %9d  %4.0f %4.0f %4.0f     %4.0f %4.0f %4.0f\n", low, low + 9, count, observed[0] / count,
                    observed[1] / count, observed[2] / count, model[0] / count, model[1] / count, model[2] / count);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else files.push_back(arg);
    }
    if (out.empty() || files.empty()) {
        std::fprintf(stderr, "usage: wdl-fit --out FILE DATA...\n");
        return 2;
    }
    initEngine();  // the FEN reader needs the hash keys and attack tables
    std::vector<Sample> samples;
    for (const std::string& file : files) {
        std::ifstream in(file);
        std::string line;
        Sample sample;
        while (std::getline(in, line))
            if (readSample(line, &sample)) samples.push_back(sample);
    }
    if (samples.empty()) {
        std::fprintf(stderr, "no positions read\n");
        return 1;
    }
    std::printf("%zu positions\n", samples.size());
    double p[PARAMETERS];
    fit(samples, p);
    printCheck(samples, p);

    // Opened only after the fit is done, so a run that stops earlier leaves the existing
    // parameters file as it was.
    std::FILE* file = std::fopen(out.c_str(), "w");
    if (!file) return 1;
    std::fprintf(file, "// Written by tools/tune/fit_wdl.sh (build/wdl-fit) from %zu self-play positions.\n",
                 samples.size());
    std::fprintf(file, "#include \"eval/wdlmodel.h\"\n\n");
    const char* names[2] = {"WdlCentre", "WdlSpread"};
    // k selects the half of p: 0 writes the centre coefficients and 1 the spread, in the order the
    // fit used.
    for (int k = 0; k < 2; k++) {
        std::fprintf(file, "const double %s[WDL_COEFFICIENTS] = {", names[k]);
        for (int i = 0; i < WDL_COEFFICIENTS; i++)
            std::fprintf(file, "%s%.6f", i ? ", " : "", p[k * WDL_COEFFICIENTS + i]);
        std::fprintf(file, "};\n");
    }
    std::fclose(file);
    std::printf("wrote %s\n", out.c_str());
    return 0;
}

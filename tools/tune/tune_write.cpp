/*
 * Turns the flat parameter vector into C++ source text: pairs of whole numbers for the tables,
 * string literals for the networks. A network first becomes lines of count, weights and bias,
 * which are then quoted in pieces and wrapped in an array definition. The same number formatting
 * also yields the parameters as they will be read back, so a loss can be measured on what the
 * texts hold. Writing to disk is a separate last step.
 */
#include "tune/tune_write.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tune {

namespace {

// Indexed by piece type, so the order must follow that of the tables in the parameter vector.
const char* const TableNames[6] = {"PawnPSQT", "KnightPSQT", "BishopPSQT", "RookPSQT", "QueenPSQT", "KingPSQT"};

// Nine significant digits: every float reads back as the same float.
std::string number(float value) {
    // Room enough: a long case such as -1.17549435e-38 takes 15 characters and the final zero.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string weightLine(int count, const float* weights, int stride, int n, float bias) {
    std::string line = std::to_string(count);
    // The stride picks one neuron's weights out of an input-major block: with stride 32, neuron
    // 3's weight for input 2 lies 2 * 32 + 3 = 67 places into it.
    for (int i = 0; i < n; i++) line.append(" ").append(number(weights[i * stride]));
    return line.append(" ").append(number(bias));
}

// C string literals of about 100 characters, broken after a space.
std::string quoted(const std::string& line) {
    std::string out;
    size_t pos = 0;
    while (pos < line.size()) {
        // The space stays at the end of its piece; without it the numbers on either side would run
        // together when the compiler joins the literals.
        size_t end = pos + 100 < line.size() ? line.find(' ', pos + 100) : std::string::npos;
        end = end == std::string::npos ? line.size() : end + 1;
        out += "    \"" + line.substr(pos, end - pos) + "\"";
        pos = end;
        // Only the last piece gets a comma, so all pieces of a line form one array element.
        out += pos < line.size() ? "\n" : ",\n";
    }
    return out;
}

std::string weightSource(const char* header, const char* declaration, const std::vector<std::string>& lines) {
    std::string out = header;
    out += declaration;
    out += " = {\n";
    for (const std::string& line : lines) out += quoted(line);
    return out + "};\n";
}

}  // namespace

std::string psqtSource(const Params& params) {
    std::string out =
        "// Piece-square tables from White's side, a1 first, as fitted by the tuner\n"
        "// (tools/tune/fit_eval.sh). These are evaluation weights only: the tuner rewrites this file.\n"
        "// clang-format off\n"
        "#include \"eval/classical/terms.h\"\n";
    char text[32];
    for (int type = 0; type < 6; type++) {
        out += std::string("\nconst PackedScore ") + TableNames[type] + "[64] = {\n";
        for (int rank = 0; rank < 8; rank++) {
            out += "   ";
            for (int file = 0; file < 8; file++) {
                // Type 1, rank 0, file 6 is index 70. readTableSource fills its tables in this
                // same order, so a written file can serve as a prior.
                int index = type * 64 + rank * 8 + file;
                // Halves round away from zero: 12.5 prints as 13 and -12.5 as -13.
                std::snprintf(text, sizeof text, " S(%4ld,%4ld),", std::lround(params.v[PSQT_MG + index]),
                              std::lround(params.v[PSQT_EG + index]));
                out += text;
            }
            out += "\n";
        }
        out += "};\n";
    }
    return out;
}

std::vector<std::string> pkWeightLines(const Params& params) {
    const float* p = params.v.data();
    std::vector<std::string> lines;
    // p + PK_W + j is neuron j's weight for input 0, and a stride of PK_HID leads to its next
    // input. The output weights below are already stored neuron by neuron, hence stride 1.
    for (int j = 0; j < PK_HID; j++) lines.push_back(weightLine(PK_IN, p + PK_W + j, PK_HID, PK_IN, p[PK_B + j]));
    for (int k = 0; k < PK_OUT; k++)
        lines.push_back(weightLine(PK_HID, p + PK_OW + k * PK_HID, 1, PK_HID, p[PK_OB + k]));
    return lines;
}

std::vector<std::string> egWeightLines(const Params& params) {
    const float* p = params.v.data();
    std::vector<std::string> lines;
    for (int j = 0; j < EG_HID; j++) lines.push_back(weightLine(EG_IN, p + EG_W + j, EG_HID, EG_IN, p[EG_B + j]));
    // The single output needs one line, after those of the hidden neurons.
    lines.push_back(weightLine(EG_HID, p + EG_OW, 1, EG_HID, p[EG_OB]));
    return lines;
}

std::string pkSource(const Params& params) {
    return weightSource(
        "// Weights of the pawn-king network: per hidden neuron the input count, the\n"
        "// 224 input weights and the bias; per output the neuron count, the 32\n"
        "// weights and the bias. Fitted by the tuner (tools/tune/fit_eval.sh).\n"
        "#include \"eval/classical/networks.h\"\n\n",
        "const char* const PKWeights[PK_WEIGHT_STRINGS]", pkWeightLines(params));
}

std::string egSource(const Params& params) {
    return weightSource(
        "// Weights of the rook-endgame network: per hidden neuron the input count,\n"
        "// the 352 input weights and the bias; then the neuron count, the 8 output\n"
        "// weights and the output bias. Fitted by the tuner (tools/tune/fit_eval.sh).\n"
        "#include \"eval/classical/networks.h\"\n\n",
        "const char* const RPvRP_Weights[EG_WEIGHT_STRINGS]", egWeightLines(params));
}

// The two loops meet at PK_W and cover the whole vector. Applying this twice changes nothing more,
// so the source functions print the same text from the result as from the original parameters.
Params asWritten(const Params& params) {
    Params out = params;
    for (int i = PSQT_MG; i < PSQT_EG + 384; i++) out.v[i] = float(std::lround(params.v[i]));
    for (int i = PK_W; i < PARAM_COUNT; i++) out.v[i] = std::strtof(number(params.v[i]).c_str(), nullptr);
    return out;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends as plain newlines on every platform. An existing file is
    // replaced; a missing directory is not created, so the open fails and the result is false.
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

}  // namespace tune

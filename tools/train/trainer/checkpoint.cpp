/*
 * Turns a run's state into one byte string and back, and moves that string to and from disk.
 * Encoding appends the fields in a fixed order through Writer and closes with a hash of them;
 * decoding checks magic, hash and version, then reads the same order through Reader. The bytes
 * carry no field tags, so both sides must change together and VERSION with them. Decoding fills
 * the caller's state as it goes, so that state counts only after a true return.
 */
#include "train/trainer/checkpoint.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "train/data/training_format.h"

namespace {

constexpr char MAGIC[4] = {'T', 'S', 'C', 'K'};
// 1: one layout, before king and output buckets; 2: before the factoriser
// (its settings text lacks the option, so none of its runs could resume here).
constexpr uint32_t VERSION = 3;

struct Writer {
    std::vector<uint8_t> bytes;
    void u32(uint32_t v) {
        // Shifting puts the low byte first on any host: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void u64(uint64_t v) { u32(uint32_t(v)), u32(uint32_t(v >> 32)); }
    void f32(float v) {
        uint32_t bits;
        // Copies the bit pattern, so the value read back is exact to the last bit and a resumed
        // run does not drift through rounding.
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
};

struct Reader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool ok = true;
    // The failure sticks: after one short read each later read gives 0 and leaves at alone, so a
    // caller may read several fields and test ok once. at never passes the end, so the subtraction
    // cannot wrap.
    bool has(size_t n) { return ok = ok && bytes.size() - at >= n; }
    uint32_t u32() {
        if (!has(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v |= uint32_t(bytes[at++]) << (8 * i);
        return v;
    }
    uint64_t u64() {
        // Read in a statement of its own, because the operands of | have no fixed order and the
        // halves could come out swapped.
        const uint64_t low = u32();
        return low | uint64_t(u32()) << 32;
    }
    float f32() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double f64() {
        const uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
};

bool fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

}  // namespace

std::vector<uint8_t> encodeState(const TrainState& s) {
    Writer w;
    w.bytes.assign(MAGIC, MAGIC + 4);
    w.u32(VERSION);
    w.u32(uint32_t(s.settings.size()));
    w.bytes.insert(w.bytes.end(), s.settings.begin(), s.settings.end());
    const NnueLayout& layout = s.model.layout;
    w.u32(uint32_t(layout.kingBuckets));
    w.u32(layout.mirrored);
    w.u32(uint32_t(layout.hidden));
    w.u32(uint32_t(layout.outputBuckets));
    w.bytes.insert(w.bytes.end(), layout.kingBucket, layout.kingBucket + NNUE_SQUARES);
    w.u32(s.model.squared);
    w.u32(s.model.factorised);
    w.u64(s.progress.step);
    w.u64(s.progress.epoch);
    w.u64(s.progress.stepInEpoch);
    w.f64(s.progress.epochLoss);
    w.u64(s.model.weights.size());
    for (float v : s.model.weights) w.f32(v);
    // No separate count is written for the moments; the decoder expects as many in each vector as
    // there are weights.
    for (double v : s.first) w.f64(v);
    for (double v : s.second) w.f64(v);
    // The hash is computed before u64 appends it, so it covers everything but itself.
    w.u64(fnv1a64(w.bytes.data(), w.bytes.size()));
    return w.bytes;
}

bool decodeState(const std::vector<uint8_t>& bytes, TrainState* s, std::string* error) {
    // 16 is the magic, the version and the checksum (4 + 4 + 8); below that, the size() - 8
    // further down could wrap.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), MAGIC, 4) != 0) return fail(error, "not a training state");
    Reader tail{bytes, bytes.size() - 8};
    if (tail.u64() != fnv1a64(bytes.data(), bytes.size() - 8)) return fail(error, "the training state is damaged");
    Reader r{bytes, 4};
    const uint32_t version = r.u32();
    if (version != VERSION)
        return fail(error, "a training state of version " + std::to_string(version) + ", this trainer reads version " +
                               std::to_string(VERSION) + ": start the run again with another --state file");
    const uint32_t length = r.u32();
    // Must pass before the iterators are formed, since length comes from the file and could point
    // past the end.
    if (!r.has(length)) return fail(error, "the training state is cut short");
    s->settings.assign(bytes.begin() + long(r.at), bytes.begin() + long(r.at + length));
    r.at += length;
    NnueHeader header{};
    // The file does not store this field, so the constant fills it before the header is checked.
    header.bucketInputs = NNUE_BUCKET_INPUTS;
    header.kingBuckets = r.u32();
    header.mirrored = r.u32();
    header.hidden = r.u32();
    header.outputBuckets = r.u32();
    if (!r.has(NNUE_SQUARES)) return fail(error, "the training state is cut short");
    std::memcpy(header.kingBucket, bytes.data() + r.at, NNUE_SQUARES);
    r.at += NNUE_SQUARES;
    // The parameter count below is worked out from this layout, so it has to be accepted first.
    if (!nnueHeaderLayout(header, &s->model.layout)) return fail(error, "the training state's layout is not valid");
    s->model.squared = r.u32() != 0;
    s->model.factorised = r.u32() != 0;
    s->progress.step = r.u64();
    s->progress.epoch = r.u64();
    s->progress.stepInEpoch = r.u64();
    s->progress.epochLoss = r.f64();
    const uint64_t count = r.u64();
    // Each parameter takes 20 bytes, a 4-byte weight and two 8-byte moments, so 1000 of them need
    // exactly 20000 bytes before the checksum. Testing this ahead of the resizes keeps a wrong
    // count from asking for a huge allocation.
    if (!r.ok || count != modelParameterCount(s->model.layout, s->model.factorised) ||
        bytes.size() - 8 - r.at != count * 20)
        return fail(error, "the training state's sizes do not agree");
    s->model.weights.resize(count);
    s->first.resize(count);
    s->second.resize(count);
    for (float& v : s->model.weights) v = r.f32();
    for (double& v : s->first) v = r.f64();
    for (double& v : s->second) v = r.f64();
    return true;
}

bool saveState(const std::string& path, const TrainState& state, std::string* error) {
    return writeFileAtomically(path, encodeState(state), error);
}

bool loadState(const std::string& path, TrainState* state, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, path + ": cannot be read");
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The new text is complete before fail assigns it, so building it from *error itself works.
    if (!decodeState(bytes, state, error)) return fail(error, path + ": " + *error);
    return true;
}

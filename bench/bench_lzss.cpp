// LZSS decoding against zlib's inflate on the same generated corpus, in the
// same run. Each benchmark reports MB/s of decoded output; at the end a table
// gives both speeds per corpus, their ratio (LZSS / inflate, target >= 1.0)
// and the compressed sizes.
#include "engine/file/KestaLzss.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The same 2 MiB as the image (512 x 1024 x 4 bytes), so each makes up half of the mixed corpus.
constexpr size_t kTextSize = 2u << 20;
constexpr int kImageWidth = 512;
constexpr int kImageHeight = 1024;  // 2 MiB of RGBA

// Text: lines of words drawn with a skewed frequency from a vocabulary of
// made-up words, with some markup and numbers, like scripts and settings.
Bytes MakeText()
{
    // The fixed seed repeats the corpus from run to run with one standard library. The output of
    // geometric_distribution differs between libraries, so compressed sizes may too.
    std::mt19937 rng(20240501);
    static const char* syllables[] = {"ka", "ri", "to", "ne", "mo", "sa", "shi", "ru", "ya", "ho", "mi",
                                      "en", "tal", "gor", "vin", "dra", "el", "os", "ul", "ith"};
    std::vector<std::string> words;
    for (int i = 0; i < 400; ++i) {
        std::string w;
        const int n = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < n; ++k)
            w += syllables[rng() % (sizeof syllables / sizeof *syllables)];
        words.push_back(w);
    }
    std::string s;
    // With p = 0.02 the mean draw is 49, so words early in the list come up far more often. The
    // rare draw past the end wraps: 405 picks word 5.
    std::geometric_distribution<int> pick(0.02);
    while (s.size() < kTextSize) {
        // Kinds 2 and 3 both give a plain line, so about half the lines carry no markup. The same
        // value picks the matching ending below.
        const int kind = static_cast<int>(rng() % 4);
        if (kind == 0)
            s += "<unit id=\"" + std::to_string(rng() % 500) + "\" level=\"" + std::to_string(rng() % 40) + "\">";
        else if (kind == 1)
            s += "talk(\"";
        const int n = 4 + static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) {
            s += words[static_cast<size_t>(pick(rng)) % words.size()];
            s += (k + 1 < n) ? " " : "";
        }
        s += kind == 0 ? "</unit>\n" : kind == 1 ? "\")\n" : ".\n";
    }
    // The loop stops after a whole line and so can overshoot; the cut gives the exact size,
    // perhaps in mid-word.
    s.resize(kTextSize);
    return Bytes(s.begin(), s.end());
}

// Image-like: RGBA sprites on a transparent sheet; shaded shapes with a
// little noise, anti-aliased edges and outlines.
Bytes MakeImage()
{
    std::mt19937 rng(7);
    // Zero bytes are transparent black, which empty cells and the space around each shape keep.
    Bytes img(static_cast<size_t>(kImageWidth) * kImageHeight * 4, 0);
    const int cell = 64;
    for (int cy = 0; cy < kImageHeight / cell; ++cy) {
        for (int cx = 0; cx < kImageWidth / cell; ++cx) {
            if (rng() % 5 == 0)
                continue;  // an empty cell
            // From 12 to 29 pixels: even the largest shape, with its one-pixel soft edge, ends at
            // 30 and stays inside its cell, whose sides lie 31.5 from the centre.
            const float r = 12.0f + static_cast<float>(rng() % 18);
            const bool circle = rng() % 2;
            uint8_t c0[3], c1[3];
            for (int k = 0; k < 3; ++k) {
                c0[k] = static_cast<uint8_t>(rng());
                c1[k] = static_cast<uint8_t>(rng());
            }
            for (int y = 0; y < cell; ++y) {
                for (int x = 0; x < cell; ++x) {
                    const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
                    // The larger of the two axis distances makes the same radius test draw a
                    // square instead of a circle.
                    const float d = circle ? std::sqrt(dx * dx + dy * dy) : std::max(std::fabs(dx), std::fabs(dy));
                    if (d > r + 1.0f)
                        continue;
                    uint8_t* p = &img[(static_cast<size_t>(cy * cell + y) * kImageWidth + cx * cell + x) * 4];
                    const float t = static_cast<float>(y) / cell;
                    const bool outline = d > r - 1.5f;
                    for (int k = 0; k < 3; ++k) {
                        const int noise = static_cast<int>(rng() % 3) - 1;
                        // Blends from c0 at the top to c1 below: 200 to 100 at y = 32 gives 150,
                        // plus noise of -1 to 1. The clamp matters at the ends, where -1 would
                        // otherwise wrap to 255.
                        const int v = outline ? 16 : static_cast<int>(c0[k] + (c1[k] - c0[k]) * t) + noise;
                        p[k] = static_cast<uint8_t>(std::min(255, std::max(0, v)));
                    }
                    // Alpha falls to nothing over the last pixel: at d = r + 0.5 it is 127.
                    p[3] = d > r ? static_cast<uint8_t>(255.0f * (r + 1.0f - d)) : 255;
                }
            }
        }
    }
    return img;
}

Bytes Deflate(const Bytes& in)
{
    z_stream zs{};
    // Negative window bits mean raw deflate, without zlib's header and checksum, so inflate spends
    // no time on a checksum. Inflate() must pass the same -15.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, which lets a single Z_FINISH call take the whole
    // input.
    Bytes out(deflateBound(&zs, in.size()));
    zs.next_in = const_cast<Bytes::value_type*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

bool Inflate(const Bytes& in, Bytes* out)
{
    z_stream zs{};
    // Setting up and ending the stream happen on each call, so their cost is part of the measured
    // speed.
    inflateInit2(&zs, -15);
    zs.next_in = const_cast<Bytes::value_type*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out->data();
    zs.avail_out = static_cast<uInt>(out->size());
    const int rc = inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    // `out` must already have the decoded size: a stream that ends early or does not fit counts as
    // a failure.
    return rc == Z_STREAM_END && zs.total_out == out->size();
}

struct Corpus {
    Bytes raw;
    Bytes lzss;
    Bytes deflated;
};

std::map<std::string, Corpus>& Corpora()
{
    // Built once, on the first call, and shared by the benchmarks and the closing table.
    static std::map<std::string, Corpus> corpora = [] {
        std::map<std::string, Corpus> m;
        m["text"].raw = MakeText();
        m["image"].raw = MakeImage();
        Bytes mixed = m["text"].raw;
        mixed.insert(mixed.end(), m["image"].raw.begin(), m["image"].raw.end());
        m["mixed"].raw = std::move(mixed);
        for (auto& [name, c] : m) {
            KestaLzss::Encode(c.raw.data(), c.raw.size(), &c.lzss);
            c.deflated = Deflate(c.raw);
        }
        return m;
    }();
    return corpora;
}

bool DecodeLzss(const Corpus& c, Bytes* out)
{
    return KestaLzss::Decode(c.lzss.data(), c.lzss.size(), out->data(), out->size());
}

bool DecodeDeflate(const Corpus& c, Bytes* out) { return Inflate(c.deflated, out); }

// One corpus through one decoder; the rate counted is decoded output.
void BM_Decode(benchmark::State& state, const std::string& corpus, bool (*decode)(const Corpus&, Bytes*))
{
    // Fetched before the loop so that generating and compressing the corpora is not timed.
    const Corpus& c = Corpora().at(corpus);
    Bytes out(c.raw.size());
    for (auto _ : state) {
        if (!decode(c, &out))
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the decoded bytes as read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Compared after the loop, outside the timing; this checks the output of the last iteration.
    if (out != c.raw)
        state.SkipWithError("decoded bytes differ");
    // This is what creates the bytes_per_second counter that RateReporter collects.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

// These names must match the keys in Corpora(), since at() throws on an unknown one.
const char* const kCorpora[] = {"text", "image", "mixed"};

// Keeps each run's output rate so that the ratio can be printed at the end.
class RateReporter : public benchmark::ConsoleReporter {
public:
    RateReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as mean and median are left out, as they would count the same
            // repetitions twice.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            // A new name starts at a sum and count of zero; repetitions add up here and Rate()
            // averages them.
            auto& [sum, n] = m_rates[run.benchmark_name()];
            sum += it->second.value / 1e6;
            ++n;
        }
    }

    double Rate(const std::string& name) const
    {
        const auto it = m_rates.find(name);
        return it == m_rates.end() || it->second.second == 0 ? 0.0 : it->second.first / it->second.second;
    }

private:
    std::map<std::string, std::pair<double, int>> m_rates;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const char* name : kCorpora) {
        // The table below looks rates up by these exact names, so the prefixes must change
        // together.
        benchmark::RegisterBenchmark((std::string("BM_LzssDecode/") + name).c_str(), BM_Decode, name, DecodeLzss);
        benchmark::RegisterBenchmark((std::string("BM_Inflate/") + name).c_str(), BM_Decode, name, DecodeDeflate);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-6s %10s %10s %10s %9s %10s %10s\n", "corpus", "raw KiB", "LZSS KiB", "zlib KiB", "LZSS MB/s",
                "zlib MB/s", "ratio");
    for (const char* name : kCorpora) {
        const Corpus& c = Corpora().at(name);
        const double lzss = reporter.Rate(std::string("BM_LzssDecode/") + name);
        const double zlib = reporter.Rate(std::string("BM_Inflate/") + name);
        // A rate is zero when the benchmark was filtered out or failed; skipping the row also
        // avoids dividing by zero.
        if (lzss == 0.0 || zlib == 0.0)
            continue;
        // Above 1 means LZSS is faster: 600 against 400 MB/s prints 1.50.
        std::printf("%-6s %10zu %10zu %10zu %9.0f %10.0f %10.2f\n", name, c.raw.size() / 1024, c.lzss.size() / 1024,
                    c.deflated.size() / 1024, lzss, zlib, lzss / zlib);
    }
    return 0;
}

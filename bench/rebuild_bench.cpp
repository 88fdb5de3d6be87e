// What every call pays: td_qq2qu_Making rebuilds the stitch list of a large pattern from its blocks. The cost is
// reported as a multiple of copying the five host buffers once, measured in the same run on the same machine,
// so that the figure does not depend on the machine's speed.
#include "support/pattern.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

using namespace sc::test;

// The budget of a rebuild, in copies of the five buffers.
constexpr double rebuild_budget = 100.0;
constexpr int line_blocks = 19000;
constexpr int blocks_between_feeds = 50;

constexpr std::size_t buffer_bytes =
    SC_STITCH_CAPACITY * sizeof(sc_stitch_record) + SC_STITCH_CAPACITY * sizeof(sc_correspondence_record) +
    SC_BLOCK_CAPACITY * sizeof(sc_block_record) + SC_POINT_CAPACITY * sizeof(sc_point) + sizeof(sc_pattern_header);
static_assert(buffer_bytes == 721304);

// 19,000 one-stitch lines, with a code 2 and a feed after every 50th.
pattern large_pattern() {
    pattern p;
    for (int n = 1; n <= line_blocks; ++n) {
        p.line(7, 2, pitch(20));
        if (n % blocks_between_feeds == 0) p.function(2).feed(5, -3);
    }
    p.function(SC_CODE_END_OF_PATTERN);
    return p;
}

void copy_five_buffers(benchmark::State& state) {
    static pattern from, to;
    const auto copy = [](auto& dst, auto& src, std::size_t bytes) { std::memcpy(&dst, &src, bytes); };
    for (auto _ : state) {
        copy(to.stitch_at(0), from.stitch_at(0), SC_STITCH_CAPACITY * sizeof(sc_stitch_record));
        copy(to.owner_at(0), from.owner_at(0), SC_STITCH_CAPACITY * sizeof(sc_correspondence_record));
        copy(to.block_at(0), from.block_at(0), SC_BLOCK_CAPACITY * sizeof(sc_block_record));
        copy(to.point_at(0), from.point_at(0), SC_POINT_CAPACITY * sizeof(sc_point));
        copy(to.header(), from.header(), sizeof(sc_pattern_header));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer_bytes));
}
BENCHMARK(copy_five_buffers);

void rebuild_19000_lines(benchmark::State& state) {
    pattern p = large_pattern();
    if (p.call(td_qq2qu_Making, std::uint32_t{0}) != 0) {
        state.SkipWithError(("td_qq2qu_Making answered " + std::to_string(p.result())).c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.call(td_qq2qu_Making, std::uint32_t{0}));
        benchmark::ClobberMemory();
    }
    state.counters["stitches"] = p.stitch_count();
}
BENCHMARK(rebuild_19000_lines);

// Keeps the time per iteration of each benchmark, to report their ratio at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto copy = reporter.seconds.find("copy_five_buffers");
    const auto rebuild = reporter.seconds.find("rebuild_19000_lines");
    if (copy == reporter.seconds.end() || rebuild == reporter.seconds.end()) return 1;
    const double ratio = rebuild->second / copy->second;
    std::printf("\nrebuild of %d line blocks = %.1f copies of the five buffers (%zu bytes); budget %.0f: %s\n",
                line_blocks, ratio, buffer_bytes, rebuild_budget, ratio <= rebuild_budget ? "within" : "OVER");
    return 0;
}

// What the calls cost on large patterns, as ratios of times measured in the same run:
//   - a rebuild (td_qq2qu_Making) of 19,000 blocks, in copies of the five host buffers;
//   - each query and each edit over a whole pattern of 9,600 blocks, in rebuilds of that pattern;
//   - the growth of each from 1,200 to 9,600 blocks.
// Every pattern is of one-stitch line blocks, with a code 2 and a feed after every 50th. An edit works on a fresh
// copy of the pattern in every iteration; the copy is not timed.
// A ratio takes out the machine's speed, not its make: a copy leans on the memory and the caches, a rebuild on
// the processor, and other work on the machine disturbs each differently, so the figures differ between
// machines and between runs.
#include "support/pattern.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sc::test;

// Budgets: a rebuild of the largest pattern in copies of the five buffers, any whole-range call in rebuilds of
// the 9,600-block pattern, and the growth of any call from 1,200 to 9,600 blocks.
constexpr double rebuild_budget = 100.0;
constexpr double call_budget = 10.0;
constexpr double growth_budget = 12.0;
constexpr int largest_pattern = 19000;
constexpr int small_pattern = 1200;
constexpr int large_pattern = 9600;
constexpr int blocks_between_feeds = 50;

constexpr std::size_t buffer_bytes =
    SC_STITCH_CAPACITY * sizeof(sc_stitch_record) + SC_STITCH_CAPACITY * sizeof(sc_correspondence_record) +
    SC_BLOCK_CAPACITY * sizeof(sc_block_record) + SC_POINT_CAPACITY * sizeof(sc_point) + sizeof(sc_pattern_header);
static_assert(buffer_bytes == 721304);

// Where things stand in a pattern of line blocks, worked out from how it is built.
struct layout {
    int stitch_count;
    int last_stitch;     // the record before the end record
    int last_line_block; // the block that sews it
    sc_point end;        // where the last stitch ends, from the start
};

// `blocks` one-stitch lines, with a code 2 and a feed (5, -3) after every 50th but the last. The groups of 50
// meander, right and left in turn, two of them up and then two down, so that the pattern stays near its start
// at any size: within the 16-bit range, and with room for a copy of itself and the feed back to the start.
pattern line_blocks(int blocks, layout& at) {
    pattern p;
    int x = 0;
    int y = 0;
    for (int n = 1; n <= blocks; ++n) {
        const int group = (n - 1) / blocks_between_feeds;
        const int dx = group % 2 == 0 ? 7 : -7;
        const int dy = group / 2 % 2 == 0 ? 2 : -2;
        at.last_line_block = p.next_block();
        p.line(dx, dy, pitch(20));
        x += dx;
        y += dy;
        if (n % blocks_between_feeds == 0 && n < blocks) {
            p.function(2).feed(5, -3);
            x += 5;
            y -= 3;
        }
    }
    p.end();
    at.stitch_count = blocks + 2 * ((blocks - 1) / blocks_between_feeds) + 1;
    at.last_stitch = at.stitch_count - 2;
    at.end = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    return p;
}

std::int16_t word(int v) { return static_cast<std::int16_t>(v); }
std::uint16_t number(int v) { return static_cast<std::uint16_t>(v); }
sc_point point(int x, int y) { return {word(x), word(y)}; }

void range(pattern& p, int start, int end) {
    p.header().range_start = word(start);
    p.header().range_end = word(end);
}

// The range edits of the attribute writers take their values from header bytes 62-70.
std::uint16_t set_attributes(pattern& p, const layout& at, decltype(&tkx_PFHeightMod) writer) {
    range(p, 0, at.last_stitch);
    p.header().range_length = word(at.last_stitch + 1);
    p.header().tension_mode = 3;
    p.header().tension_value = 40;
    p.header().pf_stroke_mode = 3;
    p.header().pf_stroke_value = 20;
    p.header().pf_power_mode = 3;
    p.header().pf_power_value = 30;
    p.header().pf_height = 9;
    p.header().lomlom[0] = 1;
    p.header().lomlom[1] = 2;
    return p.call(writer);
}

// Ranges for the conversions: every stitch of the pattern, the points entered between them relative.
std::uint16_t convert(pattern& p, const layout& at, decltype(&tbmblmp_p) conversion, std::vector<sc_point> points) {
    range(p, 0, at.last_stitch + 1);
    p.header().pitch = 20;
    p.header().zigzag_type = 1;
    p.header().zigzag_width = 10;
    p.header().point_count = word(static_cast<int>(points.size()));
    for (std::size_t k = 0; k < points.size(); ++k) p.point_at(static_cast<int>(k) + 1) = points[k];
    return p.call(conversion);
}

// A move of the stitches 1 .. the last but one by point 1.
std::uint16_t move_range(pattern& p, const layout& at, decltype(&tbmblimov) mover) {
    range(p, 1, at.last_stitch);
    p.header().pitch = 20;
    p.header().point_count = 1;
    p.point_at(1) = {5, 5};
    return p.call(mover);
}

std::uint16_t transform(pattern& p, decltype(&tkx_rotate) fn, int angle, int scale, int mode) {
    sc_pattern_header& h = p.header();
    h.angle = word(angle);
    h.direction = 0;
    h.scale_x = h.scale_y = word(scale);
    h.centre_x = h.centre_y = 0;
    h.range_start = 0;
    h.operation_mode = word(mode);
    return p.call(fn);
}

struct bench_case {
    const char* name;
    std::uint16_t success; // the answer of a call that did its work
    std::uint16_t (*run)(pattern&, const layout&);
};

// clang-format off
const bench_case cases[] = {
    {"rebuild", 0, [](pattern& p, const layout&) { return p.call(td_qq2qu_Making, std::uint32_t{0}); }},

    {"tkx_rotate", 0, [](pattern& p, const layout&) { return transform(p, tkx_rotate, 900, 0, 0); }},
    {"tdhrotate", 0, [](pattern& p, const layout&) { return transform(p, tdhrotate, 900, 0, 0); }},
    {"tkx_expcnt", 0, [](pattern& p, const layout&) { return transform(p, tkx_expcnt, 0, 1500, 0); }},
    {"tkx_exppitch", 0, [](pattern& p, const layout&) { return transform(p, tkx_exppitch, 0, 1500, 0); }},
    {"tdhtainno(10)", 0, [](pattern& p, const layout&) { return transform(p, tdhtainno, 0, 0, 10); }},
    {"tdhtainno(13)", 0, [](pattern& p, const layout&) { return transform(p, tdhtainno, 0, 0, 13); }},
    {"tdhtaiari(11)", 0, [](pattern& p, const layout&) { return transform(p, tdhtaiari, 0, 0, 11); }},

    {"tkx_direcchng", 0, [](pattern& p, const layout& at) {
        range(p, 0, at.last_stitch);
        return p.call(tkx_direcchng);
    }},
    {"tkx_linetypechng", 0, [](pattern& p, const layout& at) {
        range(p, 0, at.last_stitch);
        p.header().pitch = 20;
        p.header().parameter_42 = SC_KIND_LINE;
        return p.call(tkx_linetypechng);
    }},
    {"tkx_DigitalTensionMod", 0, [](pattern& p, const layout& at) { return set_attributes(p, at, tkx_DigitalTensionMod); }},
    {"tkx_PFHeightMod", 0, [](pattern& p, const layout& at) { return set_attributes(p, at, tkx_PFHeightMod); }},
    {"tkx_PFPowerMod", 0, [](pattern& p, const layout& at) { return set_attributes(p, at, tkx_PFPowerMod); }},
    {"tkx_PFStrokeMod", 0, [](pattern& p, const layout& at) { return set_attributes(p, at, tkx_PFStrokeMod); }},
    {"tkx_LomlomMod", 0, [](pattern& p, const layout& at) { return set_attributes(p, at, tkx_LomlomMod); }},

    {"tdmallspd", 0, [](pattern& p, const layout&) {
        range(p, 0, 0);
        p.header().speed = 0x20;
        return p.call(tdmallspd);
    }},
    {"tdmnstspd", 0, [](pattern& p, const layout& at) {
        range(p, 0, 0);
        p.header().range_length = word(at.last_stitch + 1);
        p.header().speed = 0x20;
        return p.call(tdmnstspd);
    }},
    {"tdmalllen", 0, [](pattern& p, const layout&) {
        range(p, 0, 0);
        p.header().pitch = 10;
        return p.call(tdmalllen);
    }},
    {"tdmnstlen", 0, [](pattern& p, const layout& at) {
        range(p, 0, 0);
        p.header().range_length = word(at.last_stitch + 1);
        p.header().pitch = 10;
        return p.call(tdmnstlen);
    }},

    {"tkx_stdel", 0, [](pattern& p, const layout& at) {
        range(p, 1, 1);
        p.header().range_length = word(at.last_stitch - 1);
        p.header().parameter_40 = 0;
        return p.call(tkx_stdel);
    }},
    {"tdmsitdel", 0, [](pattern& p, const layout&) {
        range(p, 1, 1);
        return p.call(tdmsitdel);
    }},

    {"tbmblmp_p", 0, [](pattern& p, const layout& at) { return convert(p, at, tbmblmp_p, {}); }},
    {"tbmblmzig", 0, [](pattern& p, const layout& at) { return convert(p, at, tbmblmzig, {}); }},
    {"tbmblmarc", 0, [](pattern& p, const layout& at) {
        return convert(p, at, tbmblmarc, {point(at.end.x / 2 + at.end.y / 4, at.end.y / 2 - at.end.x / 4)});
    }},
    {"tbmblmfed", 0, [](pattern& p, const layout& at) {
        return convert(p, at, tbmblmfed, {point(at.end.x / 2, at.end.y / 2)});
    }},
    {"tbmblmspl", 0, [](pattern& p, const layout& at) {
        const sc_point third = point(at.end.x / 3 + at.end.y / 8, at.end.y / 3);
        return convert(p, at, tbmblmspl, {third, third});
    }},
    {"tbmblmbat", 0, [](pattern& p, const layout& at) {
        const sc_point third = point(at.end.x / 3 + at.end.y / 8, at.end.y / 3);
        return convert(p, at, tbmblmbat, {third, third});
    }},

    {"tbmblimov", 0, [](pattern& p, const layout& at) { return move_range(p, at, tbmblimov); }},
    {"tbmblikot", 0, [](pattern& p, const layout& at) { return move_range(p, at, tbmblikot); }},
    {"tdm1stmov", 0, [](pattern& p, const layout&) {
        range(p, 1, 1);
        p.header().point_count = 1;
        p.point_at(1) = {3, 3};
        return p.call(tdm1stmov);
    }},
    {"tkx_sttend_bun", 0, [](pattern& p, const layout& at) {
        range(p, 1, at.last_stitch);
        std::int16_t first = 0;
        std::uint16_t last = 0;
        return p.call(tkx_sttend_bun, &first, &last);
    }},

    // The queries look at the far end of the pattern, or walk all of it.
    // It answers a block number: the one of the last line is its success.
    {"tkx_stno2kno", 0, [](pattern& p, const layout& at) {
        const bool found = p.call(tkx_stno2kno, number(at.last_stitch)) == at.last_line_block;
        return found ? std::uint16_t{0} : std::uint16_t{SC_RESULT_FAILED};
    }},
    {"tkx_stno2kno2", 0, [](pattern& p, const layout& at) {
        std::uint16_t out[5] = {};
        return p.call(tkx_stno2kno2, number(at.last_stitch), &out[0], &out[1], &out[2], &out[3], &out[4]);
    }},
    {"tkx_kno2stno", 0, [](pattern& p, const layout& at) {
        std::uint16_t first = 0;
        std::uint16_t last = 0;
        return p.call(tkx_kno2stno, number(at.last_line_block), &first, &last);
    }},
    {"tkx_BlockNo2IsTaioNo", 0, [](pattern& p, const layout& at) {
        std::uint16_t point_block = 0;
        return p.call(tkx_BlockNo2IsTaioNo, number(at.last_line_block), &point_block);
    }},
    {"tkx_sectioncen", 0, [](pattern& p, const layout& at) {
        return p.call(tkx_sectioncen, std::uint16_t{0}, word(at.stitch_count));
    }},
    {"tdh_nuicen", 0, [](pattern& p, const layout&) { return p.call(tdh_nuicen); }},
    {"tdh_tmichi", 0, [](pattern& p, const layout& at) {
        p.header().cursor = word(at.last_stitch);
        return p.call(tdh_tmichi);
    }},
    {"tdh_zgichi", 0, [](pattern& p, const layout& at) {
        p.header().cursor = word(at.last_stitch);
        return p.call(tdh_zgichi);
    }},
    // No section in the pattern: the search walks all of it and finds none.
    {"tdhoffnogt", SC_RESULT_NO_OFFSET_SECTION, [](pattern& p, const layout&) {
        p.header().section_block = 0;
        return p.call(tdhoffnogt);
    }},
    {"tdhtjynogt", SC_RESULT_NO_MULTIPLE_SECTION, [](pattern& p, const layout&) {
        p.header().section_block = 0;
        return p.call(tdhtjynogt);
    }},
    // The pattern does not end at its start.
    {"tkx_returnend_chk", 0xFFFF, [](pattern& p, const layout&) { return p.call(tkx_returnend_chk); }},
};
// clang-format on

std::string name_of(const char* what, int blocks) { return std::string(what) + "/" + std::to_string(blocks); }

void copy_five_buffers(benchmark::State& state) {
    static pattern from;
    static pattern to;
    const auto copy = [](auto& dst, auto& src, std::size_t bytes) { std::memcpy(&dst, &src, bytes); };
    for ([[maybe_unused]] auto _ : state) {
        copy(to.stitch_at(0), from.stitch_at(0), SC_STITCH_CAPACITY * sizeof(sc_stitch_record));
        copy(to.owner_at(0), from.owner_at(0), SC_STITCH_CAPACITY * sizeof(sc_correspondence_record));
        copy(to.block_at(0), from.block_at(0), SC_BLOCK_CAPACITY * sizeof(sc_block_record));
        copy(to.point_at(0), from.point_at(0), SC_POINT_CAPACITY * sizeof(sc_point));
        copy(to.header(), from.header(), sizeof(sc_pattern_header));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(buffer_bytes));
}

// Runs one case on fresh copies of a built pattern; a case that does not answer its success once, untimed, is
// reported as an error and takes no figure.
void run_case(benchmark::State& state, const bench_case& c, int blocks) {
    layout at{};
    const pattern built = line_blocks(blocks, at);
    if (built.result() != 0 || built.stitch_count() != at.stitch_count) {
        state.SkipWithError(("the pattern of " + std::to_string(blocks) + " blocks did not build").c_str());
        return;
    }
    pattern p = built;
    const std::uint16_t answer = c.run(p, at);
    if (answer != c.success) {
        state.SkipWithError(("answered " + std::to_string(answer) + ", not " + std::to_string(c.success)).c_str());
        return;
    }
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        p = built;
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.run(p, at));
        benchmark::ClobberMemory();
    }
    state.counters["stitches"] = at.stitch_count;
}

// Each benchmark is repeated, and the fastest repetition counts: other work on the machine only ever slows a
// run down. The figures are of processor time, which a busy machine disturbs less than the time on the clock.
constexpr int repetitions = 3;
constexpr const char* fastest = "min";

// Registers one benchmark, repeated.
template <class... Args>
benchmark::internal::Benchmark* register_repeated(const std::string& name, Args&&... args) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...);
    return b->Repetitions(repetitions)
        ->DisplayAggregatesOnly(true)
        ->ComputeStatistics(fastest,
                            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// Keeps the time per iteration of each benchmark, and its failures, for the table at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    // Colours on a terminal only, so that a report sent to a file or a pipe is plain text.
    ratio_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                failures.push_back(run.run_name.function_name + ": " + run.error_message);
            else if (run.aggregate_name == fastest)
                seconds[run.run_name.function_name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
        std::vector<Run> shown;
        std::copy_if(runs.begin(), runs.end(), std::back_inserter(shown),
                     [](const Run& run) { return run.error_occurred || run.aggregate_name == fastest; });
        ConsoleReporter::ReportRuns(shown);
    }
    double time_of(const std::string& name) const {
        const auto found = seconds.find(name);
        return found == seconds.end() ? 0.0 : found->second;
    }
    std::map<std::string, double> seconds;
    std::vector<std::string> failures;
};

// Prints the figures against their budgets, for what was measured; answers whether all of it was within.
bool print_table(const ratio_reporter& r) {
    bool within = true;
    const auto verdict = [&within](bool ok) {
        within = within && ok;
        return ok ? "within" : "OVER";
    };
    const double copy = r.time_of("copy_five_buffers");
    const double largest = r.time_of(name_of("rebuild", largest_pattern));
    if (copy > 0 && largest > 0)
        std::printf("\nrebuild of %d blocks = %.1f copies of the five buffers (%zu bytes); budget %.0f: %s\n",
                    largest_pattern, largest / copy, buffer_bytes, rebuild_budget,
                    verdict(largest / copy <= rebuild_budget));
    const double rebuild = r.time_of(name_of("rebuild", large_pattern));
    if (rebuild > 0) {
        std::printf("\n%-22s %12s %12s %10s %8s  budgets %.0f rebuilds, %.0f-fold\n", "call", "cpu us 1200",
                    "cpu us 9600", "rebuilds", "growth", call_budget, growth_budget);
        for (const bench_case& c : cases) {
            const double small = r.time_of(name_of(c.name, small_pattern));
            const double large = r.time_of(name_of(c.name, large_pattern));
            if (small <= 0 || large <= 0) continue;
            const double rebuilds = large / rebuild;
            const double growth = large / small;
            std::printf("%-22s %12.1f %12.1f %10.2f %8.2f  %s\n", c.name, small * 1e6, large * 1e6, rebuilds, growth,
                        verdict(rebuilds <= call_budget && growth <= growth_budget));
        }
    }
    for (const std::string& f : r.failures) std::printf("FAILED %s\n", f.c_str());
    return within;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The library keeps what it registers until the program ends, through a call that the analyzer takes
    // for one that lets the memory go.
    // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
    register_repeated("copy_five_buffers", copy_five_buffers);
    register_repeated(name_of("rebuild", largest_pattern), run_case, cases[0], largest_pattern);
    for (const int blocks : {small_pattern, large_pattern})
        for (const bench_case& c : cases) register_repeated(name_of(c.name, blocks), run_case, c, blocks)->MinTime(0.1);
    // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Timings on a shared machine are noisy: a figure over budget is reported, only a failed case fails the run.
    (void)print_table(reporter);
    return reporter.failures.empty() ? 0 : 1;
}

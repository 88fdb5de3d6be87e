// The promise of a split, swept over every shape kind and sewing option and over every stitch of small
// patterns, once and at both ends of a range. After the edit and its regeneration:
//   - the pattern still regenerates, and after a single split the end stage takes it as it is;
//   - the cut is at the stitch asked for: the first record that the blocks after the answered block make is
//     that stitch (for an arc, circle or smooth curve, whose pieces may get another stitch count, it begins
//     where that stitch began);
//   - nothing is lost: the function codes keep their order, every stitch its code and attributes, the
//     pending value its one block, and the needle points of the split shape move by a few units at most, as
//     its pieces are divided anew;
//   - what follows the shape stays where it was (a few units off behind an odd end back-tack, whose pieces
//     are divided anew too); after a cut, where it was less the moves of the stitches cut out.
// An even-pitch curve piece may fail its pitch search; that is an error, with the pattern put back.
#include "editing/edit_frame.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "frame/operation_frame.hpp"
#include "frame/rebuild.hpp"
#include "store/block_chain.hpp"
#include "store/codes.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sc {
namespace {

using test::back_and_forth;
using test::corner;
using test::end_backtack;
using test::move;
using test::multiple;
using test::offset;
using test::overlap;
using test::pattern;
using test::shape;
using test::start_backtack;
using test::zigzag;

// How far a needle point of a shape that was divided anew may move.
constexpr int redivision_tolerance = 3;

// A list indexed by stitch or unit numbers, which the library counts in ints.
template <class T>
struct numbered : std::vector<T> {
    using std::vector<T>::vector;
    T& operator[](int i) { return std::vector<T>::operator[](static_cast<std::size_t>(i)); }
    const T& operator[](int i) const { return std::vector<T>::operator[](static_cast<std::size_t>(i)); }
    int count() const { return static_cast<int>(this->size()); }
};

// The shapes under test: each small, so that a pattern holds a few dozen stitches.
struct kind_case {
    const char* name;
    std::uint8_t kind;
    std::vector<move> moves;
    int pitch;
    std::vector<move> closed = {}; // the moves of a closed one, for an overlap; none: the kind takes no overlap
};

const std::vector<kind_case>& kinds() {
    static const std::vector<kind_case> all = {
        {"single stitches", SC_KIND_SINGLE_STITCH, {{12, 5}}, 0},
        {"line", SC_KIND_LINE, {{100, 0}}, 20},
        {"arc", SC_KIND_ARC, {{40, 40}, {40, -40}}, 16},
        {"circle", SC_KIND_CIRCLE, {{40, 40}, {40, -40}}, 25, {{40, 40}, {40, -40}}},
        {"smooth curve", SC_KIND_SMOOTH_CURVE, {{60, 0}, {40, 40}, {0, 60}}, 20, {{60, 0}, {0, 60}, {-60, -60}}},
        {"polyline", SC_KIND_POLYLINE, {{60, 0}, {40, 40}, {0, 60}}, 20, {{60, 0}, {0, 60}, {-60, -60}}},
        {"smooth curve of two points", SC_KIND_SMOOTH_CURVE, {{110, 0}, {100, 60}}, 30},
        {"polyline with a corner",
         SC_KIND_POLYLINE,
         {{100, 0, corner}, {0, 100}},
         25,
         {{100, 0, corner}, {0, 100}, {-100, -100}}},
        {"even-pitch curve",
         SC_KIND_EVEN_PITCH_CURVE,
         {{60, 0}, {40, 40}, {0, 60}},
         20,
         {{60, 0}, {0, 60}, {-60, 0}, {0, -60}}},
    };
    return all;
}

enum class section : std::uint8_t { none, multiple, back_and_forth, offset };

// The sewing options of the shape under test. A zigzag type of -1 is no zigzag; a stroke code of 0 no
// back-tack (2 and 6 are the odd ones, whose seam starts or ends away from the shape's point).
struct variant {
    const char* name;
    int zigzag_type = -1;
    section sec = section::none;
    bool joined = false;
    int start_stroke = 0;
    int end_stroke = 0;
    int overlap_stroke = 0;
    bool pending = false;
    bool after_sewing = false; // the shape follows a line directly, not a feed
};

const std::vector<variant>& variants() {
    static const std::vector<variant> all = {
        {.name = "plain"},
        {.name = "zigzag 0", .zigzag_type = 0},
        {.name = "zigzag 1", .zigzag_type = 1},
        {.name = "zigzag 2", .zigzag_type = 2},
        {.name = "zigzag 3", .zigzag_type = 3},
        {.name = "multiple", .sec = section::multiple},
        {.name = "multiple joined", .sec = section::multiple, .joined = true},
        {.name = "back and forth", .sec = section::back_and_forth},
        {.name = "back and forth joined", .sec = section::back_and_forth, .joined = true},
        {.name = "offset", .sec = section::offset},
        {.name = "odd start back-tack", .start_stroke = 2},
        {.name = "even start back-tack", .start_stroke = 4},
        {.name = "odd start back-tack after sewing", .start_stroke = 6, .after_sewing = true},
        {.name = "odd end back-tack", .end_stroke = 2},
        {.name = "even end back-tack", .end_stroke = 4},
        {.name = "both back-tacks", .start_stroke = 2, .end_stroke = 2},
        {.name = "overlap", .overlap_stroke = 4},
        {.name = "pending value", .pending = true},
        {.name = "zigzag 0, back-tacks, pending value",
         .zigzag_type = 0,
         .start_stroke = 2,
         .end_stroke = 4,
         .pending = true},
        {.name = "zigzag 2, back-tacks", .zigzag_type = 2, .start_stroke = 4, .end_stroke = 2},
        {.name = "zigzag 1, odd start back-tack after sewing",
         .zigzag_type = 1,
         .start_stroke = 2,
         .after_sewing = true},
        {.name = "zigzag 1, multiple", .zigzag_type = 1, .sec = section::multiple},
        {.name = "zigzag 3, back and forth joined", .zigzag_type = 3, .sec = section::back_and_forth, .joined = true},
        {.name = "offset, back-tacks, pending value",
         .sec = section::offset,
         .start_stroke = 2,
         .end_stroke = 6,
         .pending = true},
        {.name = "multiple, back-tacks", .sec = section::multiple, .start_stroke = 4, .end_stroke = 4},
        {.name = "overlap, zigzag 0, pending value", .zigzag_type = 0, .overlap_stroke = 2, .pending = true},
    };
    return all;
}

// Which options a kind takes: a single stitch has no pitch to zigzag, sections or back-tacks along; an
// overlap needs a closed shape, which lines and arcs never are.
bool applies(const kind_case& k, const variant& v) {
    if (k.kind == SC_KIND_SINGLE_STITCH)
        return v.zigzag_type < 0 && v.sec == section::none && v.start_stroke == 0 && v.end_stroke == 0 &&
               v.overlap_stroke == 0;
    return v.overlap_stroke == 0 || !k.closed.empty();
}

// A run of consecutive blocks that regeneration sews as one piece: a shape with its control blocks, a feed
// or a function code. `anchor` is the block that owns what follows the unit (the owner convention): the
// shape's last point (an arc's or circle's pass point), the feed, the function block.
struct unit {
    block_no anchor = 0;
    bool count_may_change = false; // an arc, circle or smooth curve divided anew
    bool odd_start_backtack = false;
    bool odd_end_backtack = false;
};

struct sweep_row {
    std::string name;
    std::uint8_t kind = 0; // of the shape under test
    std::unique_ptr<pattern> p;
    numbered<unit> units;
    int first_shape_unit = 0; // the units of the shape under test
    int last_shape_unit = 0;
};

// Whether block b is an owner that regeneration hands on to what follows it: a function block, or a
// movement block other than an arc's or circle's end point.
bool hands_on_ownership(const sc_block_record& b) {
    if (b.head == SC_BLOCK_CONTROL) return (b.code & 0xE0) == 0;
    if (b.head < SC_BLOCK_MOVEMENT) return false;
    const int kind = b.head & SC_BLOCK_KIND_MASK;
    const bool arc_point = (b.head & SC_BLOCK_STITCH) && (kind == SC_KIND_ARC || kind == SC_KIND_CIRCLE);
    return !arc_point || (b.code & SC_MOVE_ATTRIBUTE_MASK) == 1;
}

// Writes one unit with `write` and notes its anchor.
template <class Write>
void add_unit(sweep_row& row, unit u, Write write) {
    const int first_block = row.p->next_block();
    write(*row.p);
    for (int b = first_block; b < row.p->next_block(); ++b)
        if (hands_on_ownership(row.p->block_at(b))) u.anchor = static_cast<block_no>(b);
    row.units.push_back(u);
}

// The shape under test between a lead-in and a tail: a feed (or a line, for a shape that follows sewing),
// the shape, then a feed, a line and a function code that must stay where they were.
sweep_row make_row(const kind_case& k, const variant& v) {
    sweep_row row;
    row.name = std::string(k.name) + ", " + v.name;
    row.kind = k.kind;
    row.p = std::make_unique<pattern>();
    add_unit(row, {}, [&](pattern& p) {
        if (v.after_sewing)
            p.line(40, 0, test::pitch(20));
        else
            p.feed(50, 0);
    });

    shape s;
    s.kind = k.kind;
    s.moves = v.overlap_stroke != 0 ? k.closed : k.moves;
    s.pitch = k.pitch;
    s.apply(test::speed{0x20});
    s.apply(test::quality{{3, 4, 0x21, 5, 0, 7, {0, 0}}});
    if (v.zigzag_type >= 0) s.apply(zigzag{v.zigzag_type, 10, k.pitch});
    if (v.sec == section::multiple) s.apply(multiple{2, 10, v.joined});
    if (v.sec == section::back_and_forth) s.apply(back_and_forth{2, 10, v.joined});
    if (v.sec == section::offset) s.apply(offset{8});
    if (v.start_stroke != 0) s.apply(start_backtack{v.start_stroke, 3});
    if (v.end_stroke != 0) s.apply(end_backtack{v.end_stroke, 3});
    if (v.overlap_stroke != 0) s.apply(overlap{v.overlap_stroke, 2});
    // A piece of an arc or circle is a new arc through needle points that were truncated, so it may take
    // another division than the stitches it replaces, as a smooth curve's new points may.
    const unit shape_unit{.count_may_change =
                              k.kind == SC_KIND_ARC || k.kind == SC_KIND_CIRCLE || k.kind == SC_KIND_SMOOTH_CURVE,
                          .odd_start_backtack = v.start_stroke == 2 || v.start_stroke == 6,
                          .odd_end_backtack = v.end_stroke == 2 || v.end_stroke == 6};
    row.first_shape_unit = row.units.count();
    // One single stitch is no shape to cut; three in a row show where a cut falls between them.
    if (k.kind == SC_KIND_SINGLE_STITCH)
        for (int i = 0; i < 2; ++i) add_unit(row, shape_unit, [&](pattern& p) { p.add(s); });
    add_unit(row, shape_unit, [&](pattern& p) {
        p.add(s);
        if (v.pending) p.pending_value(7);
    });
    row.last_shape_unit = row.units.count() - 1;

    add_unit(row, {}, [](pattern& p) { p.feed(30, -20); });
    add_unit(row, {}, [](pattern& p) { p.line(40, 0, test::pitch(20)); });
    add_unit(row, {}, [](pattern& p) { p.function(5); });
    add_unit(row, {}, [](pattern& p) { p.end(); });
    return row;
}

// One stitch record as the promise sees it: its code byte (speed bits included), attributes, and the needle
// position after it.
struct sewn_record {
    std::uint8_t code_byte = 0;
    sc_quality_data quality{};
    vec at;

    std::uint8_t code() const { return code_byte & code::mask; }
    bool same_record(const sewn_record& o) const {
        return code_byte == o.code_byte && std::memcmp(&quality, &o.quality, sizeof quality) == 0;
    }
    // The same, but a feed that goes on (code 3) and one that ends its run (27) are alike: a feed cut in two
    // ends a run where it was cut.
    bool alike(const sewn_record& o) const {
        const bool feeds = code::is_feed(code()) && code::is_feed(o.code());
        return feeds ? std::memcmp(&quality, &o.quality, sizeof quality) == 0 : same_record(o);
    }
};

using sewn_list = numbered<sewn_record>;

sewn_list sewn_records(pattern& p) {
    sewn_list list;
    vec at;
    for (int n = 0; n < p.stitch_count(); ++n) {
        const sc_stitch_record& r = p.stitch_at(n);
        const sewn_record s{r.code, r.quality, at};
        if (code::is_move(s.code())) at = at + vec{r.dx, r.dy};
        list.push_back(s);
        list.back().at = at;
    }
    return list;
}

// The needle position before record n.
vec position_before(const sewn_list& list, int n) { return n == 0 ? vec{} : list[n - 1].at; }

bool near(vec a, vec b, int tolerance) { return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance; }

std::string text_of(vec v) { return std::to_string(v.x) + "," + std::to_string(v.y); }

// The blocks of the chain after the head, as they are linked.
std::vector<block_no> chain_order() {
    std::vector<block_no> order;
    auto b = chain_next_block(0);
    while (b && *b != link_tail && *b != link_free && *b != link_deleted && order.size() <= block_capacity) {
        order.push_back(*b);
        b = chain_next_block(*b);
    }
    return order;
}

// A stitch list with the unit of each record: unit k owns the records whose owners lie from the anchor of
// unit k - 1 up to its own anchor (blocks are in buffer order when a pattern has just begun).
struct sewn_pattern {
    sewn_list list;
    numbered<int> unit_of;
};

sewn_pattern read_units(sweep_row& row) {
    sewn_pattern o{sewn_records(*row.p), {}};
    for (int n = 0; n < row.p->stitch_count(); ++n) {
        const int owner = row.p->owner_at(n).owner;
        int k = 0;
        while (k + 1 < row.units.count() && owner >= row.units[k].anchor) ++k;
        o.unit_of.push_back(k);
    }
    return o;
}

// The records of the touched units, those that hold a cut, and of everything between them, lo .. hi: their
// pieces are divided anew. Before them, the lead-in feed of an odd start back-tack ends on a needle point of
// the shape, from `lead` on; behind them, an odd end back-tack's pieces may move the rest a little.
struct touched_span {
    int lead = 0;
    int lo = 0;
    int hi = -1;
    bool count_may_change = false;
    int tail_tolerance = 0;
};

touched_span touched(const sweep_row& row, const sewn_pattern& old, std::initializer_list<int> stitches) {
    touched_span t;
    t.lo = old.list.count();
    bool loose_lead = false;
    for (const int n : stitches) {
        if (n < 0 || n >= old.list.count()) continue;
        const int k = old.unit_of[n];
        const auto first = std::find(old.unit_of.begin(), old.unit_of.end(), k) - old.unit_of.begin();
        const auto last = old.unit_of.rend() - std::find(old.unit_of.rbegin(), old.unit_of.rend(), k) - 1;
        if (first < t.lo) loose_lead = row.units[k].odd_start_backtack;
        t.lo = std::min(t.lo, static_cast<int>(first));
        t.hi = std::max(t.hi, static_cast<int>(last));
        t.count_may_change |= row.units[k].count_may_change;
        if (row.units[k].odd_end_backtack) t.tail_tolerance = redivision_tolerance;
    }
    if (t.hi < t.lo) t.lo = t.hi + 1;
    t.lead = t.lo;
    while (loose_lead && t.lead > 0 && code::is_feed(old.list[t.lead - 1].code())) --t.lead;
    return t;
}

// Where `after` breaks the promise against `before`, or "" when it keeps it.
std::string compare_lists(const sewn_list& before, const sewn_list& after, const touched_span& t) {
    const int kept = before.count() - 1 - t.hi; // records behind the touched span
    const int a_count = after.count() - kept - t.lo;
    const int b_count = t.hi + 1 - t.lo;
    if (a_count < 0) return "the list shrank to " + std::to_string(after.count()) + " records";
    auto record = [](int n) { return "record " + std::to_string(n); };
    auto moved = [&](int n, vec a, vec b) { return record(n) + " moved to " + text_of(a) + " from " + text_of(b); };

    for (int n = 0; n < t.lo; ++n) {
        const bool lead = n >= t.lead;
        if (lead ? !before[n].alike(after[n]) : !before[n].same_record(after[n]))
            return record(n) + " before the shape changed its code";
        if (!near(after[n].at, before[n].at, lead ? redivision_tolerance : 0))
            return moved(n, after[n].at, before[n].at) + ", before the shape";
    }
    for (int j = 0; j < kept; ++j) {
        const sewn_record& b = before[t.hi + 1 + j];
        const sewn_record& a = after[t.lo + a_count + j];
        if (!b.same_record(a)) return record(t.hi + 1 + j) + " behind the shape changed its code";
        if (!near(a.at, b.at, t.tail_tolerance)) return moved(t.hi + 1 + j, a.at, b.at) + ", behind the shape";
    }
    if (t.count_may_change) {
        std::vector<int> b_codes;
        std::vector<int> a_codes;
        for (int n = t.lo; n <= t.hi; ++n)
            if (!code::is_move(before[n].code())) b_codes.push_back(before[n].code());
        for (int n = t.lo; n < t.lo + a_count; ++n)
            if (!code::is_move(after[n].code())) a_codes.push_back(after[n].code());
        return b_codes == a_codes ? "" : "the shape's function codes changed";
    }
    if (a_count != b_count)
        return "the shape sews " + std::to_string(a_count) + " records, " + std::to_string(b_count) + " before";
    for (int n = t.lo; n <= t.hi; ++n) {
        if (!before[n].alike(after[n])) return record(n) + " changed its code or attributes";
        if (!near(after[n].at, before[n].at, redivision_tolerance)) return moved(n, after[n].at, before[n].at);
    }
    return "";
}

// The first record that the blocks after block b make: by the owner convention, the first whose owner is
// the owner block at or before b, or one after it. -1 when b is not on the chain.
int first_record_after(pattern& p, block_no b) {
    std::vector<block_no> order{0};
    for (const block_no c : chain_order()) order.push_back(c);
    numbered<int> place(block_capacity, -1);
    for (std::size_t i = 0; i < order.size(); ++i) place[order[i]] = static_cast<int>(i);
    if (b >= block_capacity || place[b] < 0) return -1;
    int threshold = place[b];
    while (threshold > 0 && !hands_on_ownership(p.block_at(order[static_cast<std::size_t>(threshold)]))) --threshold;
    for (int n = 0; n < p.stitch_count(); ++n) {
        const int owner = p.owner_at(n).owner;
        if (owner < block_capacity && place[owner] >= threshold) return n;
    }
    return p.stitch_count();
}

// Whether the cut that begins after block b falls on old stitch n.
std::string check_cut(pattern& p, const sewn_pattern& o, const sewn_list& after, const touched_span& t, block_no b,
                      int n, const char* which) {
    const int m = first_record_after(p, b);
    if (m < 0) return std::string(which) + " block " + std::to_string(b) + " is not chained";
    if (t.count_may_change) {
        if (!near(position_before(after, m), position_before(o.list, n), redivision_tolerance))
            return std::string(which) + " cut begins at " + text_of(position_before(after, m)) + ", stitch " +
                   std::to_string(n) + " began at " + text_of(position_before(o.list, n));
    } else if (m != n) {
        return std::string(which) + " cut is at stitch " + std::to_string(m);
    }
    return "";
}

// The failures of a sweep, grouped by pattern, operation and broken promise.
class failure_log {
  public:
    void add(const std::string& row, const char* op, const std::string& promise, const std::string& where,
             const std::string& detail) {
        entry& e = entries_[row + " | " + op + " | " + promise];
        if (e.where.empty()) e.detail = detail;
        e.where.push_back(where);
        ++count_;
    }
    int count() const { return count_; }
    std::string report() const {
        std::string out;
        for (const auto& [key, e] : entries_) {
            out += key + ": at " + join(e.where);
            if (!e.detail.empty()) out += " (first: " + e.detail + ")";
            out += "\n";
        }
        return out;
    }

  private:
    struct entry {
        std::vector<std::string> where;
        std::string detail;
    };
    static std::string join(const std::vector<std::string>& items) {
        std::string out;
        for (std::size_t i = 0; i < items.size() && i < 40; ++i) out += (i ? " " : "") + items[i];
        if (items.size() > 40) out += " ... (" + std::to_string(items.size()) + ")";
        return out;
    }
    std::map<std::string, entry> entries_;
    int count_ = 0;
};

// What an edit answered: a status, and the one or two blocks of its answer.
struct edit_answer {
    status code = ok;
    block_no first = no_block;
    block_no second = no_block;
};

// The edit, as a command runs it: begun, edited, regenerated and closed.
template <class Edit>
edit_answer run_edit(Edit edit) {
    const edit_frame_state frame = begin_edit();
    edit_answer a = edit();
    if (a.code == ok) a.code = finish_edit(ok, frame.was_closed);
    end_edit(a.code, frame);
    return a;
}

enum class sweep_op : std::uint8_t { split, split_range, cut_range };

const char* name_of(sweep_op op) {
    switch (op) {
    case sweep_op::split: return "split_at_stitch";
    case sweep_op::split_range: return "split_stitch_range";
    case sweep_op::cut_range: return "cut_stitch_range";
    }
    return "";
}

// What a cut of stitches first .. last - 1 should sew: the old list without them, the records behind them
// moved back by the moves taken out.
sewn_pattern without_range(const sewn_pattern& old, int first, int last) {
    const vec removed = position_before(old.list, last) - position_before(old.list, first);
    sewn_pattern out;
    for (int n = 0; n < old.list.count(); ++n) {
        if (n >= first && n < last) continue;
        out.list.push_back(old.list[n]);
        if (n >= last) out.list.back().at = out.list.back().at - removed;
        out.unit_of.push_back(old.unit_of[n]);
    }
    return out;
}

// A list without its code-2 records: regeneration writes one before every feed that follows sewing, so a
// cut that brings a feed next to stitches may add one, or take one away. `index` maps each record number
// of the full list (and its count) to its number here.
struct code2_free {
    sewn_pattern p;
    numbered<int> index;
};

code2_free without_code2(const sewn_list& list, const numbered<int>& unit_of) {
    code2_free out;
    for (int n = 0; n < list.count(); ++n) {
        out.index.push_back(out.p.list.count());
        if (list[n].code() == code::code_2) continue;
        out.p.list.push_back(list[n]);
        out.p.unit_of.push_back(n < unit_of.count() ? unit_of[n] : 0);
    }
    out.index.push_back(out.p.list.count());
    return out;
}

class sweep {
  public:
    explicit sweep(sweep_row& row) : row_(row), p_(*row.p) {
        pristine_blocks_.assign(&p_.block_at(0), &p_.block_at(0) + saved_blocks);
        std::memcpy(&pristine_header_, &p_.header(), sizeof pristine_header_);
        std::memcpy(pristine_points_, &p_.point_at(0), sizeof pristine_points_);
        if (p_.result() != 0 || !restart()) return;
        built_ = true;
        old_ = read_units(row_);
        for (const block_no b : chain_order()) old_chain_.push_back(p_.block_at(b));
        old_values_ = count_value_blocks();
    }

    bool built() const { return built_; }
    int stitch_count() const { return old_.list.count(); }
    // The records of the shape under test.
    stitch_range shape_records() const {
        const auto in_shape = [&](int k) { return k >= row_.first_shape_unit && k <= row_.last_shape_unit; };
        const auto first = std::find_if(old_.unit_of.begin(), old_.unit_of.end(), in_shape);
        const auto last = std::find_if(old_.unit_of.rbegin(), old_.unit_of.rend(), in_shape);
        return {static_cast<int>(first - old_.unit_of.begin()), static_cast<int>(old_.unit_of.rend() - last - 1)};
    }
    int cases() const { return cases_; }

    void run(sweep_op op, int first, int last, failure_log& log) {
        ++cases_;
        const std::string where =
            op == sweep_op::split ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
        auto fail = [&](const std::string& promise, const std::string& detail = "") {
            log.add(row_.name, name_of(op), promise, where, detail);
        };
        if (!restart()) return fail("the pattern does not begin again");

        const edit_answer a = run_edit([&] {
            switch (op) {
            case sweep_op::split: {
                const auto r = split_at_stitch(first);
                return r ? edit_answer{ok, *r} : edit_answer{r.code()};
            }
            case sweep_op::split_range: {
                const auto r = split_stitch_range(first, last);
                return r ? edit_answer{ok, r->start, r->end} : edit_answer{r.code()};
            }
            case sweep_op::cut_range: {
                const auto r = cut_stitch_range(first, last);
                return r ? edit_answer{ok, *r} : edit_answer{r.code()};
            }
            }
            return edit_answer{err_failed};
        });

        if (a.code != ok) {
            const bool even_curve_piece = a.code == err_even_pitch_search && row_.kind == SC_KIND_EVEN_PITCH_CURVE;
            if (!even_curve_piece) return fail("the edit failed with " + std::to_string(a.code));
            if (std::string put_back = check_put_back(); !put_back.empty())
                return fail("a failed pitch search left the pattern changed", put_back);
            return;
        }

        const sewn_list after = sewn_records(p_);
        std::string broken;
        if (op == sweep_op::cut_range) {
            broken = check_cut_range(a.first, first, last, after);
        } else {
            const touched_span t = touched(row_, old_, {first, last});
            if (op == sweep_op::split && first == stitch_count()) {
                broken = check_end_answer(a.first);
            } else {
                broken = check_cut(p_, old_, after, t, a.first, first, op == sweep_op::split ? "the" : "the start");
                if (broken.empty() && op == sweep_op::split_range)
                    broken = check_cut(p_, old_, after, t, a.second, last, "the end");
            }
            if (!broken.empty()) return fail("the cut is not at the stitch", broken);
            broken = compare_lists(old_.list, after, t);
        }
        if (!broken.empty()) return fail("the pattern changed", broken);

        if (op == sweep_op::cut_range) return; // a cut deletes the value blocks of its range with it
        // A value block sews nothing, so only the chain shows it: the split moves it behind the first piece,
        // once.
        if (const int values = count_value_blocks(); values != old_values_)
            return fail("the pending value is there " + std::to_string(values) + " times");
        if (op != sweep_op::split) return;
        if (const host_code end = end_operation(ok); end != host_ok)
            return fail("the end stage answered " + std::to_string(end));
        if (!same_list(after, sewn_records(p_))) return fail("the end stage sews the edited chain differently");
    }

  private:
    static constexpr std::size_t saved_blocks = 1024;

    // Puts the buffers back as the pattern was built and begins an operation on them.
    bool restart() {
        std::copy(pristine_blocks_.begin(), pristine_blocks_.end(), &p_.block_at(0));
        std::memcpy(&p_.header(), &pristine_header_, sizeof pristine_header_);
        std::memcpy(&p_.point_at(0), pristine_points_, sizeof pristine_points_);
        return begin_operation(buffers_of(p_)) == host_ok;
    }

    int count_value_blocks() {
        int count = 0;
        for (const block_no b : chain_order())
            count += p_.block_at(b).head == SC_BLOCK_CONTROL && p_.block_at(b).code == SC_CONTROL_PENDING_VALUE &&
                     p_.block_at(b).body.value.value == 7;
        return count;
    }

    static bool same_list(const sewn_list& a, const sewn_list& b) {
        if (a.size() != b.size()) return false;
        for (int n = 0; n < a.count(); ++n)
            if (!a[n].same_record(b[n]) || !(a[n].at == b[n].at)) return false;
        return true;
    }

    // After a failed edit: the chain as it was, and the same stitches from it.
    std::string check_put_back() {
        std::vector<sc_block_record> chain;
        for (const block_no b : chain_order()) chain.push_back(p_.block_at(b));
        if (chain.size() != old_chain_.size() ||
            std::memcmp(chain.data(), old_chain_.data(), chain.size() * sizeof(sc_block_record)) != 0)
            return "the chain differs";
        if (rebuild_stitch_list() != ok) return "it no longer regenerates";
        if (!same_list(old_.list, sewn_records(p_))) return "it sews differently";
        return "";
    }

    // A split at the stitch count answers the block before the end block.
    std::string check_end_answer(block_no b) {
        std::vector<block_no> order{0};
        for (const block_no c : chain_order()) order.push_back(c);
        const auto at = std::find(order.begin(), order.end(), b);
        const bool before_end = at != order.end() && at + 1 != order.end() &&
                                p_.block_at(*(at + 1)).head == SC_BLOCK_CONTROL &&
                                p_.block_at(*(at + 1)).code == SC_CODE_END_OF_PATTERN;
        return before_end ? "" : "the answer " + std::to_string(b) + " is not the block before the end block";
    }

    std::string check_cut_range(block_no answer, int first, int last, const sewn_list& after) {
        const sewn_pattern cut = without_range(old_, first, last);
        const code2_free expected = without_code2(cut.list, cut.unit_of);
        const code2_free sewn = without_code2(after, {});
        // The record kept behind the range, and the one before it, lie in the pieces that the cut made.
        const int kept = expected.index[first];
        // What follows moves back by the moves of the stitches taken out, and those of a shape divided anew
        // may be a few units off at each end of the range.
        touched_span t = touched(row_, expected.p, {kept - 1, kept});
        t.tail_tolerance = 2 * redivision_tolerance;

        const int m = first_record_after(p_, answer);
        if (m < 0) return "the answer " + std::to_string(answer) + " is not chained";
        const int m_kept = sewn.index[m];
        if (t.count_may_change) {
            if (!near(position_before(sewn.p.list, m_kept), position_before(expected.p.list, kept),
                      redivision_tolerance))
                return "the cut begins at " + text_of(position_before(sewn.p.list, m_kept));
        } else if (m_kept != kept) {
            return "the cut is at stitch " + std::to_string(m) + ", not at " + std::to_string(first);
        }
        return compare_lists(expected.p.list, sewn.p.list, t);
    }

    sweep_row& row_;
    pattern& p_;
    std::vector<sc_block_record> pristine_blocks_;
    sc_pattern_header pristine_header_{};
    sc_point pristine_points_[SC_POINT_CAPACITY]{};
    sewn_pattern old_;
    std::vector<sc_block_record> old_chain_;
    int old_values_ = 0;
    bool built_ = false;
    int cases_ = 0;
};

// Runs `op` over every kind with every option it takes, at the (first, last) pairs that `ends` gives for a
// pattern of `count` stitches whose shape under test sews the records `shape`.
template <class Ends>
void sweep_table(sweep_op op, Ends ends) {
    failure_log log;
    std::vector<std::string> unbuilt;
    int cases = 0;
    for (const kind_case& k : kinds())
        for (const variant& v : variants()) {
            if (!applies(k, v)) continue;
            sweep_row row = make_row(k, v);
            sweep s(row);
            if (!s.built()) {
                unbuilt.push_back(row.name);
                continue;
            }
            for (const auto& [first, last] : ends(s.stitch_count(), s.shape_records())) s.run(op, first, last, log);
            cases += s.cases();
        }
    EXPECT_TRUE(unbuilt.empty()) << "patterns that do not regenerate: " << ::testing::PrintToString(unbuilt);
    EXPECT_EQ(log.count(), 0) << log.count() << " of " << cases << " cases broke the promise:\n" << log.report();
}

TEST(SplitSweep, SplitAtEveryStitch) {
    sweep_table(sweep_op::split, [](int count, stitch_range) {
        std::vector<std::pair<int, int>> ends;
        for (int n = 0; n <= count; ++n) ends.emplace_back(n, n);
        return ends;
    });
}

// Ranges that begin in the shape under test, or on the record before it, and end either one stitch later,
// where the two splits meet in one piece (at stitches of both parities), or just behind the shape.
std::vector<std::pair<int, int>> ranges_in_shape(int count, stitch_range shape) {
    std::vector<std::pair<int, int>> ends;
    const int end = std::min(count, shape.last + 1);
    for (int first = std::max(0, shape.first - 1); first < end; ++first) {
        ends.emplace_back(first, first + 1);
        if (first + 1 < end) ends.emplace_back(first, end);
    }
    return ends;
}

TEST(SplitSweep, SplitRangeAtBothEnds) { sweep_table(sweep_op::split_range, ranges_in_shape); }

TEST(SplitSweep, CutRangeAtBothEnds) { sweep_table(sweep_op::cut_range, ranges_in_shape); }

} // namespace
} // namespace sc

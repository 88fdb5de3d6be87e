// Cutting smooth curves: every stitch of curves with and without corners, zigzag and the blocks around a
// shape, one cut and a range, checked against what a cut promises.
#include "editing/split/smooth_curve_split.hpp"

#include "editing/edit_frame.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "editing/split/split_fixture.hpp"
#include "frame/operation_frame.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::corner;
using test::end_backtack;
using test::first_record_of_block_at;
using test::pattern;
using test::pitch;
using test::run_edit;
using test::start_backtack;
using test::zigzag;

struct sewn_record {
    int code;
    vec move;
    friend bool operator==(const sewn_record&, const sewn_record&) = default;
};

std::vector<sewn_record> records_of(pattern& p) {
    std::vector<sewn_record> list;
    for (int k = 0; k < p.stitch_count(); ++k) {
        const sc_stitch_record& r = p.stitch_at(k);
        list.push_back({r.code & SC_STITCH_CODE_MASK, {r.dx, r.dy}});
    }
    return list;
}

// The needle's place after every stitch and feed.
std::vector<vec> needle_points(const std::vector<sewn_record>& list) {
    std::vector<vec> points{{}};
    for (const sewn_record& r : list)
        if (r.code == SC_STITCH || r.code == SC_STITCH_FEED || r.code == SC_STITCH_FEED_END)
            points.push_back(points.back() + r.move);
    return points;
}

double distance_to_path(vec q, const std::vector<vec>& path) {
    double best = 1e9;
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        const double ax = path[k].x;
        const double ay = path[k].y;
        const double dx = path[k + 1].x - ax;
        const double dy = path[k + 1].y - ay;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((q.x - ax) * dx + (q.y - ay) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(q.x - (ax + t * dx), q.y - (ay + t * dy)));
    }
    return best;
}

// The blocks that a cut must keep, in any order (a pending value moves behind the first piece): everything
// but the curve's points, its trailers, its back-tacks and overlap (a piece too short for one, or a closed
// curve opened, dissolves it) and the single stitches that a cut or a dissolution makes.
std::vector<std::string> kept_blocks(const pattern& p) {
    std::vector<std::string> kept;
    const std::string chain = p.chain();
    std::size_t at = 0;
    while (at <= chain.size()) {
        std::size_t space = chain.find(' ', at);
        if (space == std::string::npos) space = chain.size();
        const std::string token = chain.substr(at, space - at);
        if (token != "e" && token != "a" && token != "t" && token != "<" && token != ">" && token != "&")
            kept.push_back(token);
        at = space + 1;
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// How far the needle may move where a piece is divided anew.
constexpr double needle_tolerance = 3.5;

// The stitches of the first curve of a pattern that a feed opens: from the first stitch record up to the
// first record after it that is none.
struct curve_records {
    int first;
    int last;
};
curve_records curve_of(const std::vector<sewn_record>& list) {
    const auto is_stitch = [&](int k) { return list[static_cast<std::size_t>(k)].code == SC_STITCH; };
    int first = 0;
    while (!is_stitch(first)) ++first;
    int last = first;
    while (last + 1 < static_cast<int>(list.size()) && is_stitch(last + 1)) ++last;
    return {first, last};
}

// Splits at each stitch in `cuts` in turn inside one edit and checks the promise: every cut stitch begins
// its block at once and again after the pattern is regenerated, the needle stays near where it was, the
// records after the curve are sewn as before and no block but the curve's own is lost.
void expect_cuts_keep_promise(const pattern& original, const std::vector<int>& cuts) {
    pattern p = original;
    const std::vector<sewn_record> before = records_of(p);
    const curve_records curve = curve_of(before);
    const std::vector<std::string> blocks_before = kept_blocks(p);

    std::vector<int> first_at_cut;
    const status s = run_edit(p, [&]() -> status {
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            if (k > 0) set_pending_value_reemit_flag(true);
            const auto answer = split_at_stitch(cuts[k]);
            if (!answer) return answer.code();
        }
        for (const int n : cuts) first_at_cut.push_back(first_record_of_block_at(n));
        return ok;
    });
    ASSERT_EQ(s, ok) << p.chain();
    for (std::size_t k = 0; k < cuts.size(); ++k) EXPECT_EQ(first_at_cut[k], cuts[k]) << "in the edit";

    const std::vector<sewn_record> after = records_of(p);
    const std::vector<vec> path = needle_points(before);
    for (const vec q : needle_points(after))
        EXPECT_LE(distance_to_path(q, path), needle_tolerance) << q.x << "," << q.y << " in " << p.sewn();
    const std::size_t tail = before.size() - static_cast<std::size_t>(curve.last + 1);
    ASSERT_GE(after.size(), tail);
    EXPECT_TRUE(std::equal(before.end() - static_cast<std::ptrdiff_t>(tail), before.end(),
                           after.end() - static_cast<std::ptrdiff_t>(tail)))
        << p.sewn();
    EXPECT_EQ(kept_blocks(p), blocks_before);

    ASSERT_EQ(begin_operation(test::buffers_of(p)), host_ok);
    for (const int n : cuts) EXPECT_EQ(first_record_of_block_at(n), n) << "regenerated: " << p.sewn();
}

struct curve_case {
    const char* what;
    pattern p;
};

std::vector<curve_case> curves() {
    const std::initializer_list<test::move> bend = {{100, 0}, {90, 30}, {60, 60}, {20, 80}, {-30, 70}};
    std::vector<curve_case> cases;
    cases.push_back(
        {"plain", pattern{}.feed(50, 0).smooth_curve(bend, pitch(30)).feed(30, 0).line(40, 0, pitch(20)).end()});
    cases.push_back({"a corner", pattern{}
                                     .feed(50, 0)
                                     .smooth_curve({{100, 0}, {90, 15}, {30, 90, corner}, {-80, 30}}, pitch(25))
                                     .feed(30, 0)
                                     .end()});
    cases.push_back({"short segments", pattern{}
                                           .feed(50, 0)
                                           .smooth_curve({{10, 0}, {10, 0}, {100, 60}, {50, 50}, {8, 8}}, pitch(30))
                                           .feed(30, 0)
                                           .end()});
    cases.push_back(
        {"one-sided zigzag", pattern{}.feed(50, 0).smooth_curve(bend, pitch(30), zigzag(0, 10, 30)).feed(30, 0).end()});
    cases.push_back(
        {"the other side", pattern{}.feed(50, 0).smooth_curve(bend, pitch(30), zigzag(1, 8, 24)).feed(30, 0).end()});
    cases.push_back(
        {"an end back-tack and a value after it",
         pattern{}.feed(50, 0).smooth_curve(bend, pitch(30), end_backtack(4, 3)).pending_value(7).feed(30, 0).end()});
    cases.push_back({"an even start back-tack",
                     pattern{}.feed(50, 0).smooth_curve(bend, pitch(30), start_backtack(4, 3)).feed(30, 0).end()});
    cases.push_back({"an odd start back-tack",
                     pattern{}.feed(50, 0).smooth_curve(bend, pitch(30), start_backtack(2, 3)).feed(30, 0).end()});
    cases.push_back(
        {"a zigzag with an end back-tack",
         pattern{}.feed(50, 0).smooth_curve(bend, pitch(30), zigzag(0, 10, 30), end_backtack(2, 4)).feed(30, 0).end()});
    // Two points: a cut just behind the first one must not leave a first piece of one segment, which the
    // spline would sew straight, nor move the lead-in that an odd start back-tack ends on that piece.
    cases.push_back(
        {"two points", pattern{}.feed(50, 0).smooth_curve({{110, 0}, {100, 60}}, pitch(30)).feed(30, 0).end()});
    cases.push_back(
        {"two points and an odd start back-tack",
         pattern{}.feed(50, 0).smooth_curve({{110, 0}, {100, 60}}, pitch(30), start_backtack(2, 3)).feed(30, 0).end()});
    cases.push_back(
        {"a closed curve with an overlap",
         pattern{}
             .feed(50, 0)
             .smooth_curve({{80, 0}, {60, 40}, {0, 70}, {-60, 40}, {-80, 0}, {-60, -40}, {0, -70}, {60, -40}},
                           pitch(25), test::overlap(2, 3))
             .feed(30, 0)
             .end()});
    return cases;
}

TEST(SmoothCurveSplit, EveryStitchOfEveryCurve) {
    for (curve_case& c : curves()) {
        const curve_records curve = curve_of(records_of(c.p));
        for (int n = curve.first; n <= curve.last; ++n) {
            SCOPED_TRACE(std::string(c.what) + ", split at " + std::to_string(n));
            expect_cuts_keep_promise(c.p, {n});
        }
    }
}

TEST(SmoothCurveSplit, RangesCutAtBothEndsAndTheSecondCutOfAnEndCutsNothing) {
    for (curve_case& c : curves()) {
        const curve_records curve = curve_of(records_of(c.p));
        for (int a = curve.first + 1; a + 2 <= curve.last; a += 3) {
            SCOPED_TRACE(std::string(c.what) + ", range " + std::to_string(a) + ".." + std::to_string(a + 2));
            expect_cuts_keep_promise(c.p, {a + 2, a, a + 2});
        }
    }
}

TEST(SmoothCurveSplit, AnOddZigzagRunKeepsItsLastRecordAndTheRestInPlace) {
    // The segment before the second point holds seven records; the cut at 2 makes 1 and 2 single stitches
    // and rebuilds 3 .. 7, whose odd last record must stay in the rebuilt run.
    const pattern p = pattern{}.smooth_curve({{110, 0}, {100, 60}}, pitch(30), zigzag(0, 10, 30)).feed(40, 0).end();
    expect_cuts_keep_promise(p, {2});
    expect_cuts_keep_promise(p, {2, 5});
    expect_cuts_keep_promise(p, {5, 2});
}

TEST(SmoothCurveSplit, AZigzagPairAndItsOddStitchAfterTheCutStayAZigzagPoint) {
    // Records 0 .. 6 lead to the first point (110, 0): three pairs and the first stitch of a fourth. Cut at
    // 4, the pairs 0-1 and 2-3 become the first piece, two points and its trailer; cut at 6, the three pairs
    // become three points. What is left up to (110, 0), the pair 4-5 with stitch 6 or stitch 6 alone, ends
    // between the two stitches of a pair: it stays one zigzag point, moved onto (110, 0), so that the zigzag
    // after it goes on in step. As single stitches, the zigzag would begin anew behind them, on the wrong
    // side.
    const pattern original =
        pattern{}.smooth_curve({{110, 0}, {100, 60}}, pitch(30), zigzag(0, 10, 30)).feed(40, 0).end();
    const struct {
        int n;
        const char* chain;
    } rows[] = {
        {4, "e e t e e t feed end"},
        {6, "e e e t e e t feed end"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("cut at " + std::to_string(r.n));
        pattern p = original;
        ASSERT_EQ(run_edit(p, [&] { return code_of(split_at_stitch(r.n)); }), ok);
        EXPECT_EQ(p.chain(), r.chain);
        expect_cuts_keep_promise(original, {r.n});
    }
}

TEST(SmoothCurveSplit, StitchesCutOffBeforeTheFirstPointLeadToANewPointThatOwnsWhatFollows) {
    // The segment to the first point (70, 0) holds stitches 1 and 2. A cut at 2 makes both single stitches,
    // and a new point carries the needle on from where 2 ends to (70, 0). Stitch 3 passes that point, so it
    // belongs to the new point at once, as it will after regeneration.
    const pattern original =
        pattern{}.feed(50, 0).smooth_curve({{70, 0}, {100, 60}, {60, -40}}, pitch(30)).feed(30, -20).end();
    pattern p = original;
    const std::vector<sewn_record> before = records_of(p);
    ASSERT_EQ(p.owner_at(2).owner, p.owner_at(1).owner) << "stitch 2 must not pass the first point";
    ASSERT_NE(p.owner_at(3).owner, p.owner_at(2).owner) << "stitch 3 must pass it";
    const vec to_point = vec{70, 0} - before[1].move - before[2].move;

    vec new_point_move;
    block_no new_point = no_block;
    block_no owner_of_3 = no_block;
    const status s = run_edit(p, [&]() -> status {
        TRY(code_of(split_at_stitch(2)));
        const auto owner = get_owner(3);
        const auto shape = find_block_of_stitch(3);
        if (!owner || !shape) return err_not_found;
        owner_of_3 = *owner;
        new_point = *shape;
        const sc_block_record& b = p.block_at(*shape);
        new_point_move = {b.body.movement.dx, b.body.movement.dy};
        return ok;
    });
    ASSERT_EQ(s, ok);
    EXPECT_EQ(new_point_move, to_point);
    EXPECT_EQ(owner_of_3, new_point);
    expect_cuts_keep_promise(original, {2, 4});
}

// Where the splines of the curves in the block buffer end: the places of the points with attribute 0 (a
// shape's last point) or 2 (a corner), in buffer order, which the end stage made chain order.
struct spline_end {
    vec place;
    int attribute;
    friend bool operator==(const spline_end&, const spline_end&) = default;
    friend std::ostream& operator<<(std::ostream& out, const spline_end& e) {
        return out << e.place.x << "," << e.place.y << " (" << e.attribute << ")";
    }
};
std::vector<spline_end> spline_ends(pattern& p) {
    std::vector<spline_end> ends;
    vec place;
    for (int i = 1; i < p.block_count(); ++i) {
        const sc_block_record& b = p.block_at(i);
        if ((b.head & SC_BLOCK_MOVEMENT) == 0) continue;
        place += vec{b.body.movement.dx, b.body.movement.dy};
        const int attribute = b.code & SC_MOVE_ATTRIBUTE_MASK;
        if ((b.head & SC_BLOCK_KIND_MASK) == SC_KIND_SMOOTH_CURVE && attribute != 1) ends.push_back({place, attribute});
    }
    return ends;
}

TEST(SmoothCurveSplit, CornersThatOwnNoStitchesStayWhereTheCutIsNear) {
    // The curve runs straight to the corner C1 at (170, 0), a short step on, to the corner C2 at (234, 34),
    // a short step on and to its end at (278, 78). Each short step is shorter than a stitch: the corners own
    // no stitches, and the stitches 7 .. 10 from C1 to C2 belong to the point after C1. Cut at 7 (on C1) or
    // at 8 (one stitch past C1), the first piece ends where the cut stitch begins, and both corners stay
    // corners, so that the stitches after C2 are sewn as before.
    const auto curve = [] {
        return pattern{}
            .feed(50, 0)
            .smooth_curve({{60, 0}, {60, 0, corner}, {4, 4}, {60, 30, corner}, {4, 4}, {40, 40}}, pitch(20))
            .feed(30, 0)
            .end();
    };
    const vec c1{170, 0};
    const vec c2{234, 34};
    const vec end{278, 78};
    pattern original = curve();
    ASSERT_EQ(original.owner_at(7).owner, 4) << original.owners();
    ASSERT_EQ(original.owner_at(10).owner, 4);
    ASSERT_EQ(original.owner_at(11).owner, 6);
    const std::vector<sewn_record> before = records_of(original);
    const std::vector<vec> needle = needle_points(before);                // needle[k + 1]: where record k ends
    const auto from_c2 = static_cast<std::ptrdiff_t>(before.size()) - 11; // records 11 on

    const struct {
        int n;
        std::vector<spline_end> ends;
    } rows[] = {
        {7, {{c1, 0}, {c2, 2}, {end, 0}}},
        {8, {{c1, 2}, {needle[8], 0}, {c2, 2}, {end, 0}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("cut at " + std::to_string(r.n));
        pattern p = curve();
        ASSERT_EQ(run_edit(p, [&] { return code_of(split_at_stitch(r.n)); }), ok);
        EXPECT_EQ(spline_ends(p), r.ends) << p.chain();
        const std::vector<sewn_record> after = records_of(p);
        ASSERT_GE(static_cast<std::ptrdiff_t>(after.size()), from_c2);
        EXPECT_TRUE(std::equal(before.end() - from_c2, before.end(), after.end() - from_c2)) << p.sewn();
    }
}

TEST(SmoothCurveSplit, AZigzagPairLeftBetweenTheCutAndTheSeamBecomesSingleStitches) {
    // Records 1-6 lie before the first point (60, 0) and belong to the feed. A cut at 4, at the other parity,
    // makes 3 and 4 single stitches; 1 and 2 have no curve point before them, and 5 and 6 are one whole
    // pair: single stitches too. A new zigzag point carries the curve on from where 6 ends to (60, 0).
    pattern p = pattern{}.feed(50, 0).smooth_curve({{60, 0}, {40, 40}, {0, 60}}, pitch(20), zigzag(0, 10, 20)).end();
    ASSERT_EQ(p.owner_at(6).owner, 1);
    ASSERT_NE(p.owner_at(7).owner, 1);
    const std::vector<sewn_record> before = records_of(p);
    vec to_point{60, 0};
    for (int k = 1; k <= 6; ++k) to_point -= before[static_cast<std::size_t>(k)].move;

    ASSERT_EQ(run_edit(p, [] { return code_of(split_at_stitch(4)); }), ok);
    ASSERT_EQ(p.chain(), "feed a a a a a a e e e t end");
    for (int k = 1; k <= 6; ++k) {
        const sc_movement_fields& single = p.block_at(k + 1).body.movement;
        EXPECT_EQ((vec{single.dx, single.dy}), before[static_cast<std::size_t>(k)].move) << "record " << k;
    }
    const sc_block_record& point = p.block_at(8);
    EXPECT_EQ(point.head & SC_BLOCK_ZIGZAG, SC_BLOCK_ZIGZAG);
    EXPECT_EQ((vec{point.body.movement.dx, point.body.movement.dy}), to_point);
}

TEST(SmoothCurveSplit, APieceOfMoreThanThreeHundredPointsFails) {
    // 299 short points of a gentle wave and a long last segment: a cut inside that segment leaves the 299
    // points in front of it and up to three new ones.
    test::shape wave;
    wave.kind = SC_KIND_SMOOTH_CURVE;
    wave.pitch = 20;
    for (int k = 0; k < 299; ++k) wave.moves.push_back({20, k % 2 == 0 ? 3 : -3});
    wave.moves.push_back({200, 0});
    pattern p = pattern{}.feed(50, 0).add(wave).feed(30, 0).end();
    ASSERT_EQ(p.result(), 0);
    const std::vector<sewn_record> before = records_of(p);
    const curve_records curve = curve_of(before);
    const status s = run_edit(p, [&]() -> status { return code_of(split_at_stitch(curve.last - 3)); });
    EXPECT_EQ(s, err_point_list_full);
    EXPECT_EQ(records_of(p), before);
}

} // namespace
} // namespace sc

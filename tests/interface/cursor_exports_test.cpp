// The edits at the cursor as a host calls them: every refusal answers its code with the pattern as the call
// found it, and each edit's main road changes what it should and nothing else.
#include "interface/buffer_snapshot.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

using export_fn = std::uint16_t SC_CALL(sc_stitch_record*, sc_correspondence_record*, sc_block_record*, sc_point*,
                                        sc_pattern_header*);

// Records 0 feed 50,0 | 1-4 stitches 25,0 | 5 code 5 | 6-7 stitches 25,0 | 8 end; stitch_count 9.
pattern with_code() {
    // The refusal rows address these records by index, such as 5 for the code and 8 for the end,
    // so a change to this pattern moves what they test.
    return std::move(pattern{}.feed(50, 0).line(100, 0, pitch(25)).function(5).line(50, 0, pitch(25)).end());
}

// One call that has to be refused. The cursor is handed over in range_start, and set then fills in
// whatever else the export reads, so that the named fault is what decides the answer.
struct refusal {
    const char* what;
    export_fn* fn;
    std::int16_t cursor;
    std::function<void(sc_pattern_header&, pattern&)> set;
    std::uint16_t answer;
};

void no_change(sc_pattern_header& /*header*/, pattern& /*p*/) {}

// The exports read the move from point 1, not from point 0. Both values have to fit 16 bits, since
// the casts would otherwise alter them.
std::function<void(sc_pattern_header&, pattern&)> move_of(int dx, int dy) {
    return [dx, dy](sc_pattern_header&, pattern& p) {
        p.point_at(1) = {static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)};
    };
}

TEST(CursorExports, RefusalsLeaveThePatternAsTheCallFoundIt) {
    // A length of 1 is valid at the cursors used, which leaves the pitch as the only reason for
    // tdmnstlen to refuse.
    const auto pitch_of = [](int v) {
        return [v](sc_pattern_header& h, pattern&) {
            h.pitch = static_cast<std::int16_t>(v);
            h.range_length = 1;
        };
    };
    // The reverse of pitch_of: a pitch of 20 lies inside 1 to 200, so only the count can be
    // refused.
    const auto count_of = [](int n) {
        return [n](sc_pattern_header& h, pattern&) {
            h.pitch = 20;
            h.range_length = static_cast<std::int16_t>(n);
        };
    };
    const auto code_of = [](int c) {
        return [c](sc_pattern_header& h, pattern&) { h.function_code = static_cast<std::int16_t>(c); };
    };
    // The answers also fix the order of the checks and how exports differ. A pitch of 0 on a feed
    // is reported as no stitch, not as a pitch below the minimum. Duplicating at -1 answers that
    // there is no move, inserting a code there that it is outside the pattern. The largest count
    // is stitch_count minus cursor: from stitch 1 that is 9 - 1 = 8, so 9 is refused, and from
    // cursor 10 it is -1, so even one stitch is above the maximum.
    const refusal rows[] = {
        {"all speeds: a feed at the cursor", tdmallspd, 0, no_change, SC_RESULT_NOT_A_STITCH},
        {"all speeds: a function code at the cursor", tdmallspd, 5, no_change, SC_RESULT_NOT_A_STITCH},
        {"all speeds: a negative cursor", tdmallspd, -1, no_change, SC_RESULT_NOT_A_STITCH},
        {"all speeds: the cursor at the count", tdmallspd, 9, no_change, SC_RESULT_NOT_A_STITCH},
        {"all lengths: the stitch check comes before the pitch", tdmalllen, 0, pitch_of(0), SC_RESULT_NOT_A_STITCH},
        {"all lengths: a pitch above 200", tdmalllen, 1, pitch_of(201), SC_RESULT_ABOVE_MAXIMUM},
        {"all lengths: a pitch below 1", tdmalllen, 1, pitch_of(0), SC_RESULT_BELOW_MINIMUM},
        {"n lengths: a pitch above 200", tdmnstlen, 1, pitch_of(201), SC_RESULT_ABOVE_MAXIMUM},
        {"n lengths: a pitch below 1", tdmnstlen, 1, pitch_of(0), SC_RESULT_BELOW_MINIMUM},
        {"n lengths: a negative cursor", tdmnstlen, -1, count_of(1), SC_RESULT_OUTSIDE_PATTERN},
        {"n lengths: one stitch more than is left", tdmnstlen, 1, count_of(9), SC_RESULT_ABOVE_MAXIMUM},
        {"n lengths: no stitch", tdmnstlen, 1, count_of(0), SC_RESULT_BELOW_MINIMUM},
        {"n speeds: a negative cursor", tdmnstspd, -3, count_of(2), SC_RESULT_OUTSIDE_PATTERN},
        {"n speeds: a cursor beyond the count has nothing left", tdmnstspd, 10, count_of(1), SC_RESULT_ABOVE_MAXIMUM},
        {"n speeds: no stitch", tdmnstspd, 1, count_of(0), SC_RESULT_BELOW_MINIMUM},
        {"duplicate: the cursor at the count", tdmsamadd, 9, no_change, SC_RESULT_OUTSIDE_PATTERN},
        {"duplicate: a negative cursor", tdmsamadd, -1, no_change, SC_RESULT_NOT_A_MOVE},
        {"duplicate: a function code", tdmsamadd, 5, no_change, SC_RESULT_NOT_A_MOVE},
        {"delete to the end: the cursor at the count", tdmsitdel, 9, no_change, SC_RESULT_OUTSIDE_PATTERN},
        {"delete to the end: a negative cursor", tdmsitdel, -2, no_change, SC_RESULT_NOT_A_MOVE},
        {"delete to the end: the end code", tdmsitdel, 8, no_change, SC_RESULT_NOT_A_MOVE},
        {"add: the cursor at the count", tdm1stadd, 9, move_of(10, 0), SC_RESULT_OUTSIDE_PATTERN},
        {"add: a negative cursor", tdm1stadd, -1, move_of(10, 0), SC_RESULT_NOT_A_MOVE},
        {"add: a zero move", tdm1stadd, 1, move_of(0, 0), SC_RESULT_ZERO_MOVE},
        // Longer than 200, the maximum stitch length.
        {"add: a stitch too long", tdm1stadd, 1, move_of(201, 0), SC_RESULT_STITCH_TOO_LONG},
        {"insert a code: above the count", tdmcdeadd, 10, no_change, SC_RESULT_OUTSIDE_PATTERN},
        {"insert a code: a negative cursor", tdmcdeadd, -1, no_change, SC_RESULT_OUTSIDE_PATTERN},
        // Byte 1 of a function code block holds the code below the class bits: 0xFF would read as an end code.
        {"insert a code: a negative code", tdmcdeadd, 3, code_of(-1), SC_RESULT_BELOW_MINIMUM},
        {"insert a code: a code above 31", tdmcdeadd, 3, code_of(36), SC_RESULT_ABOVE_MAXIMUM},
        {"delete a code: the cursor at the count", tdmcdedel, 9, no_change, SC_RESULT_OUTSIDE_PATTERN},
        {"delete a code: a negative cursor", tdmcdedel, -1, no_change, SC_RESULT_OUTSIDE_PATTERN},
        {"delete a code: a stitch", tdmcdedel, 1, no_change, SC_RESULT_MOVE_NOT_CODE},
        {"delete a code: a feed", tdmcdedel, 0, no_change, SC_RESULT_MOVE_NOT_CODE},
        {"value: the cursor at the count", tdmdzdata, 9, no_change, SC_RESULT_OUTSIDE_PATTERN},
        {"value: a negative cursor", tdmdzdata, -1, no_change, SC_RESULT_NOT_A_STITCH},
        {"value: a feed", tdmdzdata, 0, no_change, SC_RESULT_NOT_A_STITCH},
        {"move: a zero move", tdm1stmov, 2, move_of(0, 0), SC_RESULT_ZERO_MOVE},
        {"move: nothing before the first record", tdm1stmov, 0, move_of(5, 0), SC_RESULT_NO_MOVE_BEFORE},
        {"move: a negative cursor", tdm1stmov, -1, move_of(5, 0), SC_RESULT_NO_MOVE_BEFORE},
        {"move: above the count", tdm1stmov, 10, move_of(5, 0), SC_RESULT_NO_MOVE_BEFORE},
        // The feed before stitch 1 becomes (200, 14), 200.49 long.
        {"move: the feed before grows too long", tdm1stmov, 1, move_of(150, 14), SC_RESULT_STITCH_TOO_LONG},
        {"move: the stitch before grows too long", tdm1stmov, 2, move_of(176, 0), SC_RESULT_STITCH_TOO_LONG},
        {"keep next: a zero move", tdm1stkot, 2, move_of(0, 0), SC_RESULT_ZERO_MOVE},
        {"keep next: no stitch or feed from the cursor on", tdm1stkot, 8, move_of(5, 0), SC_RESULT_NO_MOVE_AFTER},
        // Stitch 1 becomes 25 - 180 = -155 long, stitch 2 gives the move back: 25 + 180 = 205.
        {"keep next: the stitch after grows too long", tdm1stkot, 2, move_of(-180, 0), SC_RESULT_STITCH_TOO_LONG},
    };
    for (const refusal& r : rows) {
        SCOPED_TRACE(r.what);
        // A new pattern for each row, so that no row depends on what an earlier export left
        // behind.
        auto p = with_code();
        sc_pattern_header& h = p.header();
        h.range_start = r.cursor;
        r.set(h, p);
        // Taken after set has run, because the words and points it writes belong to the input and
        // must not count as a change made by the call.
        const test::buffer_snapshot before = test::snapshot_of(p);
        EXPECT_EQ(p.call(r.fn), r.answer);
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
        // The loop writes range_start alone, so the call itself has to bring cursor in line with
        // it, even when it refuses and even for a negative value.
        EXPECT_EQ(h.cursor, r.cursor);
    }
}

TEST(TdmDzdata, AStitchWithoutAValueAndNoValueGivenChangesNothing) {
    auto p = with_code();
    p.header().range_start = 1;
    p.header().parameter_38 = 0;
    const test::buffer_snapshot before = test::snapshot_of(p);
    // Having nothing to remove is a success, unlike a feed at the cursor, which is refused.
    EXPECT_EQ(p.call(tdmdzdata), 0);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
}

// Records 0 feed 50,0 | 1-4 stitches 25,0 | 5 end; stitch_count 6.
pattern line() { return pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(); }
// Records 0 feed 50,0 | 1-4 and 5-8 stitches 25,0 of two lines | 9 end; stitch_count 10.
pattern two_lines() { return pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(100, 0, pitch(25)).end(); }

// One edit that has to succeed, with two views of the outcome: sewn lists the stitches, chain the
// blocks they come from. Both are needed, since edits that sew the same can still divide the
// blocks differently.
struct edit {
    const char* what;
    pattern (*start)();
    export_fn* fn;
    std::int16_t cursor;
    std::function<void(sc_pattern_header&, pattern&)> set;
    const char* sewn;
    const char* chain;
};

TEST(CursorExports, EachEditSewsWhatItShould) {
    // Wraps a setter that needs only the header into the two-argument form the rows store.
    const auto header_of = [](auto write) { return [write](sc_pattern_header& h, pattern&) { write(h); }; };
    // An edit inside a line splits its block at the cursor: a new speed from stitch 2 on turns one
    // block into two. A new length divides the distance again, so 4 x 25 becomes 2 x 50. Deleting
    // code 5 does not join the lines on either side, and the chain keeps two blocks. Moving the
    // sewing start ignores the cursor at 3 and changes the feed, 50 + 10 = 60; at 50 - 50 = 0 the
    // feed disappears. Moving the point between stitches 1 and 2 by 10 gives 10 to the first and
    // -10 to the second, so the later stitches stay in place.
    const edit rows[] = {
        {"speed to the end", line, tdmallspd, 2, header_of([](sc_pattern_header& h) { h.speed = 0x40; }),
         "feed 50,0 | 25,0 | 3 x 25,0 s2 | end", "feed b b end"},
        {"length to the end", line, tdmalllen, 1, header_of([](sc_pattern_header& h) { h.pitch = 50; }),
         "feed 50,0 | 2 x 50,0 | end", "feed b end"},
        {"length of the first line's stitches", two_lines, tdmnstlen, 1, header_of([](sc_pattern_header& h) {
             h.pitch = 50;
             h.range_length = 4;
         }),
         "feed 50,0 | 2 x 50,0 | 4 x 25,0 | end", "feed b b end"},
        {"speed of two stitches in the second line", two_lines, tdmnstspd, 5, header_of([](sc_pattern_header& h) {
             h.speed = 0x20;
             h.range_length = 2;
         }),
         "feed 50,0 | 4 x 25,0 | 2 x 25,0 s1 | 2 x 25,0 | end", "feed b b b end"},
        {"a copy of stitch 2", line, tdmsamadd, 2, no_change, "feed 50,0 | 5 x 25,0 | end", "feed b a b end"},
        {"delete from stitch 3 on", line, tdmsitdel, 3, no_change, "feed 50,0 | 2 x 25,0 | end", "feed b end"},
        {"delete from the first record on: only a new end block is left", line, tdmsitdel, 0, no_change, "end", "end"},
        {"a stitch in front of stitch 3", line, tdm1stadd, 3, move_of(10, 5),
         "feed 50,0 | 2 x 25,0 | 10,5 | 2 x 25,0 | end", "feed b a b end"},
        {"a feed in front of the feed", line, tdm1stadd, 0, move_of(0, 30), "feed 0,30 | feed 50,0 | 4 x 25,0 | end",
         "feed feed b end"},
        {"code 5 in front of stitch 3", line, tdmcdeadd, 3,
         header_of([](sc_pattern_header& h) { h.function_code = 5; }), "feed 50,0 | 2 x 25,0 | code 5 | 2 x 25,0 | end",
         "feed b 5 b end"},
        {"delete code 5", with_code, tdmcdedel, 5, no_change, "feed 50,0 | 6 x 25,0 | end", "feed b b end"},
        {"the sewing start moves by (10, 0)", line, tdmnuistt, 3, move_of(10, 0), "feed 60,0 | 4 x 25,0 | end",
         "feed b end"},
        {"a move that cancels the feed takes it away", line, tdmnuistt, 3, move_of(-50, 0), "4 x 25,0 | end", "b end"},
        {"the feed before the first stitch takes the move", line, tdm1stmov, 1, move_of(10, 0),
         "feed 60,0 | 4 x 25,0 | end", "feed b end"},
        // The feed becomes exactly 200 long: not too long, and sewn in two steps.
        {"a feed of exactly 200", line, tdm1stmov, 1, move_of(150, 0), "feed+ 100,0 | feed 100,0 | 4 x 25,0 | end",
         "feed b end"},
        // Stitch 4 takes the move; the function code between it and the cursor goes with its old blocks.
        {"the stitch before a function code moves", with_code, tdm1stmov, 6, move_of(0, 10),
         "feed 50,0 | 3 x 25,0 | 25,10 | 2 x 25,0 | end", "feed b a b end"},
        {"the point between stitches 1 and 2 moves", line, tdm1stkot, 2, move_of(0, 10),
         "feed 50,0 | 25,10 | 25,-10 | 2 x 25,0 | end", "feed a a b end"},
    };
    for (const edit& r : rows) {
        SCOPED_TRACE(r.what);
        auto p = r.start();
        p.header().range_start = r.cursor;
        r.set(p.header(), p);
        EXPECT_EQ(p.call(r.fn), 0);
        EXPECT_EQ(p.sewn(), r.sewn);
        // Has to be read before make runs, as it describes the blocks the edit itself wrote.
        EXPECT_EQ(p.chain(), r.chain);
        // The pattern as the edit left it is one the next call accepts and sews the same.
        const std::string sewn = p.sewn();
        p.make();
        EXPECT_EQ(p.sewn(), sewn);
    }
}

TEST(CursorExports, TheMovesResetThePointListAndTheSewingStartTheCursor) {
    auto p = line();
    p.header().range_start = 3;
    // Set to more than one so that the reset to 1 can be seen; an untouched count would otherwise
    // pass unnoticed.
    p.header().point_count = 4;
    p.point_at(1) = {10, 5};
    p.point_at(2) = {7, 7};
    ASSERT_EQ(p.call(tdm1stadd), 0);
    EXPECT_EQ(p.header().point_count, 1);

    // The second edit works on the pattern the first one left, and its move has to be entered
    // again in point 1.
    p.point_at(1) = {10, 0};
    ASSERT_EQ(p.call(tdmnuistt), 0);
    // The test placed the cursor at record 3, so 0 can only come from the edit.
    EXPECT_EQ(p.header().cursor, 0);
}

TEST(Tdm1stmov, OnlyFunctionCodesBeforeTheCursorAreNoMovementToMove) {
    // Records 0 code 5 | 1-4 stitches 25,0 | 5 end.
    auto p = pattern{}.function(5).line(100, 0, pitch(25)).end();
    // Makes sure that the code really is record 0 with no feed before it. With a movement there
    // the call could succeed, and the refusal below would prove nothing.
    ASSERT_EQ(p.sewn(), "code 5 | 4 x 25,0 | end");
    p.header().range_start = 1;
    p.point_at(1) = {5, 0};
    const test::buffer_snapshot before = test::snapshot_of(p);
    EXPECT_EQ(p.call(tdm1stmov), SC_RESULT_NO_MOVE_BEFORE);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
}

TEST(Tdm1stadd, TheLengthOfTheMoveIsTruncatedBeforeItIsCompared) {
    // In front of the feed the limit is 200: (200, 19) is 200.9 long and passes, (201, 0) does not.
    auto p = line();
    p.header().range_start = 0;
    p.point_at(1) = {200, 19};
    // The root of 200² + 19² is 200.9, cut to 200, which equals the limit and is therefore
    // accepted.
    EXPECT_EQ(p.call(tdm1stadd), 0);
    EXPECT_EQ(p.chain(), "feed feed b end");

    // Needs an unedited pattern, because the first call has already put a second feed into p.
    auto q = line();
    q.header().range_start = 0;
    q.point_at(1) = {201, 0};
    EXPECT_EQ(q.call(tdm1stadd), SC_RESULT_STITCH_TOO_LONG);
}

TEST(TdmDzdata, TheValueOfTheShapeIsSetChangedAndRemoved) {
    // The stitch list's value words stay 0, so the value the shape has is read from its '*' block: a second
    // value replaces the first instead of stacking another block, and 0 removes it.
    auto p = line();
    // Enters the cursor and the value afresh for each call, so that the three steps differ only in
    // the value while they build on one another's result.
    const auto set_value = [&p](std::int16_t v) {
        p.header().range_start = 1;
        p.header().parameter_38 = v;
        return p.call(tdmdzdata);
    };
    ASSERT_EQ(set_value(5), 0);
    ASSERT_EQ(p.chain(), "feed b v end");
    // With feed at index 1 and the line at 2, the value block stands at 3, directly behind the
    // shape it belongs to.
    EXPECT_EQ(p.block_at(3).body.value.value, 5);
    EXPECT_EQ(p.stitch_at(1).value, 0);

    ASSERT_EQ(set_value(7), 0);
    // Still a single value block: a chain of "feed b v v end" would mean that the second value had
    // been stacked on the first.
    ASSERT_EQ(p.chain(), "feed b v end");
    EXPECT_EQ(p.block_at(3).body.value.value, 7);

    ASSERT_EQ(set_value(0), 0);
    // Removing the value has to take its block away as well, which brings back the chain the
    // pattern started with.
    EXPECT_EQ(p.chain(), "feed b end");
    EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | end");
}

TEST(CursorExports, AFailedEditLeavesThePatternAsTheCallFoundIt) {
    // (200, 14) passes the check, its length truncated to 200, but is too long to store as a single stitch.
    auto p = line();
    p.header().range_start = 3;
    p.point_at(1) = {200, 14};
    const test::buffer_snapshot before = test::snapshot_of(p);
    // The fault comes to light only after the entry check has let the move through, so this covers
    // the way back from a later stage, where the refusal rows cover the checks.
    EXPECT_EQ(p.call(tdm1stadd), SC_RESULT_STITCH_TOO_LONG);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    // The entered point survives a failure, so a host can correct it and call again; a successful
    // edit resets the point list.
    EXPECT_EQ(p.point_at(1).x, 200);

    // A code 6 after a stitch is refused inside the frame.
    p.header().function_code = 6;
    // The cursor is still at record 3, behind stitch 2, which is what makes code 6 unacceptable
    // here.
    EXPECT_EQ(p.call(tdmcdeadd), SC_RESULT_CODE6_NOT_AFTER_FEED);
    // Reuses the snapshot from before the first call, so both failures together must have left no
    // trace. This relies on difference not comparing function_code, which was written after the
    // snapshot was taken.
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
}

} // namespace
} // namespace sc

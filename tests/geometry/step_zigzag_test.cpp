// The zigzags are made over the steps of even-pitch curves, whose steps are known exactly.
#include "support/pattern.hpp"

#include <gtest/gtest.h>

namespace sc::test {
namespace {

TEST(StepZigzag, BendsEveryStepThroughSidePoints) {
    struct row {
        int dx{}, dy{};
        zigzag z{0, 0, 0};
        const char* sewn{};
    };
    // Side points lie `width` (centred: half of it) to the right of the middle of each (half) step, with
    // y up; types 1 and 3 go to the left. (7, 7) with width 5: middle (3.5, 3.5) moved by (3.54, -3.54).
    const row rows[] = {
        {10, 0, zigzag(0, 4, 10), "5,-4 | 5,4"},
        {10, 0, zigzag(1, 4, 10), "5,4 | 5,-4"},
        {0, 10, zigzag(0, 4, 10), "4,5 | -4,5"},
        {7, 7, zigzag(0, 5, 10), "7,0 | 0,7"},
        {10, 0, zigzag(2, 8, 10), "2,-4 | 5,8 | 3,-4"},
        {10, 0, zigzag(3, 8, 10), "2,4 | 5,-8 | 3,4"},
        {20, 0, zigzag(2, 8, 10), "2,-4 | 5,8 | 5,-8 | 5,8 | 3,-4"},
        {7, 7, zigzag(2, 6, 10), "3,0 | 0,7 | 4,0"},
    };
    for (const row& r : rows) {
        auto p = pattern{}.even_curve({{r.dx, r.dy}}, pitch(30), r.z).end();
        EXPECT_EQ(p.sewn(), std::string(r.sewn) + " | end") << r.dx << "," << r.dy << " type " << r.z.type;
    }
}

TEST(StepZigzag, RefusesStepListsThatWouldNotFitDoubled) {
    struct row {
        int steps;
        int type;
        std::uint16_t result;
    };
    // A line of n at pitch 1 has n steps: 2n entries one-sided, 4n quarters centred.
    const row rows[] = {
        {2047, 0, 0}, {2048, 0, SC_RESULT_STEP_LIST_FULL}, {1023, 2, 0}, {1024, 2, SC_RESULT_STEP_LIST_FULL}};
    for (const row& r : rows) {
        auto p = pattern{}.even_curve({{r.steps, 0}}, pitch(1), zigzag(r.type, 2, 1)).end();
        EXPECT_EQ(p.result(), r.result) << r.steps << " steps, type " << r.type;
    }
}

TEST(StepZigzag, NewStepsBeforeTheCornerNameTheBlockBefore) {
    struct row {
        std::initializer_list<move> moves;
        zigzag z{0, 0, 0};
        const char* owners{};
    };
    // Steps of 22.4 along (60, 0), (0, 60): the third, from (44, 0) to (60, 16), starts point 1's segment.
    // Its first half runs to (52, 8) and has the corner (60, 0) in its y span, so both halves name point 1;
    // centred, the corner lies in the first quarter's y span, and the merged step 4 starts there.
    // Along (60, 0), (100, 100) at about 20.1 the third step is (40, 0) to (60, 0), ending on the corner:
    // its first half, up to (50, 0), still belongs to the feed's segment. Centred, no quarter holds the
    // corner, and all four keep point 1.
    // Splitting (60, 0) at (55, 0) leaves the steps as they are, but now the corner (55, 0) falls in the
    // last quarter of that third step, from (55, 0) to (60, 0): the three quarters before it go to point 1
    // and the merged steps 4 and 5 with them.
    const row rows[] = {
        {{{60, 0}, {0, 60}}, zigzag(0, 8, 25), "0 | 4 x 1 | 6 x 2 | 3"},
        {{{60, 0}, {0, 60}}, zigzag(2, 8, 25), "0 | 4 x 1 | 7 x 2 | 3"},
        {{{60, 0}, {100, 100}}, zigzag(0, 10, 20), "0 | 5 x 1 | 15 x 2 | 3"},
        {{{60, 0}, {100, 100}}, zigzag(2, 10, 20), "0 | 4 x 1 | 17 x 2 | 3"},
        {{{55, 0}, {5, 0}, {100, 100}}, zigzag(2, 10, 20), "0 | 4 x 1 | 2 x 2 | 15 x 3 | 4"},
    };
    for (const row& r : rows) {
        auto p = pattern{}
                     .feed(50, 0)
                     .add([&] {
                         shape s;
                         s.kind = SC_KIND_EVEN_PITCH_CURVE;
                         s.moves.assign(r.moves.begin(), r.moves.end());
                         s.pitch = 30;
                         s.apply(r.z);
                         return s;
                     }())
                     .end();
        EXPECT_EQ(p.owners(), r.owners) << "type " << r.z.type << ", width " << r.z.width;
    }
}

} // namespace
} // namespace sc::test

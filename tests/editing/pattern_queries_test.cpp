// Whether a seam closes on itself: the test behind the overlap read-back, on patterns as begin builds them.
#include "editing/pattern_queries.hpp"
#include "frame/operation_frame.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

using test::end_backtack;
using test::overlap;
using test::pattern;
using test::pitch;
using test::start_backtack;

pattern square_after_a_line(auto... options) {
    return pattern{}
        .line(100, 0, pitch(50))
        .polyline({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(50), options...)
        .end();
}

TEST(CheckRangeClosed, AClosableShapeWhoseSeamComesBackToItsStart) {
    struct row {
        const char* what{};
        pattern p;
        int first{}, last{};
        status answer{};
    };
    row rows[] = {
        // Records 0-1 the line, 2-9 the square.
        {"the square", square_after_a_line(), 2, 9, ok},
        {"the square but its last stitch", square_after_a_line(), 2, 8, err_failed},
        {"a range that starts on the line before it", square_after_a_line(), 0, 9, err_failed},
        {"a circle comes back to its start", pattern{}.circle({50, 50}, {50, -50}, pitch(20)).end(), 0, -1, ok},
        {"lines out and back are no shape that closes",
         pattern{}.line(100, 0, pitch(50)).line(-100, 0, pitch(50)).end(), 0, 3, err_failed},
        // Records 2 code 2, 3 the lead feed (100, 0), 4-5 the back-tack back to the seam's start, 6-13 the
        // square: the copies are no part of the seam.
        {"behind the start back-tack copies", square_after_a_line(start_backtack(2, 2)), 4, 13, ok},
        // Records 10-11 the overlap, 12-13 its back-tack.
        {"before the overlap and its back-tack", square_after_a_line(overlap(4, 2)), 2, 13, ok},
        // Records 10-11 the end back-tack.
        {"before the end back-tack copies", square_after_a_line(end_backtack(2, 2)), 2, 11, ok},
        {"nothing but copies", square_after_a_line(overlap(4, 2)), 10, 13, err_failed},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(begin_operation(buffers_of(r.p)), host_ok);
        // -1 stands for the last stitch record, before the end record.
        const int last = r.last < 0 ? r.p.stitch_count() - 2 : r.last;
        EXPECT_EQ(check_range_closed(r.first, last), r.answer);
    }
}

} // namespace
} // namespace sc

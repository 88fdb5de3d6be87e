/*
 * Checks how an operation's status becomes the host's result code, through map_error_code directly
 * and through end_operation for two failed operations.
 */
#include "frame/operation_frame.hpp"
#include "frame/result_map.hpp"

#include <gtest/gtest.h>

namespace sc {
namespace {

TEST(FrameResultMap, MapsInternalCodesOnceAndPassesHostCodes) {
    struct row {
        std::int16_t code;
        host_code host;
    };
    // Codes of 0 and above come back unchanged, while a negative one without a value of its own,
    // such as -2 or -32768, falls to 51.
    const row rows[] = {
        {0, 0},    {127, 127}, {1004, 1004}, {-1, 51},   {-30, 51},  {-33, 56},  {-34, 55},    {-35, 57}, {-37, 82},
        {-39, 64}, {-40, 211}, {-41, 66},    {-42, 51},  {-43, 123}, {-44, 108}, {-46, 67},    {-47, 51}, {-50, 0xC00A},
        {-51, 3},  {-52, 58},  {-55, 59},    {-57, 62},  {-58, 72},  {-61, 75},  {-65, 84},    {-66, 51}, {-67, 87},
        {-68, 51}, {-69, 88},  {-71, 90},    {-72, 232}, {-73, 51},  {-2, 51},   {-32768, 51},
    };
    for (const row& r : rows) EXPECT_EQ(map_error_code(r.code), r.host) << r.code;
}

TEST(FrameResultMap, EndOfAFailedOperationOnlyMapsItsCode) {
    EXPECT_EQ(end_operation(127), 127);
    EXPECT_EQ(end_operation(-35), 57);
}

} // namespace
} // namespace sc

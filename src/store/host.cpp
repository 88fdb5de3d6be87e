/*
 * Keeps one shared set of buffer pointers, limits and two vectors behind reference accessors;
 * buffers_bound judges by the stitch pointer alone.
 */
#include "store/host.hpp"

namespace sc {
namespace {

host_buffers buffers;
call_limits current_limits;
vec needle;
vec centre;

} // namespace

void store_buffers(const host_buffers& b) { buffers = b; }
const host_buffers& bound() { return buffers; }
bool buffers_bound() { return buffers.stitches != nullptr; }

call_limits& limits() { return current_limits; }
void reset_limits() { current_limits = call_limits{}; }

vec& needle_position() { return needle; }
vec& transform_centre() { return centre; }

} // namespace sc

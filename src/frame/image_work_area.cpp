// Storage of the image work area: a header and the records behind it, laid out without padding.
#include "frame/image_work_area.hpp"

namespace sc {
namespace {

struct image_work {
    std::uint8_t header[image_header_bytes];
    block_record records[image_work_records];
};
static_assert(sizeof(image_work) == image_work_bytes);

image_work work;

} // namespace

std::span<std::uint8_t, image_work_bytes> image_work_area() {
    return std::span<std::uint8_t, image_work_bytes>(reinterpret_cast<std::uint8_t*>(&work), image_work_bytes);
}

std::span<block_record, image_work_records> image_work_blocks() { return work.records; }

} // namespace sc

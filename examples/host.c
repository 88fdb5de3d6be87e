/* A host's day in plain C: it owns the five buffers, converts a record stream into a pattern, edits it, has a
 * bad request refused, saves the pattern file and reads it back. Usage: example_host [file to write]. */
#include <stitchcalc/stitchcalc.h>

#include <stdio.h>
#include <string.h>

static sc_stitch_record stitches[SC_STITCH_CAPACITY];
static sc_correspondence_record owners[SC_STITCH_CAPACITY];
static sc_block_record blocks[SC_BLOCK_CAPACITY];
static sc_point points[SC_POINT_CAPACITY];
static sc_pattern_header header;

static uint8_t stream[SC_IMAGE_CAPACITY]; /* the stream in, the pattern image out */
static sc_block_record saved_blocks[SC_BLOCK_CAPACITY];
static sc_stitch_record saved_stitches[SC_STITCH_CAPACITY];

/* One 8-byte record of a big-endian stream: bytes 0-3 as in a block, then x and y most significant byte first. */
static void put_record(int n, uint8_t head, uint8_t code, uint8_t pitch, int dx, int dy) {
    uint8_t* r = stream + 64 + 8 * (size_t)n;
    const uint8_t bytes[8] = {head, code, 0, pitch, (uint8_t)(dx >> 8), (uint8_t)dx, (uint8_t)(dy >> 8), (uint8_t)dy};
    memcpy(r, bytes, sizeof bytes);
}

/* Where the needle ends: the sum of every stitch and feed move. */
static void print_pattern(const char* what) {
    int x = 0;
    int y = 0;
    for (int n = 0; n < header.stitch_count; ++n) {
        const int code = stitches[n].code & SC_STITCH_CODE_MASK;
        if (code == SC_STITCH || code == SC_STITCH_FEED || code == SC_STITCH_FEED_END) {
            x += stitches[n].dx;
            y += stitches[n].dy;
        }
    }
    printf("%-34s %3d stitch records, %2d blocks, ends at (%d, %d)\n", what, header.stitch_count, header.block_count, x,
           y);
}

static int save_pattern(const char* path) {
    FILE* f = fopen(path, "wb");
    if (f == NULL) return 0;
    sc_image_header file_header; /* the image header of the conversion, sizes renewed */
    memcpy(&file_header, stream, sizeof file_header);
    file_header.block_bytes = (uint32_t)sizeof(sc_block_record) * (uint32_t)header.block_count;
    file_header.stitch_bytes = (uint32_t)sizeof(sc_stitch_record) * (uint32_t)header.stitch_count;
    const size_t stitch_count = (size_t)header.stitch_count;
    const int ok = fwrite(&file_header, 1, sizeof file_header, f) == sizeof file_header &&
                   fwrite(blocks, sizeof blocks[0], (size_t)header.block_count, f) == (size_t)header.block_count &&
                   fwrite(owners, sizeof owners[0], stitch_count, f) == stitch_count &&
                   fwrite(stitches, sizeof stitches[0], stitch_count, f) == stitch_count;
    return fclose(f) == 0 && ok;
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "stitchcalc-demo.pat";

    /* A stream of three identification characters and four records: a feed, two straight lines, the end. */
    const uint8_t identification[3] = {'D', 'M', 'O'};
    memcpy(stream, identification, sizeof identification);
    put_record(1, SC_BLOCK_MOVEMENT | SC_KIND_LINE, 0, SC_FEED_STEP_LIMIT, 30, 20);
    put_record(2, SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_LINE, 0, 25, 100, 0);
    put_record(3, SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_LINE, 0, 20, 0, 60);
    put_record(4, SC_BLOCK_CONTROL, SC_CODE_END_OF_PATTERN, 0, 0, 0);
    uint32_t length = 0;
    uint16_t result = td_kk2qq_byte(stitches, owners, blocks, points, &header, stream, &length);
    printf("td_kk2qq_byte answers %u, a pattern image of %u bytes\n", result, length);
    print_pattern("  converted:");

    /* A quarter turn counter-clockwise about the origin. */
    header.angle = 900;
    header.direction = 0;
    header.centre_x = header.centre_y = 0;
    result = tkx_rotate(stitches, owners, blocks, points, &header);
    printf("tkx_rotate by 90.0 degrees answers %u\n", result);
    print_pattern("  turned:");

    /* A zigzag of width 20 and pitch 10 on the shape of stitch 1, the first line. */
    header.cursor = 1;
    header.operation_mode = 2;
    header.zigzag_type = 0;
    header.zigzag_width = 20;
    header.pitch = 10;
    result = tdhzigzag(stitches, owners, blocks, points, &header);
    printf("tdhzigzag of width 20 answers %u\n", result);
    print_pattern("  with a zigzag:");

    /* The same request with a width above the widest zigzag (190) is refused and changes nothing. */
    memcpy(saved_blocks, blocks, sizeof blocks);
    memcpy(saved_stitches, stitches, sizeof stitches);
    header.cursor = 1;
    header.operation_mode = 2;
    header.zigzag_width = 250;
    header.pitch = 10;
    result = tdhzigzag(stitches, owners, blocks, points, &header);
    const int unchanged =
        !memcmp(saved_blocks, blocks, sizeof blocks) && !memcmp(saved_stitches, stitches, sizeof stitches);
    printf("tdhzigzag of width 250 answers %u (%s), pattern %s\n", result,
           result == SC_RESULT_ABOVE_MAXIMUM ? "above its maximum" : "unexpected", unchanged ? "unchanged" : "CHANGED");

    /* Save the pattern file, forget the pattern, and have the library read the file back. */
    if (!save_pattern(path)) {
        printf("cannot write %s\n", path);
        return 1;
    }
    const int16_t stitch_count = header.stitch_count;
    memset(stitches, 0, sizeof stitches);
    memset(blocks, 0, sizeof blocks);
    memset(&header, 0, sizeof header);
    result = fGet_Udat(stitches, owners, blocks, points, &header, path);
    const int same = header.stitch_count == stitch_count &&
                     !memcmp(saved_stitches, stitches, (size_t)stitch_count * sizeof stitches[0]);
    printf("fGet_Udat of %s answers %u, %s stitches as saved\n", path, result, same ? "the same" : "NOT the same");
    print_pattern("  read back:");

    return result == SC_RESULT_OK && unchanged && same ? 0 : 1;
}

/* A host in plain C: it owns the five buffers, writes a small pattern into the block buffer (a feed, a straight
 * line and the end block), asks the library to make the stitch list, and prints it. */
#include <stitchcalc/stitchcalc.h>

#include <stdio.h>
#include <string.h>

static sc_stitch_record stitches[SC_STITCH_CAPACITY];
static sc_correspondence_record owners[SC_STITCH_CAPACITY];
static sc_block_record blocks[SC_BLOCK_CAPACITY];
static sc_point points[SC_POINT_CAPACITY];
static sc_pattern_header header;

static void put_feed(sc_block_record* b, int16_t dx, int16_t dy) {
    memset(b, 0, sizeof *b);
    b->head = SC_BLOCK_MOVEMENT | SC_KIND_LINE;
    b->body.movement.pitch = SC_FEED_STEP_LIMIT;
    b->body.movement.dx = dx;
    b->body.movement.dy = dy;
}

static void put_line(sc_block_record* b, int16_t dx, int16_t dy, uint8_t pitch) {
    memset(b, 0, sizeof *b);
    b->head = SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_LINE;
    b->body.movement.pitch = pitch;
    b->body.movement.dx = dx;
    b->body.movement.dy = dy;
    b->body.movement.quality.tension_value = 1;
}

static void put_end(sc_block_record* b) {
    memset(b, 0, sizeof *b);
    b->head = SC_BLOCK_CONTROL;
    b->code = SC_CODE_END_OF_PATTERN;
}

static const char* code_name(int code) {
    switch (code) {
    case SC_STITCH: return "stitch";
    case SC_STITCH_FEED: return "feed";
    case SC_STITCH_FEED_END: return "feed (last of its run)";
    case SC_STITCH_END: return "end";
    default: return "function code";
    }
}

int main(void) {
    /* Block 0 heads the chain and is never sewn. */
    put_feed(&blocks[1], 50, 0);
    put_line(&blocks[2], 100, 0, 25);
    put_end(&blocks[3]);

    uint16_t result = td_qq2qu_Making(stitches, owners, blocks, points, &header, 0);
    if (result != SC_RESULT_OK) {
        printf("td_qq2qu_Making answered %u\n", result);
        return 1;
    }
    printf("%d stitch records from %d blocks:\n", header.stitch_count, header.block_count);
    for (int n = 0; n < header.stitch_count; ++n) {
        const sc_stitch_record* r = &stitches[n];
        const int code = r->code & SC_STITCH_CODE_MASK;
        printf("%5d  %-22s %2d  move %4d,%4d  owner block %u\n", n, code_name(code), code, r->dx, r->dy,
               owners[n].owner);
    }
    return 0;
}

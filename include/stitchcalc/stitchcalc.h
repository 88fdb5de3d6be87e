/*
 * stitchcalc: pattern calculations for a programmable industrial sewing machine.
 *
 * The host owns five buffers and passes them, in this order, to most calls:
 *   stitches  the stitch list, SC_STITCH_CAPACITY records of 16 bytes, rebuilt by every call;
 *   owners    the correspondence table, one 4-byte record per stitch naming its owner block;
 *   blocks    the block buffer, SC_BLOCK_CAPACITY records of 16 bytes: the pattern itself;
 *   points    the point list, SC_POINT_CAPACITY pairs;
 *   header    the pattern header, 100 bytes of counts, cursors and parameters.
 * All buffers are little-endian and need no alignment. The library keeps no pattern between calls; a host
 * serialises its calls across threads. Every export answers a 16-bit result: 0, or an SC_RESULT_* code.
 *
 * This header is valid C99 and C++.
 */
#ifndef STITCHCALC_STITCHCALC_H
#define STITCHCALC_STITCHCALC_H

#include <stdint.h>

#if defined(_WIN32)
#define SC_CALL __stdcall
#else
#define SC_CALL
#endif

#if defined(SC_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define SC_API __attribute__((visibility("default")))
#else
#define SC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Capacities of the host buffers and of the lists inside them. */
enum {
    SC_STITCH_CAPACITY = 20000,
    SC_BLOCK_CAPACITY = 20000,
    SC_POINT_CAPACITY = 301,
    SC_HEADER_BYTES = 100,
    SC_MAX_STITCH_LENGTH = 200,
    SC_FEED_STEP_LIMIT = 120
};

#pragma pack(push, 1)

/* Eight packed sewing attributes of a stitch block or a stitch record. */
typedef struct sc_quality_data {
    uint8_t pf_height;
    uint8_t pf_stroke_value;
    uint8_t pf_modes; /* high nibble: PF stroke mode; low nibble: PF power mode */
    uint8_t pf_power_value;
    uint8_t tension_mode; /* high nibble: spare, carried through; low nibble: digital tension mode */
    uint8_t tension_value;
    uint8_t lomlom[2];
} sc_quality_data;

/* Byte 0 of a block: 0x80 and above a movement block, 1 a control block, anything else an empty record. */
enum {
    SC_BLOCK_MOVEMENT = 0x80,
    SC_BLOCK_STITCH = 0x40,    /* movement block that sews; without it the block is a feed */
    SC_BLOCK_KIND_MASK = 0x3C, /* shape kind, below */
    SC_BLOCK_ZIGZAG = 0x02,    /* the shape is sewn with the zigzag of its trailer */
    SC_BLOCK_CONTROL = 0x01
};

/* Shape kinds (byte 0 & SC_BLOCK_KIND_MASK). */
enum {
    SC_KIND_SINGLE_STITCH = 0x04,
    SC_KIND_LINE = 0x08, /* also every feed block */
    SC_KIND_CIRCLE = 0x0C,
    SC_KIND_ARC = 0x10,
    SC_KIND_SMOOTH_CURVE = 0x14,
    SC_KIND_POLYLINE = 0x18,
    SC_KIND_EVEN_PITCH_CURVE = 0x1C
};

/* Byte 1 of a movement block: joined flag, section mode and point attribute. */
enum {
    SC_MOVE_JOINED = 0x80, /* passes of a multiple section joined by stitches, not feeds */
    SC_MOVE_SECTION_MASK = 0x78,
    SC_SECTION_MULTIPLE = 0x08, /* multiple sewing, every pass in one direction */
    SC_SECTION_BACK_AND_FORTH = 0x10,
    SC_SECTION_OFFSET = 0x18,
    SC_MOVE_ATTRIBUTE_MASK = 0x07 /* 0 last point of a shape, 1 ordinary point, 2 corner point */
};

/* Byte 1 of a control block: a function code (0-31), or 0x20 | subcode for the shape's own settings. */
enum {
    SC_CONTROL_SHAPE_TRAILER = 0x20,
    SC_CONTROL_START_BACKTACK = 0x24,
    SC_CONTROL_END_BACKTACK = 0x25,
    SC_CONTROL_OVERLAP = 0x26,
    SC_CONTROL_PENDING_VALUE = 0x2A,
    SC_CODE_END_OF_PATTERN = 31 /* 30 also ends a pattern */
};

/* Movement block: one point of a shape, or one feed {0x88, 0, 0, 120, dx, dy} with zero attributes. */
typedef struct sc_movement_fields {
    int8_t speed;  /* 0x00, 0x20, 0x40 or 0x60 on stitch blocks */
    uint8_t pitch; /* stitch pitch of the shape; 120 on feeds, 0 on single stitches */
    int16_t dx;    /* move from the previous point */
    int16_t dy;
    sc_quality_data quality;
} sc_movement_fields;

typedef struct sc_function_fields {
    uint8_t p1;
    uint8_t zero_3;
    uint8_t p2;
    uint8_t zero_5_15[11];
} sc_function_fields;

typedef struct sc_trailer_fields {
    int16_t offset_width; /* negative: the offset lies on the other side */
    uint8_t passes;
    uint8_t zigzag_type; /* 0, 1 one-sided; 2, 3 centred */
    uint8_t zigzag_width;
    uint8_t zigzag_pitch;
    uint8_t zero_8_15[8];
} sc_trailer_fields;

typedef struct sc_backtack_fields {
    uint8_t stroke_code; /* 2, 4, 6, 8: one to four strokes */
    uint8_t count;       /* stitches covered */
    uint8_t zero_4_15[12];
} sc_backtack_fields;

typedef struct sc_value_fields {
    uint16_t value;
    uint8_t zero_4_15[12];
} sc_value_fields;

/* A record of the block buffer. */
typedef struct sc_block_record {
    uint8_t head; /* byte 0 */
    uint8_t code; /* byte 1 */
    union {       /* bytes 2-15, by class */
        sc_movement_fields movement;
        sc_function_fields function;
        sc_trailer_fields trailer;
        sc_backtack_fields backtack;
        sc_value_fields value;
        uint16_t code19_parameters[7];
    } body;
} sc_block_record;

/* Codes of the stitch list (code byte & SC_STITCH_CODE_MASK). */
enum {
    SC_STITCH_CODE_MASK = 0x1F,
    SC_STITCH = 1,
    SC_STITCH_FEED = 3,
    SC_STITCH_FEED_END = 27, /* last feed of a run, or a feed before a corner */
    SC_STITCH_END = 31
};

/* A record of the stitch list. Codes 25 and 28 carry their two parameters in value and dx, code 29 its one
   parameter in value; code 19 carries its seven parameter words in bytes 2-15. */
typedef struct sc_stitch_record {
    uint8_t code; /* code in the low five bits; stitches carry the speed bits 0x60 */
    uint8_t zero;
    uint16_t value;
    int16_t dx;
    int16_t dy;
    sc_quality_data quality;
} sc_stitch_record;

/* A record of the correspondence table, one per stitch record. */
enum {
    SC_COPY_START_BACKTACK = 0x40, /* the stitch is a copy made for a start back-tack */
    SC_COPY_END_OR_OVERLAP = 0x80  /* a copy made for an end back-tack or an overlap */
};

typedef struct sc_correspondence_record {
    uint8_t flags;
    uint8_t zero;
    uint16_t owner; /* the block after which the stitch's shape, or segment, begins */
} sc_correspondence_record;

/* A pair of the point list: pair 0 is a start point, the others moves to the next point. */
typedef struct sc_point {
    int16_t x;
    int16_t y;
} sc_point;

/* The pattern header: counts and results out, parameters of the requested operation in. */
typedef struct sc_pattern_header {
    int16_t stitch_count;          /* word 0, written by every call */
    int16_t block_count;           /* word 1, the end block included */
    int16_t end_code_mode;         /* word 2 */
    int16_t cursor;                /* word 3, a stitch number */
    int16_t point_count;           /* word 4, the start point included */
    int16_t range_length;          /* word 5, stitches counted from range_start */
    int16_t pitch;                 /* word 6, pitch of new shapes, or the zigzag pitch */
    int16_t speed;                 /* word 7, speed bits for new blocks */
    int16_t function_code;         /* word 8 */
    int16_t function_p1;           /* word 9 */
    int16_t function_p2;           /* word 10 */
    int16_t zigzag_width;          /* word 11 */
    int16_t zigzag_type;           /* word 12 */
    int16_t range_start;           /* word 13 */
    int16_t range_end;             /* word 14 */
    int16_t operation_mode;        /* word 15 */
    int16_t section_block;         /* word 16 */
    int16_t repeat_count;          /* word 17 */
    int16_t offset_distance;       /* word 18 */
    int16_t direction;             /* word 19 */
    int16_t angle;                 /* word 20, tenths of a degree */
    int16_t scale_x;               /* word 21, thousandths */
    int16_t scale_y;               /* word 22 */
    int16_t centre_x;              /* word 23 */
    int16_t centre_y;              /* word 24 */
    int16_t start_backtack_count;  /* word 25 */
    int16_t end_backtack_count;    /* word 26 */
    int16_t overlap_count;         /* word 27 */
    int16_t start_backtack_stroke; /* word 28 */
    int16_t end_backtack_stroke;   /* word 29 */
    int16_t overlap_stroke;        /* word 30 */
    uint8_t tension_mode;          /* byte 62: the attribute values to set */
    uint8_t tension_value;
    uint8_t pf_stroke_mode;
    uint8_t pf_stroke_value;
    uint8_t pf_power_mode;
    uint8_t pf_power_value;
    uint8_t pf_height;
    uint8_t lomlom[2]; /* bytes 69-70 */
    uint8_t spare_71;
    int16_t parameter_36; /* word 36 */
    int16_t unused_37;
    int16_t parameter_38; /* words 38-42, parameters of single exports */
    int16_t parameter_39;
    int16_t parameter_40;
    int16_t parameter_41;
    int16_t parameter_42;
    uint16_t code19_parameters[7]; /* words 43-49, the seven words of every code-19 block */
} sc_pattern_header;

#pragma pack(pop)

/* Result codes. */
enum {
    SC_RESULT_OK = 0,
    SC_RESULT_FAILED = 51,
    SC_RESULT_ABOVE_MAXIMUM = 52,
    SC_RESULT_BELOW_MINIMUM = 53,
    SC_RESULT_STITCH_LIST_FULL = 55,
    SC_RESULT_BLOCK_BUFFER_FULL = 56,
    SC_RESULT_OUTSIDE_AREA = 57,
    SC_RESULT_STITCH_TOO_SHORT = 58,
    SC_RESULT_STITCH_TOO_LONG = 59,
    SC_RESULT_CODE6_TWICE = 60,
    SC_RESULT_STEP_LIST_FULL = 64,
    SC_RESULT_STREAM_SIZE = 66,
    SC_RESULT_FLOAT_RANGE = 67,
    SC_RESULT_OFFSET_FAILED = 70,
    SC_RESULT_NOT_SEWING = 72,
    SC_RESULT_CODE_REPEATED = 73,
    SC_RESULT_CODE6_NOT_AFTER_FEED = 74,
    SC_RESULT_END_AFTER_STITCH = 75,
    SC_RESULT_NO_CIRCLE = 76,
    SC_RESULT_OVERLAP_NOT_ALLOWED = 77,
    SC_RESULT_TOO_MANY_STEPS = 82,
    SC_RESULT_CODE2_AFTER_CODE20 = 83,
    SC_RESULT_CODE20_ON_CODE2 = 84,
    SC_RESULT_ZERO_CHORD_STEP = 87,
    SC_RESULT_POINTS_DIFFER = 89,
    SC_RESULT_OFFSET_ARC_FOLDS = 90,
    SC_RESULT_POINT_LIST_FULL = 108,
    SC_RESULT_RANGE_REVERSED = 122,  /* range end before the range start */
    SC_RESULT_ZERO_MOVE = 123,       /* a zero move vector or a zero point */
    SC_RESULT_NOT_A_STITCH = 124,    /* the record at the cursor or a range end is not a stitch */
    SC_RESULT_NOT_A_MOVE = 125,      /* the record at the cursor or range start is no stitch or feed */
    SC_RESULT_NO_MOVE_BEFORE = 126,  /* no stitch or feed before the cursor, or at the range end */
    SC_RESULT_OUTSIDE_PATTERN = 127, /* cursor or range beyond the stitch list */
    SC_RESULT_MOVE_NOT_CODE = 128,   /* a stitch or feed where a function code is expected */
    SC_RESULT_NO_STITCH = 130,
    SC_RESULT_NO_MOVE_AFTER = 131, /* no stitch or feed after the cursor */
    SC_RESULT_NO_OFFSET_SECTION = 140,
    SC_RESULT_NO_MULTIPLE_SECTION = 141,
    SC_RESULT_SINGLE_STITCH_SHAPE = 144,
    SC_RESULT_SEAM_STARTS_SINGLE = 145,
    SC_RESULT_SEAM_ENDS_SINGLE = 146,
    SC_RESULT_COMPACT_NO_END = 232,
    SC_RESULT_FILE_OPEN = 1000,
    SC_RESULT_FILE_SHORT = 1002,
    SC_RESULT_FILE_WRITE = 1003,
    SC_RESULT_FILE_NO_BLOCKS = 1004,
    SC_RESULT_HOOK_FAILED = 0xC00A,
    SC_RESULT_LINE_TYPE_WARNING = 0xFFD4 /* success, but a continuation run was cut */
};

/*
 * Every export that takes the five buffers begins by rebuilding the pattern from the block buffer: it counts
 * the records up to the first end block ({1, 30} or {1, 31}), writing {1, 31} into the first empty record
 * (bytes 0-2 zero, from record 1 on) when it meets one first; it closes every nearly closed smooth curve,
 * polyline and even-pitch curve (two points or more, moves summing to less than 5 in |x| + |y|) by taking
 * the sum off its last point, in the block buffer; and it regenerates the stitch list, the correspondence
 * table, stitch_count and block_count. The point list and header words 4-20, 23-30 and bytes 62-70 are given
 * back as passed; a failed rebuild leaves them as regeneration used them. Record 0 of the block buffer heads
 * the pattern and is never sewn.
 *
 * An export that changes the pattern ends by writing the block buffer back in the order of its blocks
 * (record 0 then reads 16 zero bytes) and by appending an end block {1, 31} when the stitch list does not end
 * with code 31. After such a rewrite the pattern was rebuilt once more, and header words 15, 19, 20, 23 and 24
 * read 2, 1, 0, 0 and 0.
 */

/*
 * td_qq2qu_Making: rebuilds the stitch list from the blocks as they stand.
 * Reads: the block buffer, and header words 6 and 12: the zigzag pitch and type of a zigzag shape sewn before
 * any trailer has set them. The last argument is not read.
 * Writes: the stitch list, the correspondence table, stitch_count and block_count; in the block buffer the end
 * block and the closed shapes described above.
 * Answers: 0; SC_RESULT_FAILED (51) when the buffer holds no end block and no empty record, when the last
 * curve or polyline has no last point before the end block, or when nothing is sewn;
 * SC_RESULT_STITCH_LIST_FULL (55) or SC_RESULT_BLOCK_BUFFER_FULL (56) when an end block is needed and there
 * is no room for it; otherwise the code of the shape that could not be sewn.
 */
SC_API uint16_t SC_CALL td_qq2qu_Making(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                        uint32_t ignored);

#ifdef __cplusplus
}
#endif

#endif

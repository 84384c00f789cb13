/*
 * Public records of the QVR reader library.
 *
 * Every item the library delivers travels in one of these plain records,
 * inside the union ALLF_DATA.  The sample, event, recording and union
 * records are byte-packed: their offsets are part of the interface and hold
 * on every platform.  TRIAL and CONFIG use natural alignment.
 *
 * The records are owned by the library: a pointer handed out stays valid
 * until the next call that reads an item from the same file.
 */
#ifndef QVR_RECORDS_H
#define QVR_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t UINT32;
typedef uint16_t UINT16;
typedef int16_t INT16;
typedef uint64_t UINT64;
typedef int64_t INT64;
typedef unsigned char byte;

/* A number the file marks as missing, a resolution the record lacks, or a
 * value a later stage has removed (gaze inside a blink).  Bits 0x4CBEBC20. */
#define MISSING_VALUE 1e8f
/* A field whose data group or eye the record does not carry. */
#define NOT_RECORDED (-32768)

/* Item type codes: what qvr_get_next_data returns and FEVENT.type holds. */
#define ITEM_NONE 0
#define ITEM_MARKER_START 1
#define ITEM_MARKER_END 2
#define ITEM_BLINK_START 3
#define ITEM_BLINK_END 4
#define ITEM_SACCADE_START 5
#define ITEM_SACCADE_END 6
#define ITEM_FIXATION_START 7
#define ITEM_FIXATION_END 8
#define ITEM_OTHER_EVENT 9
#define ITEM_BREAK 10
#define ITEM_SAMPLES_START 15
#define ITEM_SAMPLES_END 16
#define ITEM_EVENTS_START 17
#define ITEM_EVENTS_END 18
#define ITEM_MESSAGE 24
#define ITEM_BUTTON 25
#define ITEM_INPUT 28
#define ITEM_RECORDING 30
#define ITEM_SAMPLE 200

/* Code groups: bit sets over the type code, meaningful for codes below 32. */
#define ITEM_EVENT_CODES 0x130787FEu     /* 1-10, 15-18, 24, 25, 28 */
#define ITEM_EYE_EVENT_CODES 0x000781FEu /* 1-8, 15-18 */
#define ITEM_START_CODES 0x000280AAu     /* 1, 3, 5, 7, 15, 17 */
#define ITEM_END_CODES 0x00050154u       /* 2, 4, 6, 8, 16, 18 */

/* Nonzero when `code` belongs to `group` (one of the masks above). */
#define ITEM_IN_GROUP(code, group) \
  ((unsigned)(code) < 32u && (((group) >> (unsigned)(code)) & 1u) != 0u)

/* Sample content and status bits (FSAMPLE.flags, RECORDINGS.sflags). */
#define SAMPLE_LEFT 0x8000
#define SAMPLE_RIGHT 0x4000
#define SAMPLE_TIMESTAMP 0x2000
#define SAMPLE_PUPILXY 0x1000
#define SAMPLE_HREFXY 0x0800
#define SAMPLE_GAZEXY 0x0400
#define SAMPLE_GAZERES 0x0200
#define SAMPLE_PUPILSIZE 0x0100
#define SAMPLE_STATUS 0x0080
#define SAMPLE_INPUTS 0x0040
#define SAMPLE_BUTTONS 0x0020
#define SAMPLE_HEADPOS 0x0010
#define SAMPLE_EXTENDED 0x0008
#define SAMPLE_ADD_OFFSET 0x0004
#define SAMPLE_HALF_MS 0x0002
#define SAMPLE_PRESENT 0x0001

#pragma pack(push, 1)

/* One sample; 322 bytes.  Index 0 of each pair is the left eye. */
typedef struct {
  UINT32 time;
  float px[2], py[2];
  float hx[2], hy[2];
  float pa[2];
  float gx[2], gy[2];
  float rx, ry;
  float gxvel[2], gyvel[2];
  float hxvel[2], hyvel[2];
  float rxvel[2], ryvel[2];
  float fgxvel[2], fgyvel[2];
  float fhxvel[2], fhyvel[2];
  float frxvel[2], fryvel[2];
  INT16 hdata[8];
  UINT16 flags;
  UINT16 input;
  UINT16 buttons;
  INT16 htype;
  UINT16 errors;
  float eyeInHeadX[3];
  float eyeInHeadY[3];
  UINT32 headMarkerFlags;
  float headRotation[3];
  float headPosition[3];
  float headInSpaceX;
  float headInSpaceY;
  float unused_headInSpaceX[2];
  float unused_headInSpaceY[2];
  float hrgx, hrgy;
  float ergx, ergy;
  float ex[2], ey[2];
  float emajor[2], eminor[2];
  float eangle[2];
} FSAMPLE;

/* A counted string: `len` bytes follow, the text ends with NUL. */
typedef struct {
  INT16 len;
  char c;
} LSTRING;

/* One event, message, button or input change; 248 bytes. */
typedef struct {
  UINT32 time;
  INT16 type;
  UINT16 read;
  UINT32 sttime, entime;
  float hstx, hsty;
  float gstx, gsty;
  float sta;
  float henx, heny;
  float genx, geny;
  float ena;
  float havx, havy;
  float gavx, gavy;
  float ava;
  float avel, pvel;
  float svel, evel;
  float supd_x, eupd_x;
  float supd_y, eupd_y;
  INT16 eye;
  UINT16 status;
  UINT16 flags;
  UINT16 input;
  UINT16 buttons;
  UINT16 parsedby;
  LSTRING* message;
  float headInSpaceX_start, headInSpaceY_start;
  float headInSpaceX_end, headInSpaceY_end;
  float headInSpaceX_avg, headInSpaceY_avg;
  float eyeInHeadX_start, eyeInHeadY_start;
  float eyeInHeadX_end, eyeInHeadY_end;
  float eyeInHeadX_avg, eyeInHeadY_avg;
  float headRotationX_start, headRotationY_start, headRotationZ_start;
  float headRotationX_end, headRotationY_end, headRotationZ_end;
  float headRotationX_avg, headRotationY_avg, headRotationZ_avg;
  float headPositionX_start, headPositionY_start, headPositionZ_start;
  float headPositionX_end, headPositionY_end, headPositionZ_end;
  float headPositionX_avg, headPositionY_avg, headPositionZ_avg;
} FEVENT;

/* Short message form; declared for clients, messages arrive as FEVENT. */
typedef struct {
  UINT32 time;
  INT16 type;
  UINT16 length;
  byte text[260];
} IMESSAGE;

/* Button or input form; declared for clients, delivered as FEVENT. */
typedef struct {
  UINT32 time;
  INT16 type;
  UINT16 data;
} IOEVENT;

/* Start (state 1) or end (state 0) of a recording block; 19 bytes. */
typedef struct {
  UINT32 time;
  float sample_rate;
  UINT16 eflags;
  UINT16 sflags;
  byte state;
  byte record_type;    /* 1 samples, 2 events, 3 both */
  byte pupil_type;     /* 0 area, 1 diameter */
  byte recording_mode; /* 0 pupil only, 1 pupil and corneal reflection */
  byte filter_type;
  byte pos_type; /* 64 raw pupil, 128 HREF, 192 gaze */
  byte eye;      /* 1 left, 2 right, 3 both */
} RECORDINGS;

/* Every delivered item; the form is chosen by the item type code. */
typedef union {
  FEVENT fe;
  IMESSAGE im;
  IOEVENT io;
  FSAMPLE fs;
  RECORDINGS rec;
} ALLF_DATA;

#pragma pack(pop)

/* One trial. */
typedef struct {
  RECORDINGS* rec; /* block start in force when the trial closed */
  UINT32 duration; /* endtime - starttime */
  UINT32 starttime;
  UINT32 endtime;
} TRIAL;

/* A position in the item index handed out by the bookmark calls. */
typedef struct {
  UINT32 id;
} BOOKMARK;

/* Options for opening a file. */
typedef struct {
  float default_rx; /* resolution to use where the file has none */
  float default_ry;
  int enable_debug; /* 1 writes the scan's debug trace */
  char* debug_file_name;
} CONFIG;

/* Handle of an open file; callers never see inside. */
typedef struct _QVRFILE QVRFILE;

#ifdef __cplusplus
}
#endif

#endif /* QVR_RECORDS_H */

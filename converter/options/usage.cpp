// Banner and usage text.  The usage lists the documented spellings of the
// options; the parser accepts looser ones.
#include "usage.h"

#include <cstdio>
#include <cstring>

#include "qvr.h"

namespace qvr2asc {

namespace {

// The build date in the compiler's "Mmm dd yyyy" form; its year is the last
// four characters.
const char* build_year() {
  // Static, because the function returns a pointer into this array, which must outlive the call.
  static const char date[] = __DATE__;
  // The form is 11 characters long, so the result points at index 7. It is the tail of the same
  // string and ends with its NUL, which lets the caller print it with %s. The year is that of this
  // file's last compilation, not of the run.
  return date + std::strlen(date) - 4;
}

// Every line after the first, which carries the program name.
const char* const kUsageLines[] = {
    "OPTIONS:",
    "     -c  Check consistency.",
    "     -d  <filename> Creates log data file.",
    "     -p  <path> Writes output with same name to <path> directory.",
    "     -q  Quiet mode.",
    "     -t  Use only tabs as delimiters.",
    "     -v  Verbose - reports warning messages.",
    "     -y  Overwrite asc file if exists.",
    "         If no output file name, will match wildcards on input file",
    "         name, and will write output files to new path or will",
    "         overwrite old files.",
    "     -z  Disable check consistency and fix the errors.",
    "",
    "DATA OPTIONS:",
    "     -avg  Output average data.",
    "     -buttons  Output buttons values in samples.",
    "     -defres <xr> <yr>  Uses a default <xr>,<yr> resolution if none",
    "         found in file.",
    "     -e or -ns  Outputs event data only.",
    "     -eh  Enable header printing for sample and events.",
    "     -failsafe  Runs in failsafe mode and recovers partial qvr file.",
    "     -fout <text>  Filter out messages with the given list of text.",
    "     -fp <number of addional decimals>  Add additional precision for",
    "         float values.",
    "     -ftime  Output float time.",
    "     -hpos  Output head marker positions.",
    "     -input  Output input values in samples.",
    "     -l or -nr  Outputs left-eye data only if binocular data file.",
    "     -logmsg  Load qk_message.log to integrate with qvr file.",
    "     -miss <value>  Replaces missing (x,y) in samples with <value>.",
    "     -neye  To get samples labeled with non-eye events only.",
    "     -neye -ns  To get non-eye events only.",
    "     -neye  Outputs only non-eye events (for sample-only files).",
    "     -nflags  To disable flags data for Vorsan MX or Vorsan5200",
    "         data files.",
    "     -nmsg  Blocks message event output.",
    "     -o  Assume that an integer at the start of a message is an offset.",
    "         If present, apply any offset to the message time stamp, and",
    "         remove it from the message body.",
    "     -npa_check  Disable pupil area check to get gaze, href and",
    "         raw data.",
    "     -nst  Blocks output of start events.",
    "     -ntarget  To disable target data for Vorsan5200 Remote",
    "         data files.",
    "     -ntime_check  To disable large time stamp check.",
    "     -nv  Hide viewer commands.",
    "     -r or -nl  Outputs right-eye data only if binocular data file.",
    "     -res  Outputs resolution data if present.",
    "     -s or -ne  Outputs sample data only.",
    "     -setres <xr> <yr>  Uses a fixed <xr>,<yr> resolution always.",
    "     -sg  Outputs sample GAZE data if present (default).",
    "     -sh  Outputs sample HREF angle data if present.",
    "     -sp  Outputs sample raw pupil position if present.",
    "     -utf8/-UTF8  To force the output file to be opened using utf-8",
    "         encoding form.",
    "     -vel (-fvel)  Outputs sample velocity (-fvel matches QVRVIEW",
    "         numbers).",
    "",
    "     Vorsan Q specific parameters: ",
    "     -geom  Output messages with !GEOM, !IMU, and !MIPI.",
    "     -hr  Output head resolution.",
    "     -ned  Do not output extended eye/head position data.",
    "     -nht  Do not output head tracking data.",
    "     -pe  Output pupil ellipse.",
};

}  // namespace

// Writes to standard output, with a blank line before and after the text. It does not look at
// `quiet`, so a caller that wants silence must not call it.
void print_banner() {
  std::printf("\nQVR2ASC: Vorsan QVR file -> ASCII (text) file translator\n");
  // The version is asked of the library at run time, so no number has to be kept up to date here.
  std::printf("QVR2ASC version %s \n", qvr_get_version());
  std::printf("(c) %s Vorsan Systems. All rights reserved.\n", build_year());
  std::printf("\n");
}

// Prints the complete usage to standard output and returns, leaving it to the caller to end the
// run. `program_name` goes straight to %s and so must be a valid string. The tests compare the
// first line literally, including its two spaces before "[options]".
void print_usage(const char* program_name) {
  std::printf("USAGE: %s  [options] <input .qvr file>\n", program_name);
  // The loop takes its length from the array, so a new entry needs no count here, though the test
  // of the whole text expects 65 lines: the one above and 64 from the array. Entries carry no
  // newline of their own, and an empty one gives a blank line. They are passed as arguments, not
  // as the format, so a percent sign in a text would print as it stands.
  for (const char* line : kUsageLines) std::printf("%s\n", line);
}

}  // namespace qvr2asc

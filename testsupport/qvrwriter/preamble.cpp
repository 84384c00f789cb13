// First lines and tracker-like preambles.
#include <string>

#include "qvr_writer.h"

namespace qvrw {

std::string first_line_text(FileKind kind, bool compressed, LineEnd end) {
  std::string line;
  // Each case sets only the name; the ZIP suffix and the line end are shared, in that order: a
  // compressed VorsanQ file with CRLF starts "TORVANE_LAB_VSQFILE ZIP\r\n".
  switch (kind) {
    case FileKind::Vorsan5200:
      line = "TORVANE_LAB_5200FILE";
      break;
    case FileKind::VorsanQ:
      line = "TORVANE_LAB_VSQFILE";
      break;
    case FileKind::Combined:
      line = "TORVANE_LAB_COMBFILE";
      break;
  }
  if (compressed) line += " ZIP";
  line += end == LineEnd::CRLF ? "\r\n" : "\n";
  return line;
}

std::vector<std::string> tracker_preamble(TrackerModel model, int revision) {
  const std::string rev = std::to_string(revision);
  std::vector<std::string> lines = {"DATE: Tue Mar 10 14:22:05 2026",
                                    "TYPE: VORSAN RECORDING"};
  switch (model) {
    case TrackerModel::Vorsan5200:
      // With no SOURCE line, a fresh QvrWriter stays at generation 1 and stores pupil sizes as
      // plain words.
      lines.push_back("VERSION: VORSAN MX " + rev);
      lines.push_back("CAMERA: Vorsan5200 head-mounted camera 2.1");
      lines.push_back("SERIAL NUMBER: V52-00318");
      break;
    case TrackerModel::MX:
      // Must stay ahead of VERSION: with revision 4, note_preamble_line would otherwise return
      // early at this line and leave the generation at 1 instead of 2.
      lines.push_back("SOURCE: VORSAN MX");
      lines.push_back("VERSION: VORSAN MX " + rev);
      lines.push_back("CAMERA: Vorsan MX desktop camera 4.30");
      lines.push_back("SERIAL NUMBER: VMX-04127");
      break;
    case TrackerModel::LT:
      lines.push_back("SOURCE: VORSAN LT");
      // The MX name is needed here too, as note_preamble_line takes a revision only from MX or Q
      // lines; the SOURCE line alone sets generation 3.
      lines.push_back("VERSION: VORSAN MX " + rev);
      lines.push_back("CAMERA: Vorsan LT portable camera 1.12");
      lines.push_back("SERIAL NUMBER: VLT-11502");
      break;
    case TrackerModel::Q:
      // This line sets generation 4 by itself, so SOURCE can follow it; even at revision 1, where
      // SOURCE is still examined, a Q source changes nothing.
      lines.push_back("VERSION: VORSAN Q " + rev);
      lines.push_back("SOURCE: VORSAN Q");
      lines.push_back("CAMERA: Vorsan Q scene and eye cameras 1.4");
      lines.push_back("SERIAL NUMBER: VSQ-20931");
      break;
  }
  lines.push_back("RECORDING SOFTWARE: Vorsan Host 5.12");
  lines.push_back("RECORDED BY VisualSearch");
  return lines;
}

}  // namespace qvrw

// Writes the seed inputs of the fuzz targets, one folder per target:
//
//   fuzz_write_seeds <folder>
//
// The recordings come from the project's recording writer; the command lines
// and argument files are the kinds of calls users make.  Each input is laid
// out as its target reads it (see the comment at the head of each target).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "message_log_writer.h"
#include "qvr_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class SeedFolder {
 public:
  SeedFolder(const fs::path& root, const std::string& target)
      : dir_(root / target) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void add(const std::string& bytes) {
    std::ofstream(dir_ / ("seed-" + std::to_string(++count_)), std::ios::binary)
        << bytes;
  }

 private:
  fs::path dir_;
  int count_ = 0;
};

std::string text(const qvrw::Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A short recording in which `who` appears in the preamble and in messages of
// every kind the redactor looks at: plain, behind a viewer command, padded,
// and a long message cut into parts.
qvrw::QvrWriter recording(const std::string& who, bool compressed) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(qvrw::TrackerModel::MX);
  w.preamble_line("Recorded by " + who);
  qvrw::BlockSettings block;
  block.time = 1000;
  w.start_block(block);
  for (std::uint32_t t = 1000; t < 1006; ++t) {
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    s.gx[0] = 614.4f;  // the gaze word 0x1800: a 0x18 byte in sample data
    s.gy[0] = s.gx[1] = s.gy[1] = 300.0f;
    w.sample(s);
  }
  w.message(1001, "TRIALID T1");
  w.message(1002, "TRIAL_VAR subject " + who);
  w.message(1003, "Participant " + who + " arrived", 48);
  w.message(1004, "!V TRIAL_VAR_DATA " + who);
  w.long_message(1004, "7",
                 "Notes: " + who + " wore glasses; " + who + " was tired.", 40);
  w.message(1005, "!V CLEAR 1 2 3");
  w.end_block(1006);
  w.end_tag();
  return w;
}

// A recording whose texts are in another encoding than UTF-8.
std::string encodedRecording(const std::string& preambleLine,
                             const std::string& body) {
  qvrw::QvrWriter w;
  w.preamble_line(preambleLine);
  const std::vector<std::uint8_t> bytes(body.begin(), body.end());
  w.message_body(2000, bytes);
  w.end_tag();
  return text(w.bytes());
}

void redactEvents(const fs::path& root) {
  SeedFolder seeds(root, "redact_events");
  const std::string plain = text(recording("Jane Doe", false).bytes());
  seeds.add("m\tJane Doe"s + '\0' + plain);
  seeds.add("x\nM\tjane*\nr\tDoe\tSUB1,SUB2\na\tRECORDED BY\nc\t#\ns\tGONE"s +
            '\0' + plain);
  seeds.add("R\t* Doe\tP\\,1\nA\tglasses\nc\t\xE2\x80\x94"s + '\0' + plain);
  seeds.add("a\tRECORDED*"s + '\0' + text(recording("Jane Doe", true).bytes()));
  seeds.add(
      "d\tcp1252\nm\tJos\xC3\xA9"s + '\0' +
      encodedRecording("RECORDED BY Jos\xE9", "Jos\xE9 was here"s + '\0'));
  seeds.add(
      "d\tutf-16\nM\tJANE"s + '\0' +
      encodedRecording("RECORDED BY", "\xFF\xFEJ\0a\0n\0e\0"s + '\0' + '\0'));
  // Damage: a message record without its closing NUL, and a cut recording.
  qvrw::QvrWriter bad;
  bad.preamble_line("RECORDED BY Jane Doe");
  bad.message(1, "Jane Doe was here");
  bad.put_bytes("\x18\x00!\x00\x00\x00\x02^\x00\x01ZZ"s);
  bad.end_tag();
  seeds.add("m\tJane"s + '\0' + text(bad.bytes()));
  seeds.add("m\tDoe"s + '\0' + plain.substr(0, plain.size() / 2));
}

void redactorArguments(const fs::path& root) {
  SeedFolder seeds(root, "redactor_arguments");
  const std::string sep = "\xFF";
  seeds.add("Test.qvr\0-m\0Jane Doe"s);
  seeds.add(
      "-x\0-c\0#\0-s\0GONE\0-d\0cp1252\0Test.qvr\0Sub1\0--match-no-case\0jane\0doe"s);
  seeds.add(
      "--replace=Jane\0--replace-all-no-case\0x\0y\0-R\0a\0b,c\0--\0Sub2.qvr\0Folder.qvr"s);
  seeds.add("-xc#\0Test.QVR\0-a\0-5\0-m\0-1.5\0x.qvr"s);
  seeds.add("-h"s);
  seeds.add("-f\0args.txt"s + sep +
            "Test.qvr -m \"name *\"\n-c '#' -x\r\n-R Jane SUB1 --\n");
  seeds.add("Sub1.qvr\0-f\0a\0b"s + sep + "\xEF\xBB\xBF-m one two\r-s 'a b'" +
            sep + "-c ? Sub2.qvr -r x y\\,z\n-f again.txt\n");
  seeds.add("-f\0open.txt"s + sep + "-m \"unclosed\n");
  seeds.add("Test_redacted.qvr\0Missing\0-m\0x\0-d\0no-such-codec"s);
}

void converterArguments(const fs::path& root) {
  SeedFolder seeds(root, "converter_arguments");
  seeds.add("-y\0in.qvr"s);
  seeds.add("-vel\0-res\0-p\0out\0a.qvr\0b\0c.qvr"s);
  seeds.add(
      "-fout\0TRIAL\0-fout\0!V\0-miss\0NaN\0-fp\0"
      "3\0-t\0x.qvr"s);
  seeds.add(
      "-SEPRES\0"
      "700,760,-200,150,200,-150,0,0,1023,767\0-defres\0"
      "1.5\0"
      "2.5\0"
      "-setres\0"
      "1\0"
      "1\0r.qvr"s);
  seeds.add(
      "-debug\0trace.txt\0-d\0log\0-UTF8\0-ftime\0-failsafe\0-sp\0-sh\0-sg\0-"
      "e\0-s\0"
      "-l\0-r\0-nmsg\0-nv\0-neye\0-nflags\0-nst\0-ntime_check\0-npa_check\0-"
      "geom\0"
      "-g3DScr\0-hr\0-pe\0-SCENECAM\0-input\0-buttons\0-avg\0-logmsg\0-q\0run"s);
  seeds.add("-p\0"s + std::string(500, 'd') + '\0' + std::string(40, 'n') +
            ".qvr" + '\0' + "out.txt");
  seeds.add("-fp\0-reparse\0data\\s1.qvr\0my.results"s);
}

// Logs beside the fixed recording of the target (samples from 1000 to
// 1100 ms, messages at 1021, 1041 and 1062): messages near its items and
// marks, and the damaged kinds of log.
void messageLog(const fs::path& root) {
  SeedFolder seeds(root, "message_log");
  using qvrw::MessageLogWriter;
  auto near = [] {
    MessageLogWriter log;
    log.line("session 4").sync(100, 990).message_at(1019.5, "TRIAL start cue");
    log.message_at(1020, "same time as a sample").sync(151, 1041, 2);
    log.message_at(1063, "TRIAL end cue").message_at(1200, "after the block");
    return log;
  };
  seeds.add(near().end(400).text());
  seeds.add(near().text());  // no end line
  seeds.add(MessageLogWriter()
                .line("100 TRACKER_TIME")
                .message(110, "lost")
                .end(120)
                .text());
  seeds.add(MessageLogWriter().end(5).text());
  seeds.add(MessageLogWriter()
                .crlf()
                .sync(0, 1000.5)
                .line("no time of its own")
                .message(-5000, "before every clock")
                .message(30, std::string(5000, 'x'))
                .message(20, "going backwards")
                .line("nan")
                .end(40)
                .text());
}

// A recording of two blocks as a client walks it: samples with a gap, eye
// events of both eyes, trial messages, a long message, buttons and inputs.
qvrw::Bytes readerRecording(qvrw::TrackerModel model, bool compressed) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(model);
  for (std::uint32_t block = 0; block < 2; ++block) {
    const std::uint32_t from = 1000 + block * 100;
    qvrw::BlockSettings settings;
    settings.time = from;
    settings.sample_rate = 500.0f;
    w.start_block(settings);
    w.message(from, "TRIALID " + std::to_string(block));
    for (std::uint32_t t = from; t < from + 60; t += 4) {
      if (t == from + 20) t += 8;  // samples missing
      FSAMPLE s = qvrw::blank_sample(t, w.block_content());
      for (int eye = 0; eye < 2; ++eye) {
        s.gx[eye] = 500.0f + static_cast<float>(t % 13);
        s.gy[eye] = 300.0f + static_cast<float>(eye);
        s.pa[eye] = 900.0f;
      }
      w.sample(s);
    }
    for (int eye = 0; eye < 2; ++eye) {
      w.event(qvrw::blank_event(ITEM_FIXATION_START, eye, from + 2, from + 2));
      w.event(qvrw::blank_event(ITEM_FIXATION_END, eye, from + 2, from + 18));
      w.event(qvrw::blank_event(ITEM_SACCADE_START, eye, from + 20, from + 20));
      w.event(qvrw::blank_event(ITEM_BLINK_START, eye, from + 22, from + 22));
      w.event(qvrw::blank_event(ITEM_BLINK_END, eye, from + 22, from + 28));
      w.event(qvrw::blank_event(ITEM_SACCADE_END, eye, from + 20, from + 32));
    }
    w.long_message(from + 40, "3",
                   "a note cut into pieces, " + std::string(90, 'n'), 40);
    w.button(from + 44, 0x0101);
    w.input(from + 46, 0x00FF);
    w.message(from + 58, "TRIAL_RESULT 1");
    w.end_block(from + 60);
  }
  w.end_tag();
  return w.bytes();
}

void reader(const fs::path& root) {
  SeedFolder seeds(root, "reader");
  auto options = [](int opening, int reading) {
    return std::string{static_cast<char>(opening), static_cast<char>(reading)};
  };
  const std::string mx = text(readerRecording(qvrw::TrackerModel::MX, false));
  const std::string mxZip = text(readerRecording(qvrw::TrackerModel::MX, true));
  // Velocity pairs cost most of a sample's delivery: one or two pairs
  // in most seeds, all of them in one.
  seeds.add(options(0x02, 0x41) + mx);  // repairs, trial markers
  seeds.add(options(0x00, 0x00) + mx);
  seeds.add(options(0x86, 0x88) + mxZip);  // repairs and failsafe
  seeds.add(options(0x1B, 0x42) +
            text(readerRecording(qvrw::TrackerModel::LT, true)));
  seeds.add(options(0x22, 0x3F) +
            text(readerRecording(qvrw::TrackerModel::Q, false)));
  seeds.add(options(0x46, 0x51) +
            text(readerRecording(qvrw::TrackerModel::Vorsan5200, false)));
  // Cut recordings, in failsafe and not.
  seeds.add(options(0x06, 0x41) + mx.substr(0, mx.size() * 2 / 3));
  seeds.add(options(0x02, 0x44) + mxZip.substr(0, mxZip.size() * 3 / 4));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_write_seeds <folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  redactEvents(root);
  redactorArguments(root);
  converterArguments(root);
  messageLog(root);
  reader(root);
  return 0;
}

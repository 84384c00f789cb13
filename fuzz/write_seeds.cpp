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
#include "synthetic_gaze.h"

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

// A session of `trials` trials, each a recording block of `fixations`
// fixations and the saccades between them at 1000 Hz, binocular, with the
// trial messages an experiment writes and a long message in the first
// trial: long runs of samples as a tracker writes them.  `who` appears in
// the preamble and in a message of every trial.
qvrw::QvrWriter longRecording(qvrw::TrackerModel model, bool compressed,
                              int trials, int fixations,
                              const std::string& who = "Jane Doe") {
  synth::Random rng(20240611u + static_cast<std::uint32_t>(trials));
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, compressed);
  w.tracker_preamble(model);
  w.preamble_line("RECORDED BY " + who);
  std::uint32_t t = 50000;
  double x = 960.0, y = 540.0;
  for (int trial = 0; trial < trials; ++trial) {
    w.message(t, synth::format("TRIALID %d", trial));
    w.message(t + 1, "!V TRIAL_VAR subject " + who);
    qvrw::BlockSettings block;
    block.time = t + 10;
    w.start_block(block);
    t += 20;
    if (trial == 0)
      w.long_message(t, "9", "Session notes: " + std::string(300, 'q'), 120);
    for (int fix = 0; fix < fixations; ++fix) {
      const auto len = static_cast<std::uint32_t>(rng.between(150, 350));
      const synth::Segment still{
          synth::Kind::Fixation, t, t + len - 1, x, y, x, y};
      const double nx = rng.between(200.0, 1720.0);
      const double ny = rng.between(150.0, 930.0);
      const synth::Segment jump{
          synth::Kind::Saccade, t + len, t + len + 29, x, y, nx, ny};
      for (const synth::Segment& seg : {still, jump}) {
        synth::write_events(w, seg, true);
        for (std::uint32_t at = seg.start; at <= seg.end; ++at) {
          FSAMPLE smp = synth::sample_at(seg, at, rng);
          smp.rx = smp.ry = static_cast<float>(synth::kResolution);
          smp.errors = smp.input = smp.buttons = 0;
          w.sample(smp);
        }
        synth::write_events(w, seg, false);
      }
      if (fix == 1) w.message(t + len, "Participant " + who + " looked away");
      t += len + 30;
      x = nx;
      y = ny;
    }
    w.button(t, 0x0101);
    w.message(t, "TRIAL_RESULT 1");
    w.end_block(t + 1);
    t += 500;
  }
  w.end_tag();
  return w;
}

// A compressed recording whose item stream inflates to more than a
// megabyte from a few kilobytes: one block of a still gaze and a message
// every second, so that a reader's inflated data runs past its first
// buffers and its access points.
qvrw::Bytes stillRecording(std::uint32_t samples) {
  qvrw::QvrWriter w;
  w.first_line(qvrw::FileKind::Vorsan5200, true);
  w.tracker_preamble(qvrw::TrackerModel::MX);
  qvrw::BlockSettings block;
  block.time = 1000;
  w.start_block(block);
  w.message(1000, "TRIALID 1");
  for (std::uint32_t t = 1000; t < 1000 + samples; ++t) {
    FSAMPLE s = qvrw::blank_sample(t, w.block_content());
    s.gx[0] = s.gx[1] = 512.0f;
    s.gy[0] = s.gy[1] = 384.0f;
    s.pa[0] = s.pa[1] = 900.0f;
    s.rx = s.ry = 37.5f;
    w.sample(s);
    if (t % 1000 == 999) w.message(t, "TRIAL_VAR second");
  }
  w.message(1000 + samples, "TRIAL_RESULT 1");
  w.end_block(1000 + samples);
  w.end_tag();
  return w.bytes();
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
  // Long runs of samples between the messages, plain, compressed, and
  // compressed by the target.
  const std::string longPlain =
      text(longRecording(qvrw::TrackerModel::MX, false, 2, 3).bytes());
  seeds.add("m\tJane Doe"s + '\0' + longPlain);
  seeds.add("M\tjane\nz\t0"s + '\0' + longPlain);
  seeds.add("a\tRECORDED*\nr\tDoe\tX"s + '\0' +
            text(longRecording(qvrw::TrackerModel::LT, true, 4, 6).bytes()));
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
  // A long argument file: a study's list of names and patterns.
  std::string study = "-f\0study.txt"s + sep + "-c '#' -x\n";
  for (int i = 0; i < 400; ++i)
    study += "-R \"Subject " + std::to_string(i) + "\" S" + std::to_string(i) +
             " -m 'Visit " + std::to_string(i) + " *'\n";
  seeds.add(study + "Test.qvr Sub1.qvr Sub2.qvr\n");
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
  // A study's worth of names and output filters.
  std::string study = "-y\0-p\0converted"s;
  for (int i = 0; i < 18; ++i)
    study += "\0-fout\0TRIAL_VAR item " + std::to_string(i) + '\0' +
             "session_" + std::to_string(i) + ".qvr";
  seeds.add(study);
}

// Logs beside the fixed recordings of the target, chosen by the first byte:
// for the short one (samples from 1000 to 1100 ms, messages at 1021, 1041
// and 1062) messages near its items and marks, and the damaged kinds of log;
// for the long one (samples from 1000 to 2600 ms) a long log.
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
  seeds.add('\0' + near().end(400).text());
  seeds.add('\0' + near().text());  // no end line
  seeds.add('\0' + MessageLogWriter()
                       .line("100 TRACKER_TIME")
                       .message(110, "lost")
                       .end(120)
                       .text());
  seeds.add('\0' + MessageLogWriter().end(5).text());
  seeds.add('\0' + MessageLogWriter()
                       .crlf()
                       .sync(0, 1000.5)
                       .line("no time of its own")
                       .message(-5000, "before every clock")
                       .message(30, std::string(5000, 'x'))
                       .message(20, "going backwards")
                       .line("nan")
                       .end(40)
                       .text());
  // The long recording (bit 1) and the compressed ones (bit 0): a log
  // message every 10 ms along its run of samples, and a short log.
  MessageLogWriter along;
  along.line("session 5").sync(500, 1000);
  for (int i = 0; i < 150; ++i)
    along.message(505.5 + 10 * i, "TRIAL_VAR step " + std::to_string(i));
  along.sync(2100, 2601, 2).message(2200, "after the block").end(2300);
  seeds.add('\x02' + along.text());
  seeds.add('\x03' + along.text());
  seeds.add('\x01' + near().end(400).text());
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
  // The form byte: as stored (0), or compressed by the target (bit 0) with
  // the deflation in bits 1-4 (see reader_fuzz.cpp); then the two option
  // bytes.
  auto head = [](int form, int opening, int reading) {
    return std::string{static_cast<char>(form), static_cast<char>(opening),
                       static_cast<char>(reading)};
  };
  constexpr int kStored = 0x00, kDeflate = 0x01, kDeflateStoredBlocks = 0x03,
                kDeflateWrongCheck = 0x09, kDeflateNoCheck = 0x11,
                kDeflateCut = 0x19;
  const std::string mx = text(readerRecording(qvrw::TrackerModel::MX, false));
  const std::string mxZip = text(readerRecording(qvrw::TrackerModel::MX, true));
  // Velocity pairs cost most of a sample's delivery: one or two pairs
  // in most seeds, all of them in one.
  seeds.add(head(kStored, 0x02, 0x41) + mx);  // repairs, trial markers
  seeds.add(head(kStored, 0x00, 0x00) + mx);
  seeds.add(head(kStored, 0x86, 0x88) + mxZip);  // repairs and failsafe
  seeds.add(head(kStored, 0x1B, 0x42) +
            text(readerRecording(qvrw::TrackerModel::LT, true)));
  seeds.add(head(kStored, 0x22, 0x3F) +
            text(readerRecording(qvrw::TrackerModel::Q, false)));
  seeds.add(head(kStored, 0x46, 0x51) +
            text(readerRecording(qvrw::TrackerModel::Vorsan5200, false)));
  // Cut recordings, in failsafe and not.
  seeds.add(head(kStored, 0x06, 0x41) + mx.substr(0, mx.size() * 2 / 3));
  seeds.add(head(kStored, 0x02, 0x44) + mxZip.substr(0, mxZip.size() * 3 / 4));

  // Long runs of samples: 64 KB plain, 110 KB compressed into 28 KB, and
  // 1.1 MB of a still gaze compressed into 4 KB.
  const std::string session =
      text(longRecording(qvrw::TrackerModel::MX, false, 2, 4).bytes());
  seeds.add(head(kStored, 0x02, 0x41) + session);
  seeds.add(head(kStored, 0x06, 0xC3) +
            text(longRecording(qvrw::TrackerModel::LT, true, 3, 5).bytes()));
  seeds.add(head(kStored, 0x1A, 0x02) + text(stillRecording(45000)));
  // Compressed by the target: mutations reach the decoder through
  // inflation, and the damaged endings of a stream.
  seeds.add(head(kDeflate, 0x02, 0x41) + session);
  seeds.add(head(kDeflateStoredBlocks, 0x00, 0x81) + session);
  seeds.add(head(kDeflate, 0x22, 0x3F) +
            text(readerRecording(qvrw::TrackerModel::Q, false)));
  seeds.add(head(kDeflateWrongCheck, 0x02, 0x41) + mx);
  seeds.add(head(kDeflateNoCheck, 0x06, 0x41) + mx);
  seeds.add(head(kDeflateCut, 0x06, 0x41) + session);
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

// The compiled part of the qvr package: a reader object over the library's
// C interface that walks a recording and hands its columns to Python as
// numpy arrays.  Each column moves from its vector into the array without a
// copy; the pure-Python layer (qvr/__init__.py) makes the data frames.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <utility>

#include "frame_tables.h"
#include "recording_file.h"
#include "recording_walk.h"

namespace py = pybind11;

namespace qvrpy {

namespace {

// A vector as a numpy array that owns it.  A column that grew by doubling
// holds up to twice its rows: a small one is copied to its size, which
// costs little; a large one keeps its room, whose pages beyond the rows
// were never touched and hold no memory.
template <class T>
py::array to_array(Column<T>&& column) {
  if (column.empty()) return py::array_t<T>(0);
  if (column.capacity() > column.size() &&
      column.size() * sizeof(T) < kHugePage)
    column.shrink_to_fit();
  auto* owner = new Column<T>(std::move(column));
  py::capsule release(owner,
                      [](void* p) { delete static_cast<Column<T>*>(p); });
  return py::array_t<T>(static_cast<py::ssize_t>(owner->size()), owner->data(),
                        release);
}

// A text of the recording as it is when it is UTF-8, else byte for byte
// (recordings do not say how their texts are encoded).
py::str decode_text(const char* text, std::size_t size) {
  auto n = static_cast<Py_ssize_t>(size);
  PyObject* s = PyUnicode_DecodeUTF8(text, n, "strict");
  if (s == nullptr) {
    PyErr_Clear();
    s = PyUnicode_DecodeLatin1(text, n, "strict");
  }
  if (s == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

py::list texts(const std::string& text, const Column<std::uint64_t>& ends) {
  py::list out;
  std::size_t begin = 0;
  for (std::uint64_t end : ends) {
    out.append(decode_text(text.data() + begin, end - begin));
    begin = end;
  }
  return out;
}

py::list texts(const TextColumn& t) { return texts(t.text, t.ends); }

py::dict trial_run_columns(TrialRuns& t) {
  py::dict d;
  d["trial"] = to_array(std::move(t.trial));
  py::list rows;
  for (auto& column : t.rows) rows.append(to_array(std::move(column)));
  d["rows"] = rows;
  return d;
}

py::dict trial_columns(TrialTable& t) {
  py::dict d;
  d["trial"] = to_array(std::move(t.trial));
  d["start"] = to_array(std::move(t.start));
  d["end"] = to_array(std::move(t.end));
  py::list ids = texts(t.id);
  for (std::size_t i = 0; i < t.has_id.size(); ++i)
    if (t.has_id[i] == 0) ids[i] = py::none();
  d["id"] = ids;
  d["variable_trial"] = to_array(std::move(t.variable_trial));
  d["variable_name"] = texts(t.variable_name);
  d["variable_value"] = texts(t.variable_value);
  d["result_trial"] = to_array(std::move(t.result_trial));
  d["result"] = texts(t.result);
  return d;
}

void add_times(py::dict& d, EventTimes& t) {
  d["eye"] = to_array(std::move(t.eye));
  d["start"] = to_array(std::move(t.start));
  d["end"] = to_array(std::move(t.end));
  d["duration"] = to_array(std::move(t.duration));
}

const char* const kEyeNames[2] = {"left", "right"};

py::dict sample_columns(SampleTable& t, const ReadOptions& o) {
  py::dict d;
  d["time"] = to_array(std::move(t.time));
  const bool eye_on[2] = {o.left, o.right};
  for (int e = 0; e < 2; ++e) {
    if (!eye_on[e]) continue;
    std::string eye = kEyeNames[e];
    d[py::str(eye + "_x")] = to_array(std::move(t.x[e]));
    d[py::str(eye + "_y")] = to_array(std::move(t.y[e]));
    d[py::str(eye + "_pupil")] = to_array(std::move(t.pupil[e]));
  }
  if (o.velocity) {
    for (int e = 0; e < 2; ++e) {
      if (!eye_on[e]) continue;
      std::string eye = kEyeNames[e];
      d[py::str(eye + "_vx")] = to_array(std::move(t.vx[e]));
      d[py::str(eye + "_vy")] = to_array(std::move(t.vy[e]));
    }
  }
  if (o.resolution) {
    d["res_x"] = to_array(std::move(t.res_x));
    d["res_y"] = to_array(std::move(t.res_y));
  }
  return d;
}

py::dict fixation_columns(FixationTable& t, const ReadOptions& o) {
  py::dict d;
  add_times(d, t.times);
  d["x"] = to_array(std::move(t.x));
  d["y"] = to_array(std::move(t.y));
  d["pupil"] = to_array(std::move(t.pupil));
  d["href_x"] = to_array(std::move(t.href_x));
  d["href_y"] = to_array(std::move(t.href_y));
  if (o.resolution) {
    d["res_x"] = to_array(std::move(t.res_x));
    d["res_y"] = to_array(std::move(t.res_y));
  }
  return d;
}

py::dict saccade_columns(SaccadeTable& t, const ReadOptions& o) {
  py::dict d;
  add_times(d, t.times);
  d["start_x"] = to_array(std::move(t.start_x));
  d["start_y"] = to_array(std::move(t.start_y));
  d["end_x"] = to_array(std::move(t.end_x));
  d["end_y"] = to_array(std::move(t.end_y));
  d["amplitude"] = to_array(std::move(t.amplitude));
  d["peak_velocity"] = to_array(std::move(t.peak_velocity));
  d["href_start_x"] = to_array(std::move(t.href_start_x));
  d["href_start_y"] = to_array(std::move(t.href_start_y));
  d["href_end_x"] = to_array(std::move(t.href_end_x));
  d["href_end_y"] = to_array(std::move(t.href_end_y));
  d["href_amplitude"] = to_array(std::move(t.href_amplitude));
  if (o.resolution) {
    d["res_x"] = to_array(std::move(t.res_x));
    d["res_y"] = to_array(std::move(t.res_y));
  }
  return d;
}

py::dict block_columns(BlockTable& t) {
  py::dict d;
  d["start"] = to_array(std::move(t.start));
  d["end"] = to_array(std::move(t.end));
  d["eye"] = to_array(std::move(t.eye));
  d["rate"] = to_array(std::move(t.rate));
  d["samples"] = to_array(std::move(t.samples));
  d["events"] = to_array(std::move(t.events));
  d["sample_kind"] = to_array(std::move(t.sample_kind));
  d["event_kind"] = to_array(std::move(t.event_kind));
  d["pupil"] = to_array(std::move(t.pupil));
  d["tracking"] = to_array(std::move(t.tracking));
  d["filter"] = to_array(std::move(t.filter));
  d["res_x"] = to_array(std::move(t.res_x));
  d["res_y"] = to_array(std::move(t.res_y));
  return d;
}

py::dict columns(FrameTables& t, const ReadOptions& o) {
  py::dict d;
  d["samples"] = sample_columns(t.samples, o);
  d["fixations"] = fixation_columns(t.fixations, o);
  d["saccades"] = saccade_columns(t.saccades, o);
  py::dict blinks;
  add_times(blinks, t.blinks);
  d["blinks"] = blinks;
  py::dict messages;
  messages["time"] = to_array(std::move(t.messages.time));
  messages["text"] = texts(t.messages.text, t.messages.ends);
  d["messages"] = messages;
  py::dict buttons;
  buttons["time"] = to_array(std::move(t.buttons.time));
  buttons["button"] = to_array(std::move(t.buttons.button));
  buttons["state"] = to_array(std::move(t.buttons.state));
  d["buttons"] = buttons;
  py::dict inputs;
  inputs["time"] = to_array(std::move(t.inputs.time));
  inputs["value"] = to_array(std::move(t.inputs.value));
  d["inputs"] = inputs;
  d["blocks"] = block_columns(t.blocks);
  d["trial_runs"] = trial_run_columns(t.trial_runs);
  return d;
}

// One open recording.  The library is not thread-safe, so every call keeps
// the interpreter lock; close() (or the end of the object) closes the file.
class Reader {
 public:
  Reader(const std::string& path, const ReadOptions& options)
      : options_(options) {
    file_ = std::make_unique<RecordingFile>(path, options_, log_);
    LogCapture capture(log_);
    walk_ = std::make_unique<RecordingWalk>(file_->handle(), options_);
  }

  // The columns of the next part (see RecordingWalk::read).  A read of one
  // block gives None when the recording has been read to its end; a whole
  // read gives empty columns then.
  py::object read(bool one_block) {
    check_open();
    FrameTables tables;
    bool any;
    {
      LogCapture capture(log_);
      any = walk_->read(tables, one_block);
    }
    file_->check_read(log_);
    if (!any && one_block) return py::none();
    return columns(tables, options_);
  }

  // The trials of what was read so far.
  py::dict trials() {
    check_open();
    TrialTable t = walk_->trials();
    return trial_columns(t);
  }

  // What the converter would have warned of on its console so far.
  py::list notices() {
    check_open();
    py::list out;
    for (const std::string& n : walk_->notices()) out.append(py::str(n));
    return out;
  }

  py::str preamble() {
    check_open();
    std::string text;
    {
      LogCapture capture(log_);
      text = file_->preamble();
    }
    return decode_text(text.data(), text.size());
  }

  // The items of the recording's index: samples (placeholders for missing
  // ones included), events, messages and block boundaries.
  int item_count() {
    check_open();
    LogCapture capture(log_);
    return qvr_get_element_count(file_->handle());
  }

  // The library's log lines so far.
  py::str log() const { return decode_text(log_.data(), log_.size()); }
  bool closed() const { return file_ == nullptr; }

  void close() {
    LogCapture capture(log_);
    walk_.reset();
    file_.reset();
  }

 private:
  void check_open() const {
    if (file_ == nullptr) throw py::value_error("the recording is closed");
  }

  ReadOptions options_;
  std::string log_;
  std::unique_ptr<RecordingFile> file_;
  std::unique_ptr<RecordingWalk> walk_;
};

ReadOptions make_options(bool samples, bool events, bool velocity,
                         bool resolution, bool left, bool right,
                         int sample_kind, bool failsafe, bool repair,
                         bool message_log) {
  ReadOptions o;
  o.samples = samples;
  o.events = events;
  o.velocity = velocity;
  o.resolution = resolution;
  o.left = left;
  o.right = right;
  o.sample_kind = sample_kind;
  o.failsafe = failsafe;
  o.repair = repair;
  o.message_log = message_log;
  return o;
}

}  // namespace

}  // namespace qvrpy

PYBIND11_MODULE(_qvr, m) {
  using qvrpy::Reader;
  m.doc() = "Reads QVR recordings into numpy columns (use the qvr package).";
  py::register_exception<qvrpy::QvrError>(m, "QvrError");
  py::class_<Reader>(m, "Reader")
      .def(py::init([](const std::string& path, bool samples, bool events,
                       bool velocity, bool resolution, bool left, bool right,
                       int sample_kind, bool failsafe, bool repair,
                       bool message_log) {
             return std::make_unique<Reader>(
                 path, qvrpy::make_options(samples, events, velocity,
                                           resolution, left, right, sample_kind,
                                           failsafe, repair, message_log));
           }),
           py::arg("path"), py::kw_only(), py::arg("samples"),
           py::arg("events"), py::arg("velocity"), py::arg("resolution"),
           py::arg("left"), py::arg("right"), py::arg("sample_kind"),
           py::arg("failsafe"), py::arg("repair"), py::arg("message_log"))
      .def("read", &Reader::read, py::arg("one_block"))
      .def("trials", &Reader::trials)
      .def("notices", &Reader::notices)
      .def("preamble", &Reader::preamble)
      .def_property_readonly("item_count", &Reader::item_count)
      .def_property_readonly("log", &Reader::log)
      .def_property_readonly("closed", &Reader::closed)
      .def("close", &Reader::close);
}

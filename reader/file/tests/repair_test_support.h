// Helpers of the repair and delivery tests: recordings from the project's
// writer, opened through the C interface and read to their end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "test_support.h"

namespace qvr {

namespace repairtest {

constexpr int kCheckOnly = 1;
constexpr int kRepair = 2;

// One delivered record, reduced to what the repairs change.
struct Delivered {
  int type = 0;
  int eye = -1;
  uint32_t time = 0, sttime = 0, entime = 0;
  float gx[2] = {0, 0};
  uint16_t flags = 0;
  std::string text;
};

struct Opened {
  coretest::TempFile file;
  QVRFILE* handle = nullptr;
  ~Opened() {
    if (handle != nullptr) qvr_close_file(handle);
  }
  QVRFile& qvr() { return *static_cast<QVRFile*>(handle); }
};

// Opens with the consistency option; the scan's standard-output lines are
// swallowed.
inline std::unique_ptr<Opened> open(const qvrw::QvrWriter& w, int consistency) {
  auto o = std::make_unique<Opened>();
  o->file.write(w.bytes());
  int rv = 0;
  ::testing::internal::CaptureStdout();
  o->handle = qvr_open_file(o->file.c_str(), consistency, 1, 1, &rv);
  ::testing::internal::GetCapturedStdout();
  return o;
}

inline std::vector<Delivered> readAll(QVRFILE* h) {
  std::vector<Delivered> all;
  for (int type = qvr_get_next_data(h); type != ITEM_NONE;
       type = qvr_get_next_data(h)) {
    Delivered d;
    d.type = type;
    const ALLF_DATA* data = qvr_get_float_data(h);
    if (data != nullptr && type == ITEM_SAMPLE) {
      d.time = data->fs.time;
      d.gx[0] = data->fs.gx[0];
      d.gx[1] = data->fs.gx[1];
      d.flags = data->fs.flags;
    } else if (data != nullptr && type == ITEM_RECORDING) {
      d.time = data->rec.time;
    } else if (data != nullptr) {
      d.eye = data->fe.eye;
      d.time = data->fe.time;
      d.sttime = data->fe.sttime;
      d.entime = data->fe.entime;
      if (data->fe.message != nullptr) d.text = &data->fe.message->c;
    }
    all.push_back(d);
  }
  return all;
}

// (type, eye, sttime) of the delivered events of the given types.
using EventTimes = std::vector<std::tuple<int, int, uint32_t>>;
inline EventTimes eventTimes(const std::vector<Delivered>& all,
                             std::initializer_list<int> types) {
  EventTimes t;
  for (const auto& d : all)
    for (int type : types)
      if (d.type == type) t.emplace_back(d.type, d.eye, d.sttime);
  return t;
}

inline void sample(qvrw::QvrWriter& w, uint32_t t) {
  w.sample(coretest::gazeSample(t), coretest::absoluteTime());
}

inline void event(qvrw::QvrWriter& w, int type, int eye, uint32_t st,
                  uint32_t en = 0) {
  w.event(qvrw::blank_event(type, eye, st, en == 0 ? st : en));
}

}  // namespace repairtest

}  // namespace qvr

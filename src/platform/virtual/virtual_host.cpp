#include "platform/virtual/virtual_host.h"

#include <cstdio>

#include "platform/trace_line.h"
#include "platform/wait_deadline.h"

namespace veldorin::platform {
void RecordingSink::generator_change(Cycles at, std::uint16_t divisor) {
  // A change replaces everything scheduled at or after it.
  at += run_start_;
  while (!timeline_.empty() && timeline_.back().at >= at) timeline_.pop_back();
  if (!keep_) timeline_.clear();
  timeline_.push_back({at, divisor});
}

VirtualHost::VirtualHost() : time_limit_(3600 * GENERATOR_CLOCK_HZ) {
  frames_.start_at(0);
}

void VirtualHost::add_key(Cycles at, std::uint8_t code, std::uint8_t scan) {
  PendingKey k{at, {}};
  k.key.status = KeyRead::Status::key;
  k.key.codes = {code, scan};
  // A zero code makes a two-part key with the scan code second; otherwise only the first of the
  // two codes counts.
  k.key.length = code == 0 ? 2 : 1;
  // Keep the script in the order the keys are pressed.
  auto it = keys_.begin();
  while (it != keys_.end() && it->at <= at) ++it;
  // A key goes in after those of the same cycle: one added at 100 to keys at 100 and 200 becomes
  // the second. read_key and next_key_after search from the front and rely on this order.
  keys_.insert(it, k);
}

void VirtualHost::redirect_stdin(std::vector<std::uint8_t> bytes) {
  stdin_redirected_ = true;
  stdin_bytes_ = std::move(bytes);
  stdin_pos_ = 0;
}

TimeOfDay VirtualHost::time_of_day() {
  return time_of_day_after(run_start_hundredths_, now());
}

KeyRead VirtualHost::read_key() {
  if (stdin_redirected_) {
    KeyRead k;
    if (stdin_pos_ >= stdin_bytes_.size()) {
      k.status = KeyRead::Status::end_of_input;
      return k;
    }
    k.status = KeyRead::Status::key;
    k.codes = {stdin_bytes_[stdin_pos_++], 0};
    k.length = 1;
    return k;
  }
  press_due_keys();
  if (auto key = buffer_.pop()) return *key;
  return {};
}

void VirtualHost::press_due_keys() {
  while (!keys_.empty() && keys_.front().at <= now_) {
    buffer_.push(keys_.front().key);  // false: the buffer was full and the key is lost
    keys_.pop_front();
  }
}

bool VirtualHost::retrace_bit() {
  return retrace_bit_at(now());
}

bool VirtualHost::open_display(const DisplaySource& source) {
  source_ = source;
  display_open_ = true;
  ++display_opens_;
  return true;
}

void VirtualHost::close_display() {
  display_open_ = false;
  source_ = {};
}

Cycles VirtualHost::next_key_after(Cycles at) const {
  for (const auto& k : keys_) {
    if (k.at > at) return k.at;
  }
  return NEVER;
}

void VirtualHost::advance_to(Cycles target) {
  // Every frame is composed: a recording shows each one, numbered on from the runs before.
  while (frames_.next_blank() <= target - run_start_) {
    const Cycles at = run_start_ + frames_.next_blank();
    frames_.take_begun(at - run_start_);
    now_ = at;
    const std::int64_t frame = frames_composed_++;
    if (frame_listener_) frame_listener_(frame, at, display_open_ ? source_ : DisplaySource{});
  }
  now_ = target;
}

void VirtualHost::wait(unsigned watch, Cycles wake_by) {
  ++waits_;
  Cycles next = wait_deadline(watch, now(), wake_by);
  if (next != NEVER) next += run_start_;
  // Redirected input always has its next byte, or its end, ready to be read.
  if ((watch & WATCH_KEYS) && stdin_redirected_) return;
  if (watch & WATCH_KEYS) next = std::min(next, next_key_after(now_));
  if (next == NEVER) throw VirtualStop("the show waits for something that never comes");
  if (next <= now_) return;  // already due: the caller looks again
  if (next > time_limit_) {
    advance_to(time_limit_);
    throw VirtualStop("the show ran past its time limit");
  }
  advance_to(next);
}

bool VirtualHost::start_next_run() {
  // The frames between the end and the next run's first are composed at their pace, showing the
  // display as the ended run left it.
  const Cycles start = run_start_ + next_run_start(now());
  advance_to(start);
  run_start_ = start;
  sink_.set_run_start(start);
  run_start_hundredths_ = hundredths_of(time_of_day_after(start_hundredths_, start));
  frames_.start_at(0);
  ++runs_;
  if (tracing()) {
    trace("run",
          {{"number", runs_}, {"start", run_start_}, {"time_of_day", run_start_hundredths_}});
  }
  return true;
}

void VirtualHost::write_console(std::string_view text) {
  console_.append(text);
  if (console_stream_ != nullptr) {
    console_stream_->write(text.data(), static_cast<std::streamsize>(text.size()));
    console_stream_->flush();
  }
}

void VirtualHost::wait_console_key() {
  // Keys typed before the prompt do not answer it.
  press_due_keys();
  buffer_.clear();
  const Cycles at = next_key_after(now_);
  if (at == NEVER) throw VirtualStop("the key prompt waits for a key that is never pressed");
  advance_to(at);
  keys_.pop_front();
}

void VirtualHost::trace(std::string_view event, std::initializer_list<TraceField> fields) {
  if (trace_stream_ == nullptr) return;
  *trace_stream_ << trace_line(now(), event, fields) << '\n';
}

std::int64_t parse_time_of_day(const std::string& text) {
  int h = 0, m = 0, s = 0, c = 0;
  char tail = 0;
  // The final %c catches trailing characters, and the length checks refuse short fields:
  // "20:00:00.5" fills four fields but has ten characters, not eleven.
  int fields = std::sscanf(text.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &s, &c, &tail);
  if (fields == 5) return -1;
  if (fields == 3) {
    if (text.size() != 8) return -1;
  } else if (fields == 4) {
    if (text.size() != 11) return -1;
  } else {
    return -1;
  }
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || c < 0 || c > 99) return -1;
  // For 20:00:00 this is ((20 * 60 + 0) * 60 + 0) * 100 + 0 = 7200000.
  return ((std::int64_t{h} * 60 + m) * 60 + s) * 100 + c;
}

}  // namespace veldorin::platform

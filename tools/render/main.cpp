// veldorin-render: runs the show on the virtual host and writes what is asked of it: frames as
// PNG pictures or raw dumps, a video, a trace of events, the sound. Exit status and standard output
// are the show's, or 2 for a usage error and 3 when an output could not be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <streambuf>

#include "child_process.h"
#include "ending_host.h"
#include "host/data_file_report.h"
#include "options.h"
#include "output_file.h"
#include "outputs.h"
#include "platform/data_folder.h"
#include "platform/standard_output.h"
#include "progress_bar.h"
#include "show/show_driver.h"

namespace fs = std::filesystem;
using namespace veldorin;

namespace {

std::string absolute(const std::string& path) {
  return fs::absolute(path).string();
}

void make_absolute(render::Options& o) {
  for (auto* files : {&o.snapshots, &o.dumps}) {
    for (auto& f : *files) f.path = absolute(f.path);
  }
  for (auto* path : {&o.trace_file, &o.wav_file, &o.video_file, &o.frames_dir}) {
    if (*path) *path = absolute(**path);
  }
}

// The file for the show's standard input, opened for reading; -1 with the reason when it cannot
// be read (a folder, a file the user may not read).
int open_input(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    why = std::strerror(EISDIR);
    return -1;
  }
  return fd;
}

// Everything of the command line that decides how the show runs, the same for every run of it.
void set_up_run(render::EndingHost& host, const render::Options& o, int stdin_fd) {
  host.set_start_time(o.start_hundredths);
  // Only the sound and the video are made from the sound's timeline, at the end: without them a
  // long --loop keeps none of it.
  host.keep_sound_timeline(o.wav_file || o.video_file);
  for (const auto& k : o.keys) host.add_key(k.at, k.code, k.scan);
  if (stdin_fd >= 0) host.stdin_from(stdin_fd);
  if (o.until) {
    host.set_time_limit(*o.until);
    host.end_at(*o.until);
  } else {
    // An hour of show time for each run: a show waiting for what never comes is still caught.
    host.set_time_limit(o.runs * 3600 * platform::GENERATOR_CLOCK_HZ);
  }
  // Standard input and output both at the console: with --stdin the input is not.
  host.set_console_interactive(o.console && !o.stdin_file);
}

// How long the show runs with these options: the whole show on the virtual host without
// anything to draw or encode takes a few hundredths of a second. Input from --stdin is not read
// for it (it may be a stream read only once); keys other than Escape do not change the show's
// length, so at most the run ends sooner.
platform::Cycles show_length(const render::Options& o) {
  render::EndingHost host;
  set_up_run(host, o, -1);
  try {
    run_program_loop(host, o.runs);
  } catch (const platform::VirtualStop&) {
    // As long as it ran.
  }
  return host.timeline_now();
}

// Standard output, with the progress line taken away before the show writes a line of its own
// on the same terminal.
class ClearingOutput : public std::streambuf {
 public:
  ClearingOutput(std::streambuf* to, render::ProgressBar& progress)
      : to_(to), progress_(progress) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    progress_.clear();
    return to_->sputc(traits_type::to_char_type(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    progress_.clear();
    return to_->sputn(s, n);
  }
  int sync() override { return to_->pubsync(); }

 private:
  std::streambuf* to_;
  render::ProgressBar& progress_;
};

}  // namespace

int main(int argc, char** argv) {
  // A file grown past the limit of `ulimit -f`, and a pipe whose reader has gone (`| head`), are
  // failed writes like any other, told and cleaned up, not the end of the tool. Helpers get both
  // back at their defaults.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  // Every write to standard output checked: the usage, the version and the show's own output.
  platform::CheckedStandardOutput checked_output;
  std::cout.rdbuf(&checked_output);

  std::string error;
  auto parsed = render::parse_options(argc, argv, error);
  if (!parsed) {
    std::cerr << "veldorin-render: " << error << "\n" << render::usage_text();
    return 2;
  }
  render::Options o = *parsed;
  if (o.help || o.version) {
    if (o.help) {
      std::cout << render::usage_text();
    } else {
      std::cout << "veldorin-render " << VELDORIN_VERSION << "\n";
    }
    if (const auto failure = platform::standard_output_failure(); !failure.empty()) {
      std::cerr << "veldorin-render: cannot write the " << (o.help ? "usage" : "version")
                << " on standard output: " << failure << "\n";
      return 1;
    }
    return 0;
  }
  make_absolute(o);
  render::replace_read_only(o.force);
  if (const std::string shared = render::shared_output_file(o); !shared.empty()) {
    std::cerr << "veldorin-render: " << shared << "\n";
    return 2;
  }

  int stdin_fd = -1;
  if (o.stdin_file) {
    std::string why;
    stdin_fd = open_input(*o.stdin_file, why);
    if (stdin_fd < 0) {
      std::cerr << "veldorin-render: cannot read " << *o.stdin_file << ": " << why << "\n";
      return 2;
    }
  }
  // Found before the tool enters the data folder, so that nothing there can stand in for it.
  const std::string ffmpeg = o.video_file ? render::find_program("ffmpeg") : std::string();

  render::EndingHost host;
  set_up_run(host, o, stdin_fd);
  host.set_console_stream(&std::cout);

  // The show runs in its data folder: the one --dir names, or without it the one the show's own
  // rule chooses. Every path of the command line is absolute by now, and ffmpeg has been found.
  const auto dir = o.dir.empty() ? std::nullopt : std::optional<std::string>(o.dir);
  if (!platform::enter_data_folder("veldorin-render", dir, std::cerr)) return 2;
  if (const std::string input = render::output_naming_input(o, stdin_fd); !input.empty()) {
    std::cerr << "veldorin-render: " << input << "\n";
    return 2;
  }
  tell_data_file_faults_on_stderr("veldorin-render",
                                  "give --dir DIR, the folder of the show's data files");

  // Making a video or frames takes a while; on a terminal a line shows how far it has come.
  std::optional<render::ProgressBar> progress;
  if ((o.video_file || o.frames_dir) && !o.quiet && ::isatty(STDERR_FILENO) == 1) {
    progress.emplace(stderr, show_length(o));
  }
  std::streambuf* const standard_output = std::cout.rdbuf();
  std::optional<ClearingOutput> show_output;
  if (progress) {
    show_output.emplace(standard_output, *progress);
    std::cout.rdbuf(&*show_output);
  }

  render::Outputs outputs(o, ffmpeg, progress ? &*progress : nullptr);
  outputs.start(host);
  host.set_frame_listener([&](std::int64_t, platform::Cycles at, const platform::DisplaySource& s) {
    outputs.on_frame(at, s);
  });

  int status = 0;
  try {
    status = run_program_loop(host, o.runs);
  } catch (const platform::VirtualStop& stop) {
    // The show waited for something that never comes: the run is cut short, but what it made is
    // kept.
    outputs.tell(stop.what());
  }
  std::cout.flush();
  std::cout.rdbuf(standard_output);
  outputs.finish(host);
  if (stdin_fd >= 0) ::close(stdin_fd);
  // What the show wrote (its fatal report) is its own: the status stays the show's, but the loss
  // is said.
  if (const auto failure = platform::standard_output_failure(); !failure.empty()) {
    std::cerr << "veldorin-render: cannot write the show's standard output: " << failure << "\n";
  }
  return outputs.failed() ? 3 : status;
}

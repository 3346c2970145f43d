// What the show's thread asks of the window's thread and must wait for: the window opened (or
// why it could not be), the window taken away. One request at a time; the show waits for the
// answer, the window's thread answers between the events it serves.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

namespace veldorin::platform {

class WindowRequests {
 public:
  enum class Request { none, open_window, close_window };

  // Show side: places the request, has `wake` wake the window's thread, and waits for the answer.
  template <typename Wake>
  bool ask(Request request, std::string& why, Wake wake) {
    std::unique_lock lock(mutex_);
    request_ = request;
    wake();
    answered_.wait(lock, [&] { return request_ == Request::none; });
    why = error_;
    return ok_;
  }

  // Window side: serves the waiting request, if any, with `serve(request, why)` -> ok.
  template <typename Serve>
  void answer(Serve serve) {
    std::unique_lock lock(mutex_);
    if (request_ == Request::none) return;
    error_.clear();
    ok_ = serve(request_, error_);
    request_ = Request::none;
    lock.unlock();
    answered_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  Request request_ = Request::none;
  bool ok_ = false;
  std::string error_;
};

}  // namespace veldorin::platform

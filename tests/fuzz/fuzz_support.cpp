/*
 * Gives a fuzz process its own working directory and each input a new virtual host, and ends the
 * process when a check fails. The folder is entered once at start-up, since files are then written
 * by bare name relative to it.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "display/screen.h"
#include "show/show_driver.h"

namespace veldorin::fuzz {
namespace {

std::filesystem::path& scratch_folder() {
  static std::filesystem::path folder;
  return folder;
}

void remove_scratch_folder() {
  std::error_code ignored;
  if (!scratch_folder().empty()) std::filesystem::remove_all(scratch_folder(), ignored);
}

}  // namespace

void enter_scratch_folder() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "veldorin-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's inside `pattern` itself, so afterwards the string holds the real
  // folder name.
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
    std::perror("veldorin fuzz: no scratch folder");
    std::exit(1);
  }
  scratch_folder() = pattern;
  // Registered after the static path was constructed, so at exit the removal runs before that path
  // is destroyed.
  std::atexit(remove_scratch_folder);
}

void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) finding("cannot write the scratch file " + name);
}

platform::VirtualHost& fresh_program_state(bool with_screen) {
  // A host of its own for each input: its clock and its sound timeline start empty.
  static std::unique_ptr<platform::VirtualHost> host;
  // Detach the old host first: the next assignment destroys it.
  platform::set_host(nullptr);
  host = std::make_unique<platform::VirtualHost>();
  platform::set_host(host.get());
  reset_program_state();
  if (with_screen) open_screen(GRAPHICS_MODE);
  return *host;
}

void finding(const std::string& what) {
  std::fprintf(stderr, "veldorin fuzz finding: %s\n", what.c_str());
  // abort skips the atexit handler, so the scratch folder stays on disk after a finding.
  std::abort();
}

}  // namespace veldorin::fuzz

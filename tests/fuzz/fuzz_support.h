// What every fuzz target shares: a scratch folder of its own process as the current directory
// (the loaders read from there), a virtual host, and the one way to report a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/virtual/virtual_host.h"

namespace veldorin::fuzz {

// Makes a fresh folder under the temporary directory the current one, removed again when the
// process ends normally. Each process of a parallel run (-jobs, -fork) has its own.
void enter_scratch_folder();

// Writes `size` bytes as the file `name` in the current folder, replacing it.
void write_file(const std::string& name, const std::uint8_t* data, std::size_t size);

// Back to the state at program start on a new virtual host, its clock at 0, with the screen in
// its graphics mode when `with_screen` is set. The host lasts until the next call.
platform::VirtualHost& fresh_program_state(bool with_screen);

// Something the code must never do happened: the fuzzer keeps the input that led here.
[[noreturn]] void finding(const std::string& what);

}  // namespace veldorin::fuzz

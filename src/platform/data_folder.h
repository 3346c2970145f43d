// Where the show finds its five data files. It reads them from its current folder; a program
// given no folder of its own runs in the current one when that holds any of the files (under any
// case of their names), and otherwise in the installed data folder, share/veldorin beside the
// installed program, when there is one.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace veldorin::platform {

inline constexpr std::array<std::string_view, 5> DATA_FILE_NAMES = {
    "VELD1.GFX", "VELD2.GFX", "VELDV1.PAL", "VELDV2.PAL", "VELDV3.PAL"};

// Whether `folder` holds a data file: under its exact name, or (any_case) under any case of it.
bool holds_data_files(const std::filesystem::path& folder, bool any_case);

// share/veldorin beside the folder of `program` (…/bin/veldorin gives …/share/veldorin) when it
// holds the data files.
std::optional<std::filesystem::path> installed_data_folder(const std::filesystem::path& program);

// The running program's own file, as the system knows it (empty when it cannot be told).
std::filesystem::path running_program();

struct DataFolderChoice {
  std::filesystem::path folder;
  bool installed = false;  // the current folder held none of the files
};
DataFolderChoice choose_data_folder(const std::filesystem::path& current,
                                    const std::optional<std::filesystem::path>& installed);

// Makes the data folder the current one: `given` when there is one, otherwise the folder the
// rule above chooses, which is said in one line on `err` when it is the installed one and
// `tell_installed` asks (a program started at every login, such as a screen saver, would write
// that line into the session's log each time). False (after one line on `err`) when the folder
// cannot be entered.
bool enter_data_folder(std::string_view program, const std::optional<std::string>& given,
                       std::ostream& err, bool tell_installed = true);

// The names in `folder` that are `name` under another case, in order (a file copied from a
// medium that keeps no case arrives as "veld1.gfx").
std::vector<std::string> names_in_other_case(const std::filesystem::path& folder,
                                             std::string_view name);

// Whether `a` and `b` name one file: the same device and inode, or, while either is not there yet,
// the same place once links are followed. Character devices (/dev/null, a terminal) are never the
// same file: writing one replaces nothing.
bool names_same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The data file in the current folder (the folder the show reads) that an output at `output`
// would replace, or the folder itself, as the message names it ("the data file VELD2.GFX in
// /home/me/show", "the data folder /home/me/show"); empty when it names none of them. A palette
// not there yet counts too: the show makes it.
std::string data_input_named_by(const std::filesystem::path& output);

}  // namespace veldorin::platform

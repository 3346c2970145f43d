/*
 * Settles which folder the data files are read from and makes it the process's current one, so
 * that relative names resolve there afterwards. A given folder is taken as it stands; otherwise
 * the current folder is weighed against one derived from the running program's path. The other
 * functions compare names and files on disk, to find a name held under another case or an output
 * that would land on an input.
 */
#include "platform/data_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace veldorin::platform {
namespace fs = std::filesystem;
namespace {

bool same_but_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal takes no end for b and would read past a
  // shorter one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

bool is_data_file_name(std::string_view name, bool any_case) {
  return std::any_of(DATA_FILE_NAMES.begin(), DATA_FILE_NAMES.end(), [&](std::string_view data) {
    return any_case ? same_but_case(name, data) : name == data;
  });
}

}  // namespace

bool holds_data_files(const fs::path& folder, bool any_case) {
  std::error_code error;
  // A folder that is missing or cannot be read ends the loop at once and so counts as holding
  // none.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (is_data_file_name(it->path().filename().string(), any_case)) return true;
  }
  return false;
}

std::optional<fs::path> installed_data_folder(const fs::path& program) {
  if (program.empty()) return std::nullopt;
  const fs::path folder = program.parent_path().parent_path() / "share" / "veldorin";
  // Exact names are required here, while choose_data_folder accepts any case in the current
  // folder.
  if (!holds_data_files(folder, false)) return std::nullopt;
  return folder;
}

fs::path running_program() {
  std::error_code error;
  // This link exists on Linux; where it cannot be read, the empty path makes installed_data_folder
  // answer with none.
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program;
}

DataFolderChoice choose_data_folder(const fs::path& current,
                                    const std::optional<fs::path>& installed) {
  // A folder that holds any of the files under another case is meant as the data folder: it
  // stays, and the file that then fails is told with the name the folder holds.
  if (installed && !holds_data_files(current, true)) return {*installed, true};
  return {current, false};
}

bool enter_data_folder(std::string_view program, const std::optional<std::string>& given,
                       std::ostream& err, bool tell_installed) {
  std::error_code error;
  fs::path folder;
  if (given) {
    folder = *given;
  } else {
    const fs::path current = fs::current_path(error);
    if (error) {
      err << program << ": cannot tell the current folder: " << error.message() << "\n";
      return false;
    }
    const DataFolderChoice choice =
        choose_data_folder(current, installed_data_folder(running_program()));
    // The current folder stays, so there is nothing to enter or to tell.
    if (!choice.installed) return true;
    folder = choice.folder;
    if (tell_installed) {
      err << program << ": no data files in " << current.string() << "; the show runs in "
          << folder.string() << ", the installed data folder\n";
    }
  }
  fs::current_path(folder, error);
  if (error) {
    err << program << ": cannot enter " << folder.string() << ": " << error.message() << "\n";
    return false;
  }
  return true;
}

std::vector<std::string> names_in_other_case(const fs::path& folder, std::string_view name) {
  std::vector<std::string> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string entry = it->path().filename().string();
    if (entry != name && same_but_case(entry, name)) found.push_back(entry);
  }
  // A directory is listed in no fixed order, so sorting keeps the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

bool names_same_file(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  const bool a_there = ::stat(a.c_str(), &sa) == 0, b_there = ::stat(b.c_str(), &sb) == 0;
  // This comes before the inode comparison, which would match /dev/null with itself. Testing a
  // alone is enough: if only b is a device, the inode comparison tells them apart.
  if (a_there && S_ISCHR(sa.st_mode)) return false;
  if (a_there && b_there) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (a_there != b_there) return false;
  std::error_code error;
  // With neither file there, paths are compared instead: "VELDV1.PAL" and "./VELDV1.PAL" both
  // resolve to the same absolute path.
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, error), error);
  if (error) return false;
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, error), error);
  return !error && pa == pb;
}

std::string data_input_named_by(const fs::path& output) {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  // An unknown current folder gives the same empty answer as an output that matches nothing.
  if (error) return {};
  if (names_same_file(output, folder)) return "the data folder " + folder.string();
  for (const std::string_view name : DATA_FILE_NAMES) {
    if (names_same_file(output, folder / name)) {
      return "the data file " + std::string(name) + " in " + folder.string();
    }
  }
  return {};
}

}  // namespace veldorin::platform

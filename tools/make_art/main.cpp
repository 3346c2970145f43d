// make_art: draws the show's two pictures and three palettes and writes the five data files
// into a folder, or, with --preview, pictures of the screen in each phase of the show.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "art_files.h"
#include "icon.h"
#include "platform/option_reader.h"
#include "preview.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: make_art DIR            write VELD1.GFX, VELD2.GFX, VELDV1..3.PAL into DIR\n"
               "       make_art --preview DIR  write PNG pictures of every phase into DIR\n"
               "       make_art --icons DIR    write the icon at every size into DIR\n");
  return 2;
}

int write_data(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "make_art: cannot create %s: %s\n", dir.c_str(), error.message().c_str());
    return 1;
  }
  for (const auto& file : veldorin::art::make_data_files()) {
    const auto path = std::filesystem::path(dir) / file.name;
    // Write beside the target and rename, so a half-written file never stands in its place.
    const auto temporary = std::filesystem::path(path.string() + ".part");
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(file.bytes.data()),
                static_cast<std::streamsize>(file.bytes.size()));
      if (!out) {
        std::fprintf(stderr, "make_art: cannot write %s\n", temporary.string().c_str());
        return 1;
      }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
      std::fprintf(stderr, "make_art: cannot write %s: %s\n", path.string().c_str(),
                   error.message().c_str());
      return 1;
    }
  }
  return 0;
}

// What the command line asks for: the data files into a folder, or the previews, or the icons.
struct Command {
  std::vector<std::string> folders;
  std::optional<std::string> preview_dir;
  std::optional<std::string> icons_dir;
};

using Option = veldorin::platform::Option<Command>;

constexpr Option OPTIONS[] = {
    {"--preview", "DIR", "write PNG pictures of every phase into DIR",
     [](Command& c, const std::string& v, std::string&) {
       c.preview_dir = v;
       return true;
     }},
    {"--icons", "DIR", "write the icon at every size into DIR",
     [](Command& c, const std::string& v, std::string&) {
       c.icons_dir = v;
       return true;
     }},
};

}  // namespace

int main(int argc, char** argv) {
  Command command;
  std::string error;
  // A mistake on the command line is told as the show's programs tell theirs.
  if (!veldorin::platform::read_options<Command>(OPTIONS, argc, argv, command, error,
                                                 &command.folders)) {
    std::fprintf(stderr, "make_art: %s\n", error.c_str());
    return usage();
  }
  const int asked = static_cast<int>(command.folders.size()) + (command.preview_dir ? 1 : 0) +
                    (command.icons_dir ? 1 : 0);
  if (asked != 1) {
    std::fprintf(
        stderr, "make_art: %s\n",
        asked == 0 ? "no folder given" : "one folder at a time: DIR, --preview DIR or --icons DIR");
    return usage();
  }
  if (command.preview_dir) {
    if (veldorin::art::write_previews(*command.preview_dir)) return 0;
    std::fprintf(stderr, "make_art: cannot write the previews into %s\n",
                 command.preview_dir->c_str());
    return 1;
  }
  if (command.icons_dir) {
    if (veldorin::art::write_icons(*command.icons_dir)) return 0;
    std::fprintf(stderr, "make_art: cannot write the icons into %s\n", command.icons_dir->c_str());
    return 1;
  }
  return write_data(command.folders.front());
}

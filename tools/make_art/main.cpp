// make_art: draws the show's two pictures and three palettes and writes the five data files
// into a folder, or, with --preview, pictures of the screen in each phase of the show.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "art_files.h"
#include "icon.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && argv[1][0] != '-') return write_data(argv[1]);
  if (argc == 3 && std::string(argv[1]) == "--preview") {
    if (veldorin::art::write_previews(argv[2])) return 0;
    std::fprintf(stderr, "make_art: cannot write the previews into %s\n", argv[2]);
    return 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--icons") {
    if (veldorin::art::write_icons(argv[2])) return 0;
    std::fprintf(stderr, "make_art: cannot write the icons into %s\n", argv[2]);
    return 1;
  }
  // A mistake on the command line is told as the show's programs tell theirs.
  if (argc >= 2 && argv[1][0] == '-') {
    const std::string option = argv[1];
    if (option != "--preview" && option != "--icons") {
      std::fprintf(stderr, "make_art: unknown option '%s'\n", option.c_str());
    } else if (argc == 2) {
      std::fprintf(stderr, "make_art: option '%s' needs a value\n", option.c_str());
    }
  }
  return usage();
}

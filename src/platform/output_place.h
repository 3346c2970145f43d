// The pieces every output of the programs shares when it takes the place of a file: what stands
// at its name now (a plain file to replace, or a FIFO or device written directly), the hidden name
// it is written under (fitting the folder's longest name), the mode and owner of the file it
// replaces, which the new one keeps, and the write of every byte.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace veldorin::platform {

// `name` cut, at a whole character, so that the hidden name made from it ("." name ".XXXXXX"
// suffix) fits the longest name `folder` takes: a legal name of 248 bytes or more is written like
// any other.
std::string name_fitting_hidden(const std::string& folder, const std::string& name,
                                const std::string& suffix);

// Makes a new hidden file in `folder` for `name`: "." name ".XXXXXX" suffix, the name cut to fit
// (name_fitting_hidden), with the mode any new file of the programs gets (readable by others as
// the umask allows, not private). Its descriptor, open to write, with its name in `hidden`; -1
// with errno when the folder cannot be written.
int make_hidden_file(const std::string& folder, const std::string& name, const std::string& suffix,
                     std::string& hidden);

// Gives the file open as `fd` the mode of `replaced`, and its owner and group where the process
// may (root may give a file away; anyone else keeps the group if they are in it). False with errno
// when the mode cannot be set.
bool keep_mode_and_owner(int fd, const struct stat& replaced);

// Why a plain file at an output's name is not replaced without being asked: it is read-only, or
// the user may not write it (root is held to the mode bits too). Empty when it may be replaced.
std::string refusal_to_replace(const std::string& path, const struct stat& st);

// The folder a file is in: "." for a bare name.
std::string folder_of(const std::string& path);

// The file `path` names, followed through links; where it names nothing yet, the place it would
// be (absolute, the links of its folders followed).
std::string followed_path(const std::string& path);

// What stands at the file an output writes (links followed).
struct OutputTarget {
  bool direct = false;      // a FIFO or a device, which cannot be replaced: written in place
  bool replacing = false;   // a plain file, which the new one replaces
  struct stat replaced {};  // what that file was
  std::string refusal;      // why that file is not replaced unasked (refusal_to_replace), or empty
};
// False with the reason in `why` when no output can go there: a folder, or a name the system
// cannot look at.
bool look_at_target(const std::string& target, OutputTarget& found, std::string& why);

// Opens a FIFO or a device to write, waiting for a FIFO's reader as any writer into one does. The
// descriptor, or -1 with errno.
int open_direct(const std::string& target);

// Every byte, or false with errno set.
bool write_all(int fd, const char* bytes, std::size_t size);

}  // namespace veldorin::platform

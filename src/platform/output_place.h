// The pieces every output of the programs shares when it takes the place of a file: the hidden
// name it is written under (fitting the folder's longest name), and the mode and owner of the file
// it replaces, which the new one keeps.
#pragma once

#include <sys/stat.h>

#include <string>

namespace veldorin::platform {

// `name` cut, at a whole character, so that the hidden name made from it ("." name ".XXXXXX"
// suffix) fits the longest name `folder` takes: a legal name of 248 bytes or more is written like
// any other.
std::string name_fitting_hidden(const std::string& folder, const std::string& name,
                                const std::string& suffix);

// Gives the file open as `fd` the mode of `replaced`, and its owner and group where the process
// may (root may give a file away; anyone else keeps the group if they are in it). False with errno
// when the mode cannot be set.
bool keep_mode_and_owner(int fd, const struct stat& replaced);

// Why a plain file at an output's name is not replaced without being asked: it is read-only, or
// the user may not write it (root is held to the mode bits too). Empty when it may be replaced.
std::string refusal_to_replace(const std::string& path, const struct stat& st);

}  // namespace veldorin::platform

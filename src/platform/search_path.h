// The folders a program name is looked up in. Only absolute entries of PATH count: an empty or
// relative one would find a program by the folder the process happens to be in, and the show
// works in its data folder, which anyone who hands out the data files may fill.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veldorin::platform {

// The absolute entries of `path` (a PATH value), in order, each once.
std::vector<std::string> absolute_path_entries(std::string_view path);

// PATH for this process with only its absolute entries, so that whatever a library starts by name
// later (a message bus launched on demand, a sound server) is never found through the current
// folder. With none left it becomes the system's own default, as an unset PATH would search.
// Before any other thread starts: it changes the environment.
void keep_absolute_path_entries();

}  // namespace veldorin::platform

// The carol feeder and the finale.
#pragma once

#include <string_view>

namespace veldorin {

inline constexpr std::string_view FIRST_CAROL_OPENING = "mbT60o3g8.a16g8e4.g8.a16g8e4.";
inline constexpr std::string_view SECOND_CAROL_OPENING = "t100mbmlo2l4 mng mlg2dg a2d2 bab>c <b2a";

void carol_feeder();
void run_finale();

}  // namespace veldorin

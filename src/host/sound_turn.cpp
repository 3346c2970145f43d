/*
 * Keeps one set of sound calls for host/, replaced whole at each registration; a call left null
 * gets the answer of a sound that does nothing.
 */
#include "host/sound_turn.h"

namespace veldorin {
namespace {

SoundTurn registered_turn;

}  // namespace

void on_sound_turn(const SoundTurn& turn) {
  registered_turn = turn;
}

bool sound_event_due() {
  return registered_turn.event_due != nullptr && registered_turn.event_due();
}

platform::Cycles next_sound_moment() {
  return registered_turn.next_change != nullptr ? registered_turn.next_change() : platform::NEVER;
}

void silence_sound() {
  if (registered_turn.stop != nullptr) registered_turn.stop();
}

}  // namespace veldorin

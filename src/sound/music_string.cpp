#include "sound/music_string.h"

#include <algorithm>
#include <cstddef>

#include "host/errors.h"
#include "host/idle.h"
#include "sound/tone_queue.h"

namespace veldorin {
namespace {

MusicState state;

constexpr int END = -1;
constexpr int MAX_DIGITS = 5;

[[noreturn]] void illegal() {
  raise_error(ERR_ILLEGAL_FUNCTION_CALL);
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
bool is_letter(int c) {
  return c >= 'A' && c <= 'Z';
}

// Reads a string left to right, skipping blanks wherever they stand and folding lower case.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  int next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    if (pos_ >= text_.size()) return END;
    const auto c = static_cast<unsigned char>(text_[pos_++]);
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
  }

  // Steps back over the one character just read (never over a blank before it).
  void back() { --pos_; }

  // Decimal digits, the first of which is the next character. At most five; a fifth digit
  // followed by anything raises the error. A ";" ending the number is consumed.
  std::int32_t digits() {
    std::int32_t value = 0;
    int count = 0;
    for (;;) {
      const int c = next();
      if (c == END) return value;
      if (count == MAX_DIGITS) illegal();
      if (!is_digit(c)) {
        if (c != ';') back();
        return value;
      }
      value = value * 10 + (c - '0');
      ++count;
    }
  }

  // The number after N, O, P, T and L: a letter or the end means none was given; "+" is skipped
  // and "-" negates; any other character gives 0 and is left for the next command. A variable
  // reference ("=") is not offered.
  std::int32_t command_number() {
    int c = next();
    if (c == END || is_letter(c)) illegal();
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      c = next();
      if (c == END || is_letter(c)) illegal();
    }
    if (c == '=') illegal();
    std::int32_t value = 0;
    if (is_digit(c)) {
      back();
      value = digits();
    } else if (c != ';') {
      back();
    }
    return negative ? -value : value;
  }

  // The length after a note letter: no digits give 0 (the default length).
  std::int32_t note_length() {
    const int c = next();
    if (c == END || c == ';') return 0;
    if (c == '=') illegal();
    back();
    return is_digit(c) ? digits() : 0;
  }

  int dots() {
    int count = 0;
    for (;;) {
      const int c = next();
      if (c == '.') {
        ++count;
        continue;
      }
      if (c != END) back();
      return count;
    }
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// What one call of play_music keeps while it reads.
struct Call {
  bool note_queued = false;  // a record of kind note went in during this call
};

struct Piece {
  ToneKind kind;
  std::uint16_t units;
  std::int16_t frequency;
};

std::int32_t checked(std::int32_t value, std::int32_t low, std::int32_t high) {
  if (value < low || value > high) illegal();
  return value;
}

// Queues one note or rest of `length` with `dots`: its sounding record and, unless it is legato or
// a rest, the silent gap after it. When the queue is full the note is tried again once the
// sequencer has made room, without queuing any record twice.
void queue_note(Call& call, std::int16_t frequency, std::int32_t length, int dot_count) {
  const std::int32_t whole = WHOLE_NOTE_UNITS / (std::int32_t{state.tempo} * length);
  std::int32_t total = whole;
  std::int32_t add = whole;
  for (int i = 0; i < dot_count; ++i) {
    add /= 2;
    total += add;
  }
  Piece pieces[2];
  int piece_count = 0;
  auto piece = [&](ToneKind kind, std::int32_t units, std::int16_t f) {
    pieces[piece_count++] = {kind, static_cast<std::uint16_t>(std::min<std::int32_t>(units, 65535)),
                             f};
  };
  if (frequency == 0 || state.articulation == Articulation::legato) {
    piece(ToneKind::note, total, frequency);
  } else {
    const bool normal = state.articulation == Articulation::normal;
    const std::int32_t sounding = normal ? 7 * total / 8 : 3 * total / 4;
    const std::int32_t gap = normal ? total / 8 : total / 4;
    piece(ToneKind::note, std::max<std::int32_t>(sounding, 1), frequency);
    if (gap != 0) piece(ToneKind::gap, gap, 0);
  }

  int next = 0;
  bool first_retry = true;
  while (next < piece_count) {
    const Piece& p = pieces[next];
    const EnqueueResult result = enqueue_tone(p.kind, p.units, p.frequency);
    if (result == EnqueueResult::ok) {
      if (p.kind == ToneKind::note) call.note_queued = true;
      ++next;
      continue;
    }
    if (result == EnqueueResult::bad_frequency) illegal();
    // Full: make sure the sequencer runs, then wait for room. No event is delivered meanwhile.
    if (first_retry ? call.note_queued : !queue_busy()) start_sequencer();
    first_retry = false;
    idle_pass(WATCH_SOUND);
  }
}

// Semitone of a note letter, counted from C = 1.
int letter_semitone(int letter) {
  static constexpr int SEMITONES[7] = {10, 12, 1, 3, 5, 6, 8};  // A B C D E F G
  return SEMITONES[letter - 'A'];
}

void play_letter(Reader& r, Call& call, int letter) {
  int semitone = letter_semitone(letter);
  const int sign = r.next();
  if (sign == '#' || sign == '+') {
    if (letter == 'B' || letter == 'E') illegal();
    ++semitone;
  } else if (sign == '-') {
    if (letter == 'C' || letter == 'F') illegal();
    --semitone;
  } else if (sign != END) {
    r.back();
  }
  std::int32_t length = r.note_length();
  if (length > 64) illegal();
  if (length == 0) length = state.default_length;
  const int dot_count = r.dots();
  queue_note(call, note_frequency(state.octave, semitone - 1), length, dot_count);
}

void play_numbered_note(Reader& r, Call& call) {
  const std::int32_t n = checked(r.command_number(), 0, 84);
  const int dot_count = r.dots();
  const std::int16_t frequency =
      n == 0 ? std::int16_t{0} : note_frequency((n - 1) / 12, (n - 1) % 12);
  queue_note(call, frequency, state.default_length, dot_count);
}

void play_rest(Reader& r, Call& call) {
  const std::int32_t length = checked(r.command_number(), 0, 64);
  const int dot_count = r.dots();
  if (length != 0) queue_note(call, 0, length, dot_count);
}

void set_mode(Reader& r) {
  switch (r.next()) {
    case 'F':
      set_music_mode(MusicMode::foreground);
      break;
    case 'B':
      set_music_mode(MusicMode::background);
      break;
    case 'L':
      state.articulation = Articulation::legato;
      break;
    case 'N':
      state.articulation = Articulation::normal;
      break;
    case 'S':
      state.articulation = Articulation::staccato;
      break;
    default:
      illegal();
  }
}

std::int16_t narrow(std::int32_t v) {
  return static_cast<std::int16_t>(v);
}

}  // namespace

std::int16_t note_frequency(int octave, int semitone) {
  const int value = OCTAVE6_FREQUENCIES[semitone];
  const int shift = 6 - octave;
  if (shift == 0) return static_cast<std::int16_t>(value);
  const int last_out = (value >> (shift - 1)) & 1;
  return static_cast<std::int16_t>((value >> shift) + last_out);
}

void play_music(std::string_view text) {
  Reader r(text);
  Call call;
  for (;;) {
    const int c = r.next();
    if (c == END) break;
    switch (c) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G':
        play_letter(r, call, c);
        break;
      case 'N':
        play_numbered_note(r, call);
        break;
      case 'P':
        play_rest(r, call);
        break;
      case 'O':
        state.octave = narrow(checked(r.command_number(), 0, 6));
        break;
      case '<':
        if (state.octave > 0) --state.octave;
        break;
      case '>':
        if (state.octave < 6) ++state.octave;
        break;
      case 'L':
        state.default_length = narrow(checked(r.command_number(), 1, 64));
        break;
      case 'T':
        state.tempo = narrow(checked(r.command_number(), 32, 255));
        break;
      case 'M':
        set_mode(r);
        break;
      // Sub-strings and numbers taken from the program's variables (X, "=") are not offered.
      default:
        illegal();
    }
  }
  // The string starts to sound as a whole.
  if (call.note_queued) start_sequencer();
  wait_foreground();
}

const MusicState& music_state() {
  return state;
}

void reset_music_state() {
  state = MusicState{};
}

}  // namespace veldorin

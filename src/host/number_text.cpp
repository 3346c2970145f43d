#include "host/number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

#include "host/errors.h"

namespace veldorin {
namespace {

bool is_number_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int digit_value(char c, int radix) {
  int v = -1;
  const char u = upper(c);
  if (is_decimal_digit(u)) v = u - '0';
  if (u >= 'A' && u <= 'F') v = u - 'A' + 10;
  return v < radix ? v : -1;
}

enum class Mark { NONE, INT16, INT32, SINGLE, DOUBLE };

Mark mark_of(char c) {
  switch (c) {
    case '%':
      return Mark::INT16;
    case '&':
      return Mark::INT32;
    case '!':
      return Mark::SINGLE;
    case '#':
      return Mark::DOUBLE;
    default:
      return Mark::NONE;
  }
}

// A decimal number with its blanks taken out, in the plain form the standard converters read.
struct DecimalForm {
  bool negative = false;
  std::string digits;  // mantissa digits and at most one point, then "e", sign and exponent digits
  bool has_point = false;
  bool has_exponent = false;
  long decimal_order = 0;  // roughly log10 of the magnitude; tells overflow from underflow
};

class Scanner {
 public:
  Scanner(std::string_view text, std::size_t start) : text_(text), pos_(start) {}

  ScannedNumber scan() {
    const std::size_t start = pos_;
    pos_ = skip_blanks(pos_);
    ScannedNumber result;
    if (peek() == '&') {
      result = scan_based();
    } else {
      result = scan_decimal();
    }
    if (!result.found) result = ScannedNumber{false, start, 0.0, 0.0F};
    return result;
  }

 private:
  char at(std::size_t p) const { return p < text_.size() ? text_[p] : '\0'; }
  char peek() const { return at(pos_); }

  std::size_t skip_blanks(std::size_t p) const {
    while (p < text_.size() && is_number_blank(text_[p])) ++p;
    return p;
  }

  // &H..., &O... or & followed by octal digits. Blanks are not allowed inside these forms.
  ScannedNumber scan_based() {
    std::size_t p = pos_ + 1;
    int radix = 8;
    if (upper(at(p)) == 'H') {
      radix = 16;
      ++p;
    } else if (upper(at(p)) == 'O') {
      ++p;
    }
    double value = 0.0;
    const std::size_t first_digit = p;
    while (digit_value(at(p), radix) >= 0) {
      value = value * radix + digit_value(at(p), radix);
      ++p;
    }
    if (p == first_digit) return {};
    if (std::isinf(value)) raise_error(ERR_OVERFLOW);
    const Mark mark = mark_of(at(p));
    if (mark != Mark::NONE) ++p;
    if (mark == Mark::INT16 && value > 32767.0) raise_error(ERR_TYPE_MISMATCH);
    return finish_whole(value, mark, p);
  }

  ScannedNumber scan_decimal() {
    DecimalForm form;
    std::size_t p = pos_;
    if (at(p) == '+' || at(p) == '-') {
      form.negative = at(p) == '-';
      p = skip_blanks(p + 1);
    }
    std::size_t end = p;
    int mantissa_digits = 0;
    long leading_zeros_after_point = 0;
    long integer_digits = 0;  // significant digits before the point
    bool significant = false;
    for (;;) {
      const char c = at(p);
      if (is_decimal_digit(c)) {
        form.digits += c;
        ++mantissa_digits;
        if (c != '0') significant = true;
        if (!form.has_point && significant) ++integer_digits;
        if (form.has_point && !significant) ++leading_zeros_after_point;
        end = p + 1;
        p = skip_blanks(p + 1);
      } else if (c == '.' && !form.has_point) {
        form.digits += '.';
        form.has_point = true;
        end = p + 1;
        p = skip_blanks(p + 1);
      } else {
        break;
      }
    }
    if (mantissa_digits == 0) return {};
    form.decimal_order = integer_digits > 0 ? integer_digits - 1 : -(leading_zeros_after_point + 1);

    // An exponent counts only when at least one digit follows the letter and its sign.
    if (upper(at(p)) == 'E' || upper(at(p)) == 'D') {
      std::size_t q = skip_blanks(p + 1);
      std::string exponent = "e";
      bool exponent_negative = false;
      if (at(q) == '+' || at(q) == '-') {
        exponent_negative = at(q) == '-';
        exponent += at(q);
        q = skip_blanks(q + 1);
      }
      long exponent_value = 0;
      std::size_t exponent_end = q;
      bool any = false;
      while (is_decimal_digit(at(q))) {
        exponent += at(q);
        if (exponent_value < 100000) exponent_value = exponent_value * 10 + (at(q) - '0');
        any = true;
        exponent_end = q + 1;
        q = skip_blanks(q + 1);
      }
      if (any) {
        form.digits += exponent;
        form.has_exponent = true;
        form.decimal_order += exponent_negative ? -exponent_value : exponent_value;
        end = exponent_end;
        p = q;
      }
    }

    const Mark mark = mark_of(at(p));
    if (mark != Mark::NONE) end = p + 1;
    const bool whole_form = !form.has_point && !form.has_exponent;
    if ((mark == Mark::INT16 || mark == Mark::INT32) && !whole_form) {
      raise_error(ERR_TYPE_MISMATCH);
    }

    const std::optional<double> wide = convert<double>(form);
    if (!wide) raise_error(ERR_OVERFLOW);
    if (mark == Mark::INT16 && (*wide < -32768.0 || *wide > 32767.0)) {
      raise_error(ERR_TYPE_MISMATCH);
    }
    if (mark == Mark::NONE) return ScannedNumber{true, end, *wide, convert<float>(form)};
    if (mark == Mark::SINGLE) {
      const std::optional<float> narrow = convert<float>(form);
      if (!narrow) raise_error(ERR_OVERFLOW);
      return ScannedNumber{true, end, static_cast<double>(*narrow), narrow};
    }
    if (mark == Mark::DOUBLE) return ScannedNumber{true, end, *wide, narrow_from(*wide)};
    return finish_whole(*wide, mark, end);
  }

  // Numbers with an integer mark or in hex or octal are whole; the marks that name a real narrow
  // or keep them.
  static ScannedNumber finish_whole(double value, Mark mark, std::size_t end) {
    if (mark == Mark::INT32 && (value < -2147483648.0 || value > 2147483647.0)) {
      raise_error(ERR_OVERFLOW);
    }
    if (mark == Mark::SINGLE) {
      const std::optional<float> narrow = narrow_from(value);
      if (!narrow) raise_error(ERR_OVERFLOW);
      return ScannedNumber{true, end, static_cast<double>(*narrow), narrow};
    }
    return ScannedNumber{true, end, value, narrow_from(value)};
  }

  static std::optional<float> narrow_from(double value) {
    const float narrow = static_cast<float>(value);
    if (std::isinf(narrow)) return std::nullopt;
    return narrow;
  }

  // The real nearest to the written number; empty when it lies beyond the type's range. A number
  // too small for the type becomes zero.
  template <typename Real>
  static std::optional<Real> convert(const DecimalForm& form) {
    Real value{};
#if defined(__cpp_lib_to_chars)
    const char* first = form.digits.data();
    const char* last = first + form.digits.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    const bool out_of_range = ec == std::errc::result_out_of_range;
#else
    // A library without the floating-point from_chars (the web build's): strtof and strtod round
    // to nearest as well; a result that only became a denormal still counts.
    errno = 0;
    if constexpr (std::is_same_v<Real, float>) {
      value = std::strtof(form.digits.c_str(), nullptr);
    } else {
      value = std::strtod(form.digits.c_str(), nullptr);
    }
    const bool out_of_range = errno == ERANGE && (std::isinf(value) || value == Real{0});
#endif
    if (out_of_range) {
      if (form.decimal_order >= 0) return std::nullopt;
      value = Real{0};
    }
    return form.negative ? -value : value;
  }

  std::string_view text_;
  std::size_t pos_;
};

}  // namespace

ScannedNumber scan_number(std::string_view text, std::size_t start) {
  return Scanner(text, start).scan();
}

}  // namespace veldorin

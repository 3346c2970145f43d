/*
 * Checks how text records are split into items and read as 16-bit integers, 32-bit reals or
 * strings. A DataList holds the records and a table of labels; a DataReader walks it, moving on
 * after a good read and staying put after a failed one. The free functions do the same over the
 * show's own list through one shared pointer, which is why their test resets it before and after
 * use. The last tests cover the helpers that take a number or a part from a plain string.
 */
#include "host/data_list.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "host/errors.h"

namespace veldorin {
namespace {

// The cast selects the integer alternative of the variant. Values held in different alternatives
// never compare equal, so an expected i16(35) also checks that the reader returned the right type,
// not just the right number.
DataValue i16(int v) {
  return DataValue{static_cast<std::int16_t>(v)};
}
DataValue single(float v) {
  return DataValue{v};
}
DataValue text(const char* v) {
  return DataValue{std::string(v)};
}

std::string describe(const DataValue& v) {
  if (const auto* i = std::get_if<std::int16_t>(&v)) return "int16 " + std::to_string(*i);
  if (const auto* f = std::get_if<float>(&v)) return "single " + std::to_string(*f);
  return "string \"" + std::get<std::string>(v) + "\"";
}

// Runs f and turns its outcome into a number: the RunTimeError's number, or 0 when f returns
// normally. Other exceptions pass through and fail the test.
template <typename F>
int error_of(F&& f) {
  try {
    f();
  } catch (const RunTimeError& e) {
    return e.number;
  }
  return 0;
}

// One item and the result of reading it as the given kind. With error 0 the value is compared with
// expected; otherwise expected is ignored and left empty.
struct ItemCase {
  const char* item;
  DataKind kind;
  DataValue expected;
  int error = 0;
};

// Each item stands alone in a record, behind the blank every record of the show begins with.
TEST(DataList, ReadsEachItemFormIntoEachKind) {
  using enum DataKind;
  // Blanks inside a decimal number are dropped, so "3 2" is 32, but "&H1 0" is a syntax error.
  // Integers round halves to even: -32768.5 gives -32768 and fits, while -32768.6 would give
  // -32769 and overflows. "&HFFFF" counts as 65535, not -1, and overflows too. A suffix is checked
  // before the target kind: "40000%" is a type mismatch even when read as a real, because %
  // demands a whole number within 16 bits.
  const ItemCase cases[] = {
      {"35", INT16, i16(35)},
      {"35", SINGLE, single(35.0F)},
      {"35", STRING, text("35")},
      {"2.5", INT16, i16(2)},
      {"3.5", INT16, i16(4)},
      {"-2.5", INT16, i16(-2)},
      {"-32768.5", INT16, i16(-32768)},
      {"32767.4", INT16, i16(32767)},
      {"40000", SINGLE, single(40000.0F)},
      {"", INT16, i16(0)},
      {"   ", SINGLE, single(0.0F)},
      {"+7", INT16, i16(7)},
      {"- 5", INT16, i16(-5)},
      {"3 2", INT16, i16(32)},
      {"3\r\n2\t0", INT16, i16(320)},
      {".5", SINGLE, single(0.5F)},
      {"1.", INT16, i16(1)},
      {"1e2", INT16, i16(100)},
      {"1 D 2", INT16, i16(100)},
      {"1.5E+1", INT16, i16(15)},
      {"250e-1", INT16, i16(25)},
      {"0.1", SINGLE, single(0.1F)},
      {"1.5e-3", SINGLE, single(1.5e-3F)},
      {"16777217", SINGLE, single(16777216.0F)},
      // Just above the midpoint of two 32-bit reals: rounding through a 64-bit real would tie.
      {"1.0000000596046447753906251", SINGLE, single(1.00000011920928955078125F)},
      {"3.4028235e38", SINGLE, single(FLT_MAX)},
      {"1e-50", SINGLE, single(0.0F)},
      {"&H7fff", INT16, i16(32767)},
      {"&h1F", INT16, i16(31)},
      {"&HFF", SINGLE, single(255.0F)},
      {"&O17", INT16, i16(15)},
      {"&o17", INT16, i16(15)},
      {"&17", INT16, i16(15)},
      {"12%", INT16, i16(12)},
      {"-32768%", INT16, i16(-32768)},
      {"12 %", INT16, i16(12)},
      {"100000&", SINGLE, single(100000.0F)},
      {"&HFF%", INT16, i16(255)},
      {"2.5!", INT16, i16(2)},
      {"0.1#", SINGLE, single(0.1F)},
      {"7#", INT16, i16(7)},
      {"ab  ", STRING, text("ab")},
      {"\t x y ", STRING, text("x y")},
      {"\"a,b\"", STRING, text("a,b")},
      {"\" a \"  ", STRING, text(" a ")},
      {"\"open", STRING, text("open")},
      {"", STRING, text("")},
      {"40000", INT16, {}, ERR_OVERFLOW},
      {"32767.5", INT16, {}, ERR_OVERFLOW},
      {"-32768.6", INT16, {}, ERR_OVERFLOW},
      {"&HFFFF", INT16, {}, ERR_OVERFLOW},
      {"1e39", SINGLE, {}, ERR_OVERFLOW},
      {"1e400", INT16, {}, ERR_OVERFLOW},
      {"3000000000&", SINGLE, {}, ERR_OVERFLOW},
      {"G4", INT16, {}, ERR_SYNTAX},
      {"4G", SINGLE, {}, ERR_SYNTAX},
      {"1.2.3", INT16, {}, ERR_SYNTAX},
      {"1E", INT16, {}, ERR_SYNTAX},
      {"1e+", INT16, {}, ERR_SYNTAX},
      {"-", INT16, {}, ERR_SYNTAX},
      {".", SINGLE, {}, ERR_SYNTAX},
      {"&H", INT16, {}, ERR_SYNTAX},
      {"&8", INT16, {}, ERR_SYNTAX},
      {"&H1 0", INT16, {}, ERR_SYNTAX},
      {"-&H10", INT16, {}, ERR_SYNTAX},
      {"\"5\"", INT16, {}, ERR_SYNTAX},
      {"\"ab\"c", STRING, {}, ERR_SYNTAX},
      {"1.5%", INT16, {}, ERR_TYPE_MISMATCH},
      {"1E2%", INT16, {}, ERR_TYPE_MISMATCH},
      {"40000%", SINGLE, {}, ERR_TYPE_MISMATCH},
      {"&H8000%", INT16, {}, ERR_TYPE_MISMATCH},
      {"1.5&", SINGLE, {}, ERR_TYPE_MISMATCH},
      {"1d3&", INT16, {}, ERR_TYPE_MISMATCH},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(std::string("item [") + c.item + "]");
    const DataList list{{std::string(" ") + c.item}, {}};
    DataReader reader(list);
    if (c.error == 0) {
      const DataValue got = reader.read(c.kind);
      EXPECT_EQ(got, c.expected) << describe(got);
      // A good read must use up the item. Reading on as a string tests just that, since the record
      // held nothing else.
      EXPECT_EQ(error_of([&] { reader.read(DataKind::STRING); }), ERR_OUT_OF_DATA);
    } else {
      EXPECT_EQ(error_of([&] { reader.read(c.kind); }), c.error);
      // A failed read keeps its place: the same item is still there to be read as text.
      if (c.kind != DataKind::STRING) {
        // Items that failed as strings are left out because the same text would fail again, as
        // "ab" followed by c does.
        EXPECT_NO_THROW(reader.read(DataKind::STRING));
      }
    }
  }
}

TEST(DataList, WalksItemsAcrossRecordsFromLabels) {
  // A label names a record index, counted from 0. With four records, index 4 lies just past the
  // end.
  const DataList list{{" 1, 2", " 3,", " \"x\" ,y", ""},
                      {{"second", 1}, {"third", 2}, {"behind", 4}}};
  DataReader reader(list);
  // An unset pointer starts at the first record.
  EXPECT_EQ(reader.read_int16(), 1);
  EXPECT_EQ(reader.read_single(), 2.0F);
  EXPECT_EQ(reader.read_int16(), 3);
  // A comma that ends a record leaves an empty item behind it.
  EXPECT_EQ(reader.read_int16(), 0);
  EXPECT_EQ(reader.read_string(), "x");
  EXPECT_EQ(reader.read_string(), "y");
  EXPECT_EQ(reader.read_string(), "");  // the empty record holds one empty item
  // The end is lasting: a second read fails in the same way instead of starting over.
  EXPECT_EQ(error_of([&] { reader.read_int16(); }), ERR_OUT_OF_DATA);
  EXPECT_EQ(error_of([&] { reader.read_string(); }), ERR_OUT_OF_DATA);

  reader.restore("second");
  EXPECT_EQ(reader.read_int16(), 3);
  reader.restore("third");
  EXPECT_EQ(reader.read_string(), "x");
  reader.restore("behind");
  // Restoring to a label past the last record succeeds; the error comes with the first read. An
  // unknown label fails in restore itself.
  EXPECT_EQ(error_of([&] { reader.read_int16(); }), ERR_OUT_OF_DATA);
  EXPECT_EQ(error_of([&] { reader.restore("nowhere"); }), ERR_ILLEGAL_FUNCTION_CALL);
  reader.unset();
  EXPECT_EQ(reader.read_int16(), 1);
}

TEST(DataList, TheProgramPointerReadsTheShowListAndStartsUnset) {
  reset_data_list();
  EXPECT_EQ(read_data_item_single(), 32767.0F);
  EXPECT_EQ(read_data_item(DataKind::INT16), i16(262));
  reset_data_list();
  EXPECT_EQ(read_data_item_int16(), 32767);
  restore_data(MELODY_DATA);
  EXPECT_EQ(read_data_item_string(), "32767");
  // Leaves the shared pointer unset, so a later test in this process does not begin in the middle
  // of the melody data.
  reset_data_list();
}

// Unlike an item read, trailing text ends the number instead of raising a syntax error: "1E" gives
// 1 and "G" gives 0. Blanks are still skipped, so "12 34abc" gives 1234. A ! suffix rounds to a
// 32-bit real first, which is why "0.1!" equals 0.1F and not 0.1. A wrong suffix still raises an
// error, as "1.5%" shows.
TEST(DataList, NumericValueReadsTheNumberATextBeginsWith) {
  const struct {
    const char* s;
    double expected;
  } cases[] = {
      {"4", 4.0},       {"G", 0.0},         {"", 0.0},      {"  -1.5e1xyz", -15.0},
      {"&HFF,", 255.0}, {"12 34abc", 1234}, {"1E", 1.0},    {"1.2.3", 1.2},
      {"+", 0.0},       {"0.1", 0.1},       {"0.1!", 0.1F}, {"\r\n7", 7.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(numeric_value(c.s), c.expected);
  }
  EXPECT_EQ(error_of([] { numeric_value("1.5%"); }), ERR_TYPE_MISMATCH);
}

// A count beyond the length returns the whole text, and 0 returns an empty one. A negative count
// is an error, not zero.
TEST(DataList, LeftAndRightPartsCountCharacters) {
  const struct {
    const char* s;
    int n;
    const char* left;
    const char* right;
  } cases[] = {
      {"G4", 1, "G", "4"},      {"", 1, "", ""},        {"abc", 0, "", ""},
      {"abc", 5, "abc", "abc"}, {"abc", 2, "ab", "bc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.s) + " " + std::to_string(c.n));
    EXPECT_EQ(left_part(c.s, c.n), c.left);
    EXPECT_EQ(right_part(c.s, c.n), c.right);
  }
  EXPECT_EQ(error_of([] { left_part("abc", -1); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(error_of([] { right_part("abc", -1); }), ERR_ILLEGAL_FUNCTION_CALL);
}

}  // namespace
}  // namespace veldorin

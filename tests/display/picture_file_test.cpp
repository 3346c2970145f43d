/*
 * These tests write small picture files into a scratch directory, load them into integer arrays
 * with load_image_file, and compare the arrays byte for byte. Successful loads check where the
 * data lands, and one draws a loaded block on the screen. Failing loads check the error number and
 * what the array holds afterwards. The open file count is checked after most failures, so a load
 * that leaves its file open is noticed.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/blocks.h"
#include "host/file_access.h"
#include "screen_fixture.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace veldorin::testing {
namespace {

namespace fs = std::filesystem;

// The 7-byte header (marker, segment, offset, length) and then `data`; `extra` bytes follow.
std::vector<std::uint8_t> picture_bytes(std::size_t length, const std::vector<std::uint8_t>& data,
                                        std::uint8_t marker = 0xFD) {
  // The length is given apart from the data so that the header can promise more or fewer bytes
  // than follow. It is stored low byte first: 32004 becomes 0x04, 0x7D. Only 16 bits are kept.
  std::vector<std::uint8_t> out = {marker,
                                   0x00,
                                   0xA0,
                                   0x00,
                                   0x00,
                                   static_cast<std::uint8_t>(length & 0xFF),
                                   static_cast<std::uint8_t>(length >> 8)};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

class PictureFileTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    dir_ = make_scratch_dir("veldorin-pictures");
  }
  void TearDown() override {
    // Removing the directory's entries needs owner access to it, so that is added back first.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
    ScreenTest::TearDown();
  }

  std::string write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Copies the whole array, not just the loaded range, so that a comparison also catches stray
  // writes before or behind it.
  static std::vector<std::uint8_t> contents(const Int16Array& a) {
    return {a.bytes(), a.bytes() + a.size_bytes()};
  }

  fs::path dir_;
};

TEST_F(PictureFileTest, LoadsTheDataFromTheElementOnAndIgnoresWhatFollows) {
  Int16Array a;
  a.create(9);
  // No 0xFD marker: it is not examined. Two bytes behind the data are not part of it.
  const auto path = write_file("P.GFX", picture_bytes(5, {1, 2, 3, 4, 5, 6, 7}, 0x00));
  load_image_file(path, a, 2);
  // Element 2 starts at byte 4, so the five data bytes fill bytes 4 to 8. The odd length leaves
  // the high byte of element 4 at zero.
  EXPECT_EQ(contents(a), (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3, 4, 5, 0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(open_file_count(), 0);
}

TEST_F(PictureFileTest, StripsOfTheSecondPictureEachCarryTheirHeader) {
  std::vector<std::uint8_t> data;
  // Each strip is a 4-byte header (16 bits wide, 100 rows) and 200 pixels: 204 bytes, or 102
  // elements. 160 strips take 16320 elements, which exactly fills subscripts 0 to 16319.
  for (int k = 0; k < 160; ++k) {
    const std::vector<std::uint8_t> strip_header = {16, 0, 100, 0};
    data.insert(data.end(), strip_header.begin(), strip_header.end());
    data.insert(data.end(), 200, static_cast<std::uint8_t>(k));
  }
  Int16Array strips;
  strips.create(16319);
  load_image_file(write_file("S.GFX", picture_bytes(data.size(), data)), strips, 0);
  for (int k = 0; k < 160; ++k) {
    ASSERT_EQ(strips.at(102 * k), 16) << k;
    ASSERT_EQ(strips.at(102 * k + 1), 100) << k;
  }
  place_block(0, 0, strips, 102 * 159, PLACE_COPY);
  // In a strip 2 pixels wide and 100 high this is the very last byte, so it also proves that the
  // end of the file was loaded.
  EXPECT_EQ(pixel(1, 99), 159);
}

TEST_F(PictureFileTest, ShortFilesFailWithBadFileModeKeepingWhatCouldBeRead) {
  Int16Array a;
  a.create(7);
  // A nonzero value in the last element shows whether a failed load clears or overwrites the
  // array.
  a.set(7, 0x5555);
  const auto untouched = contents(a);
  const auto header_cut = write_file("H.GFX", {0xFD, 0, 0, 0, 0, 10});  // 6 of 7 header bytes
  EXPECT_EQ(error_of([&] { load_image_file(header_cut, a, 0); }), ERR_BAD_FILE_MODE);
  EXPECT_EQ(contents(a), untouched);
  EXPECT_EQ(open_file_count(), 0);

  // From element 1 there are 14 bytes of room, so the promised 10 would fit; the load fails only
  // because the file ends after 4. Those 4 stay in bytes 2 to 5.
  const auto data_cut = write_file("D.GFX", picture_bytes(10, {9, 8, 7, 6}));
  EXPECT_EQ(error_of([&] { load_image_file(data_cut, a, 1); }), ERR_BAD_FILE_MODE);
  auto expected = untouched;
  std::copy_n(std::vector<std::uint8_t>{9, 8, 7, 6}.begin(), 4, expected.begin() + 2);
  EXPECT_EQ(contents(a), expected);
  EXPECT_EQ(open_file_count(), 0);
}

TEST_F(PictureFileTest, DataLongerThanTheRoomToTheArraysEndIsRefusedUnstored) {
  Int16Array scene;
  scene.create(16000);  // 32002 bytes
  scene.set(16000, 0x1234);
  const auto before = contents(scene);
  // A full 320 x 100 block is two bytes too long for it.
  const std::vector<std::uint8_t> full(32004, 3);
  const auto too_long = write_file("FULL.GFX", picture_bytes(full.size(), full));
  EXPECT_EQ(error_of([&] { load_image_file(too_long, scene, 0); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(contents(scene), before);
  EXPECT_EQ(open_file_count(), 0);

  // Exactly the room fits; one element further on it does not.
  const std::vector<std::uint8_t> fits(32002, 4);
  const auto exact = write_file("FITS.GFX", picture_bytes(fits.size(), fits));
  // From element 1 only 32000 of the 32002 bytes are left.
  EXPECT_EQ(error_of([&] { load_image_file(exact, scene, 1); }), ERR_ILLEGAL_FUNCTION_CALL);
  EXPECT_EQ(contents(scene), before);
  load_image_file(exact, scene, 0);
  EXPECT_EQ(contents(scene), fits);
}

TEST_F(PictureFileTest, EachRefusedOpenGivesItsOwnError) {
  const auto plain = write_file("PLAIN.GFX", picture_bytes(2, {1, 2}));
  fs::create_directory(dir_ / "FOLDER.GFX");
  const std::string locked = write_file("LOCKED.GFX", picture_bytes(2, {1, 2}));
  // A flock belongs to the open file description, so this lock conflicts even with another open in
  // the same process. The descriptor must stay open until the loop is done.
  const int holder = ::open(locked.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  struct Case {
    std::string path;
    int error;
  };
  const std::vector<Case> cases = {
      {(dir_ / "MISSING.GFX").string(), ERR_FILE_NOT_FOUND},
      {(dir_ / "NO_DIR" / "VELD1.GFX").string(), ERR_PATH_NOT_FOUND},
      {plain + "/VELD1.GFX", ERR_PATH_NOT_FOUND},  // a file where a directory should be
      {(dir_ / "FOLDER.GFX").string(), ERR_PATH_FILE_ACCESS},
      {locked, ERR_PERMISSION_DENIED},
  };
  Int16Array a;
  a.create(10);
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { load_image_file(c.path, a, 0); }), c.error) << c.path;
    EXPECT_EQ(open_file_count(), 0) << c.path;
  }
  ::close(holder);
  load_image_file(locked, a, 0);  // free again once the lock is gone
  EXPECT_EQ(a.at(0), 0x0201);
}

TEST_F(PictureFileTest, AnUnreadableFileIsAnAccessError) {
  const auto path = write_file("SECRET.GFX", picture_bytes(2, {1, 2}));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  hand_to_unprivileged_user(dir_);
  // Permission bits do not stop root, so a direct call could succeed when the tests run as root.
  // The check therefore comes back as one bool: the right error, and element 0 still zero.
  EXPECT_TRUE(run_where_modes_bind([&] {
    Int16Array a;
    a.create(10);
    return error_of([&] { load_image_file(path, a, 0); }) == ERR_PATH_FILE_ACCESS && a.at(0) == 0;
  })) << "the load was not refused as an access error";
}

TEST_F(PictureFileTest, AnElementOutsideTheArrayIsOutOfRange) {
  // With no data to store, room cannot be the reason for a refusal, which leaves the subscript
  // alone to decide.
  const auto path = write_file("P.GFX", picture_bytes(0, {}));
  Int16Array a;
  a.create(3);
  EXPECT_EQ(error_of([&] { load_image_file(path, a, 5); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  EXPECT_EQ(error_of([&] { load_image_file(path, a, -1); }), ERR_SUBSCRIPT_OUT_OF_RANGE);
  EXPECT_EQ(error_of([&] { load_image_file(path, a, 4); }), 0);  // just behind the end, no data
  EXPECT_EQ(open_file_count(), 0);
}

}  // namespace
}  // namespace veldorin::testing

// The data file as bytes in memory, as the page reads and offers it: the same reader and
// writers as the files on disk, in every build, the WebAssembly one included.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/determinant.h"
#include "files/datafile.h"
#include "numtext/numtext.h"
#include "platform/exceptions.h"
#include "platform/text_file.h"

namespace {

// What a read of bytes ended in: "ok" or the error's class and message (shortened: a message
// may quote a whole megabyte line).
std::string ReadOutcome(const std::string& bytes) {
  std::string outcome = "ok";
  try {
    TTextReader reader = TTextReader::FromBytes(bytes);
    ReadDataFile(reader);
  } catch (const EDataFileError& e) {
    outcome = "EDataFileError: " + e.Message();
  } catch (const EConvertError& e) {
    outcome = "EConvertError: " + e.Message();
  } catch (const EOverflow& e) {
    outcome = "EOverflow: " + e.Message();
  } catch (const Exception& e) {
    outcome = "other: " + e.Message();
  }
  return outcome.size() > 120 ? outcome.substr(0, 120) + "..." : outcome;
}

// Each test starts from the same store and separator and puts them back.
class DataFileBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSeparator_ = DecimalSeparator;
    savedOrder_ = Order;
    savedMatrix_ = Matrix;
    DecimalSeparator = '.';
    Order = 2;
    Matrix.fill(7);
  }
  void TearDown() override {
    DecimalSeparator = savedSeparator_;
    Order = savedOrder_;
    Matrix = savedMatrix_;
  }

 private:
  char savedSeparator_ = '.';
  int savedOrder_ = 0;
  TMatrix savedMatrix_{};
};

}  // namespace

TEST_F(DataFileBytes, ReadsAsTheFileReaderReadsAndChangesNothingOnFailure) {
  struct Case {
    std::string bytes;
    char separator;
    std::string outcome;
    std::vector<double> block;  // on success, the leading block row by row
  };
  const std::string tooLong(kMaxDataLineLength + 1, '1');
  const std::vector<Case> cases = {
      {"3\r\n1 2 3\r\n4 5 6.5\r\n-7 0.1 1E20\r\n", '.', "ok", {1, 2, 3, 4, 5, 6.5, -7, 0.1, 1e20}},
      {"3\r\n1 2 3\r\n4 5 6,5\r\n-7 0,1 1E20\r\n", ',', "ok", {1, 2, 3, 4, 5, 6.5, -7, 0.1, 1e20}},
      {"\xEF\xBB\xBF$2\n 1  2 \n3 4 5\nnotes", '.', "ok", {1, 2, 3, 4}},
      {"1\r\n5\x1a", '.', "ok", {5}},
      {"3\r\n1 2 3\r\n4 5 6,5\r\n",
       '.',
       "EConvertError: '6,5' is not a valid floating point value",
       {}},
      {"2\r1 2\r3 4", '.', "EConvertError: '21 23 4' is not a valid integer value", {}},
      {"3 \r\n", '.', "EConvertError: '3 ' is not a valid integer value", {}},
      {"", '.', "EConvertError: '' is not a valid integer value", {}},
      {"1\r\n1e400\r\n", '.', "EOverflow: Floating point overflow", {}},
      {"11\r\n",
       '.',
       "EDataFileError: Ordinul determinantului din fisier trebuie sa fie intre 1 si 10!",
       {}},
      {"2\r\n1 2\r\n3\r\n",
       '.',
       "EDataFileError: Linia 3 din fisier are mai putin de 2 elemente!",
       {}},
      {"1\r\n" + tooLong + "\r\n", '.', "EDataFileError: Linia 2 din fisier este prea lunga!", {}},
  };
  for (const Case& c : cases) {
    DecimalSeparator = c.separator;
    Order = 2;
    Matrix.fill(7);
    const std::string shown = c.bytes.substr(0, 40);
    ASSERT_EQ(ReadOutcome(c.bytes), c.outcome) << shown;
    if (c.outcome != "ok") {
      EXPECT_EQ(Order, 2) << shown;
      for (double x : Matrix) ASSERT_EQ(x, 7) << shown;
      continue;
    }
    int n = 0;
    while (n * n < static_cast<int>(c.block.size())) ++n;
    EXPECT_EQ(Order, n) << shown;
    for (int r = 0; r < MaxOrder; ++r) {
      for (int col = 0; col < MaxOrder; ++col) {
        const bool inside = r < n && col < n;
        EXPECT_EQ(At(Matrix, r, col), inside ? c.block[r * n + col] : 7.0) << shown;
      }
    }
  }
}

TEST_F(DataFileBytes, TheWritersBytesReadBackAndWriteAgainIdentically) {
  TMatrix m{};
  for (int i = 0; i < MaxOrder * MaxOrder; ++i) m[i] = (i % 7 - 3) / 3.0 * (i % 2 ? 1e-300 : 1e21);
  At(m, 0, 0) = 123456789012345;
  for (char separator : {'.', ','}) {
    DecimalSeparator = separator;
    for (int order : {1, 2, 10}) {
      const std::string bytes = DataFileText(order, m);
      ASSERT_EQ(ReadOutcome(bytes), "ok") << separator << order;
      EXPECT_EQ(Order, order);
      EXPECT_EQ(DataFileText(Order, Matrix), bytes) << separator << order;
    }
  }
  DecimalSeparator = '.';
  EXPECT_EQ(ResultFileText("-3"), "-3\r\n");
}

// A page hands over only a file's first kDataFileReadLimit bytes. The files below are longer
// than that, and their last line that counts ends right at the limit.
TEST_F(DataFileBytes, TheFirstBytesUpToTheLimitReadAsTheWholeFile) {
  const std::size_t limit = kMaxDataLineLength;
  // A line of exactly the longest length: spaces before the text are harmless.
  const auto full = [&](const std::string& text) {
    return std::string(limit - text.size(), ' ') + text + "\r\n";
  };
  std::string tenRows = "\xEF\xBB\xBF" + full("10");
  for (int r = 0; r < 10; ++r) tenRows += full("1 0 0 0 0 0 0 0 0 " + std::to_string(r + 1));
  ASSERT_EQ(tenRows.size() + 1, kDataFileReadLimit);
  std::string lastTooLong = tenRows.substr(0, tenRows.size() - limit - 2);
  lastTooLong += std::string(limit + 1, '1') + "\r\n";
  const std::string tail(3 * limit, 'x');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {tenRows, "ok"},
      {lastTooLong, "EDataFileError: Linia 11 din fisier este prea lunga!"},
      {full("1") + std::string(2 * limit, '2'),
       "EDataFileError: Linia 2 din fisier este prea lunga!"},
  };
  for (const auto& [bytes, outcome] : cases) {
    Order = 2;
    Matrix.fill(7);
    ASSERT_EQ(ReadOutcome(bytes + tail), outcome);
    const int wholeOrder = Order;
    const TMatrix wholeMatrix = Matrix;
    Order = 2;
    Matrix.fill(7);
    EXPECT_EQ(ReadOutcome((bytes + tail).substr(0, kDataFileReadLimit)), outcome);
    EXPECT_EQ(Order, wholeOrder);
    EXPECT_EQ(Matrix, wholeMatrix);
  }
  // A read that stops one byte short of the last row's LF sees a row one byte too long.
  EXPECT_EQ(ReadOutcome(tenRows.substr(0, kDataFileReadLimit - 2)),
            "EDataFileError: Linia 11 din fisier este prea lunga!");
}

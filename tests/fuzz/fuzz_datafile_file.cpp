// Any bytes as a data file on disk, read through its path: the read gives what the read of the
// same bytes from memory gives and what the model of the read gives (outcome and message,
// order, every entry bit for bit), and changes nothing when it fails. The first three bytes may
// put a filler in front of some of the input so that the bytes after it (line ends, CRs, a
// Ctrl-Z, the end of the file) stand on the reader's 64 KiB piece boundaries or at the longest
// line. A file that reads is written, read and written again: the two writes are the same
// bytes, and nothing but the files stays in the folder.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "engine/determinant.h"
#include "files/datafile.h"
#include "numtext/numtext.h"
#include "platform/exceptions.h"
#include "platform/text_file.h"
#include "tests/fuzz/datafile_model.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

// The folder where the files of this run stand.
const std::string& Folder() { return ScratchFolder("fuzz_datafile_file"); }

// Byte 0: bit 4 turns the filler on, bits 0-1 pick the boundary, bits 2-3 the filler (spaces,
// digits, CRs or Ctrl-Zs), bit 5 the named temporary for the writes. Byte 1 mod 8: how many
// input bytes stand before the boundary. Byte 2: where in the input the filler goes.
std::string Placed(const std::uint8_t* data, std::size_t size, bool& named) {
  named = false;
  if (size < 3) return std::string(reinterpret_cast<const char*>(data), size);
  const std::uint8_t how = data[0];
  named = (how & 0x20) != 0;
  const std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);
  if ((how & 0x10) == 0) return input;
  static constexpr std::size_t kBoundaries[] = {65536, 2 * 65536, 3 * 65536, kMaxDataLineLength};
  const std::size_t boundary = kBoundaries[how & 3];
  const std::size_t split = data[2] % (input.size() + 1);
  if (split + data[1] % 8 >= boundary) return input;
  std::string filler(boundary - split - data[1] % 8, ' ');
  switch ((how >> 2) & 3) {
    case 1:
      filler.assign(filler.size(), '1');
      break;
    case 2:
      filler.assign(filler.size(), '\r');
      break;
    case 3:
      filler.assign(filler.size(), '\x1a');
      break;
  }
  return input.substr(0, split) + filler + input.substr(split);
}

// FloatToStr's 15 digits of such an entry read back to a Double that writes the same way.
bool WritesBackTheSame(double x) {
  const double a = std::fabs(x);
  return a == 0 || (a >= 1e-307 && a <= 1.79769313486231e308);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool named = false;
  const std::string bytes = Placed(data, size, named);
  const std::string path = Folder() + "/d.txt";
  Put(path, bytes);
  TMatrix before;
  before.fill(-3.5);
  for (const char separator : {'.', ','}) {
    DecimalSeparator = separator;
    const TModelRead fromFile = RealRead(4, before, [&] { ReadDataFile(path); });
    TTextReader memory = TTextReader::FromBytes(bytes);
    const TModelRead fromMemory = RealRead(4, before, [&] { ReadDataFile(memory); });
    Check(SameRead(fromFile, fromMemory), "the file and the memory read differently");
    Check(SameRead(fromFile, ModelReadDataFile(bytes, separator, 4, before)),
          "the file does not read as the model has it");
    if (fromFile.outcome != "ok") continue;
    bool roundTrip = true;
    for (int r = 0; r < fromFile.order; ++r) {
      for (int c = 0; c < fromFile.order; ++c)
        roundTrip = roundTrip && WritesBackTheSame(At(fromFile.matrix, r, c));
    }
    if (!roundTrip) continue;
    SetUnnamedTemporariesForTesting(!named);
    const std::string first = Folder() + "/first.txt", second = Folder() + "/second.txt";
    WriteDataFile(first, fromFile.order, fromFile.matrix);
    const TModelRead again = RealRead(4, before, [&] { ReadDataFile(first); });
    Check(again.outcome == "ok" && again.order == fromFile.order,
          "a written file does not read back");
    WriteDataFile(second, again.order, again.matrix);
    SetUnnamedTemporariesForTesting(true);
    Check(Get(second) == Get(first), "write, read and write gave other bytes");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      Check(name == "d.txt" || name == "first.txt" || name == "second.txt",
            "a save left a file behind");
      ++files;
    }
    Check(files == 3, "a save left a file behind");
  }
  DecimalSeparator = '.';
  return 0;
}

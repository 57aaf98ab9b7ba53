// Any bytes as a data file: the read either completes with an order of 1 to 10 and finite
// entries, or fails with one of the data file's own errors and changes nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/determinant.h"
#include "files/datafile.h"
#include "numtext/numtext.h"
#include "platform/exceptions.h"
#include "platform/text_file.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_datafile: %s\n", what);
    std::abort();
  }
}

void ReadOnce(const std::string& bytes, char separator) {
  DecimalSeparator = separator;
  Order = 4;
  Matrix.fill(-3.5);
  TTextReader file = TTextReader::FromBytes(bytes);
  bool read = false;
  try {
    ReadDataFile(file);
    read = true;
  } catch (const EConvertError&) {
  } catch (const EOverflow&) {
  } catch (const EDataFileError&) {
  }
  // Anything else (an I/O error from memory, a logic error) escapes and ends the run.
  if (!read) {
    Check(Order == 4, "a failed read changed Order");
    for (double x : Matrix) Check(x == -3.5, "a failed read changed Matrix");
    return;
  }
  Check(Order >= 1 && Order <= MaxOrder, "order outside 1..MaxOrder");
  for (int r = 0; r < MaxOrder; ++r) {
    for (int c = 0; c < MaxOrder; ++c) {
      const double x = At(Matrix, r, c);
      if (r < Order && c < Order) {
        Check(std::isfinite(x), "an entry that is not finite");
      } else {
        Check(x == -3.5, "an entry outside the block changed");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadOnce(bytes, '.');
  ReadOnce(bytes, ',');
  return 0;
}

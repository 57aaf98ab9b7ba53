// Any bytes as a data file, read from memory with either separator, against the model of the
// read: the same outcome and message, the same order and every entry of Matrix bit for bit
// (the entries outside the file's block, and everything after a failed read, untouched).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/determinant.h"
#include "files/datafile.h"
#include "numtext/numtext.h"
#include "platform/text_file.h"
#include "tests/fuzz/datafile_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TMatrix before;
  before.fill(-3.5);
  At(before, 9, 9) = -0.0;
  for (const char separator : {'.', ','}) {
    DecimalSeparator = separator;
    TTextReader file = TTextReader::FromBytes(bytes);
    const TModelRead real = RealRead(4, before, [&] { ReadDataFile(file); });
    const TModelRead model = ModelReadDataFile(bytes, separator, 4, before);
    if (!SameRead(real, model)) {
      std::fprintf(stderr, "fuzz_datafile: the read is not the model's (separator %c)\n%s\n%s\n",
                   separator, real.outcome.substr(0, 300).c_str(),
                   model.outcome.substr(0, 300).c_str());
      std::abort();
    }
  }
  DecimalSeparator = '.';
  return 0;
}

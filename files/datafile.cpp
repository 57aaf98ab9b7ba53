#include "files/datafile.h"

#include <stdexcept>

// In progress.
void ReadDataFile(const std::string&) { throw std::logic_error("ReadDataFile: not built yet"); }
void WriteDataFile(const std::string&, int, const TMatrix&) {
  throw std::logic_error("WriteDataFile: not built yet");
}
void WriteDataFile(const std::string& path) { WriteDataFile(path, Order, Matrix); }
void WriteResultFile(const std::string&, const std::string&) {
  throw std::logic_error("WriteResultFile: not built yet");
}

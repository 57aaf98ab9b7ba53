#include "files/datafile.h"

#include <stdexcept>

#include "numtext/numtext.h"
#include "platform/double.h"
#include "platform/text_file.h"

namespace {

// Line number counts the file's lines from 1, the order's line included.
std::string ReadDataLine(TTextReader& file, int number) {
  try {
    return file.ReadLn(kMaxDataLineLength);
  } catch (const ELineTooLong&) {
    throw EDataFileError("Linia " + IntToStr(number) + " din fisier este prea lunga!");
  }
}

}  // namespace

void ReadDataFile(const std::string& path) {
  TTextReader file(path);
  ReadDataFile(file);
}

void ReadDataFile(TTextReader& file) {
  // Editors that save "UTF-8 with BOM" put EF BB BF in front of the order, where it draws as
  // nothing; anywhere else the mark is part of the text and fails its value.
  file.SkipAtStart("\xEF\xBB\xBF");
  // " 3" is 3 and "$A" is 10; "3 " fails, quoting the whole line.
  const int order = StrToInt(ReadDataLine(file, 1));
  if (order < 1 || order > MaxOrder) {
    throw EDataFileError("Ordinul determinantului din fisier trebuie sa fie intre 1 si " +
                         IntToStr(MaxOrder) + "!");
  }
  // Read into a copy so that a failure anywhere leaves Order and Matrix as they were.
  TMatrix matrix = Matrix;
  for (int row = 0; row < order; ++row) {
    const std::string line = ReadDataLine(file, row + 2);
    // Values run up to the next space; the space after a value belongs to it, so one space
    // at the end of a line is harmless and two leave an empty value, which is no number:
    //   "  1  2 " -> "1", "2"      "1 2  " -> "1", "2", ""      "" -> ""
    std::size_t pos = 0;
    int values = 0;
    do {
      while (pos < line.size() && line[pos] == ' ') ++pos;
      std::size_t end = line.find(' ', pos);
      if (end == std::string::npos) end = line.size();
      const double value = ToDouble(StrToFloat(line.substr(pos, end - pos)));
      // Values past the order are checked like the others and then dropped.
      if (values < order) At(matrix, row, values++) = value;
      pos = end < line.size() ? end + 1 : end;
    } while (pos < line.size());
    if (values < order) {
      throw EDataFileError("Linia " + IntToStr(row + 2) + " din fisier are mai putin de " +
                           IntToStr(order) + " elemente!");
    }
  }
  file.Close();
  Matrix = matrix;
  Order = order;
}

std::string DataFileText(int order, const TMatrix& matrix) {
  if (order > MaxOrder) throw std::out_of_range("DataFileText: order above MaxOrder");
  std::string text = IntToStr(order) + "\r\n";
  for (int row = 0; row < order; ++row) {
    for (int col = 0; col < order; ++col) {
      if (col > 0) text += ' ';
      text += FloatToStr(At(matrix, row, col));
    }
    text += "\r\n";
  }
  return text;
}

void WriteDataFile(const std::string& path, int order, const TMatrix& matrix) {
  const std::string text = DataFileText(order, matrix);
  TTextWriter file(path);
  file.Write(text);
  file.Close();
}

std::string ResultFileText(const std::string& text) { return text + "\r\n"; }

void WriteResultFile(const std::string& path, const std::string& text) {
  TTextWriter file(path);
  file.Write(ResultFileText(text));
  file.Close();
}

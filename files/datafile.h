// The data file (an order and its matrix) and the result file (one value).
//
// A data file is the order on its first line, then one line per row with the entries
// separated by single spaces, each line ended by CR LF:
//   "3" CR LF "1 2 3" CR LF "4 5 6.5" CR LF "-7 0.1 1E20" CR LF      (32 bytes)
// Files written by hand may use LF alone, drop the last line end, put spaces before a row or
// several between values, and add lines after the last row, which are never read. A UTF-8
// byte-order mark (EF BB BF) as the file's first three bytes is skipped; the program never
// writes one. Values beyond the order on a row must still be numbers; they are then dropped.
#pragma once

#include <cstddef>
#include <string>

#include "engine/determinant.h"
#include "platform/exceptions.h"

class TTextReader;

// The longest line that a data file may hold, line end not counted: 1 MiB is far beyond any
// row of ten numbers, and it bounds what a read of any file (an endless one included) costs.
constexpr std::size_t kMaxDataLineLength = 1048576;

// How far into a file a read can look: a byte-order mark, then 1 + MaxOrder lines of the
// longest length with their CR LF, and one byte more, which tells a line too long. A read of
// only this many of a file's first bytes ends exactly as a read of the whole file, so a
// larger file need not be loaded whole.
constexpr std::size_t kDataFileReadLimit = 3 + (1 + MaxOrder) * (kMaxDataLineLength + 2) + 1;

// A data file that holds numbers but no usable determinant: an order outside 1 to MaxOrder,
// a row with fewer values than the order, or a line longer than kMaxDataLineLength.
class EDataFileError : public Exception {
 public:
  using Exception::Exception;
};

// Reads the data file at path into Order and Matrix. Nothing changes unless the whole read
// succeeds; then Order and the leading Order x Order block of Matrix come from the file and
// the other entries of Matrix keep their values. Raises EInOutError, EConvertError, EOverflow
// or EDataFileError.
void ReadDataFile(const std::string& path);
// The same from a reader that is already open (a file, or bytes in memory).
void ReadDataFile(TTextReader& file);

// The bytes of the data file of order and matrix, as WriteDataFile writes them (and a page
// offers them for download).
std::string DataFileText(int order, const TMatrix& matrix);
// Writes order and matrix as a data file; an existing file is replaced only once the new
// one is complete. Raises EInOutError.
void WriteDataFile(const std::string& path, int order, const TMatrix& matrix);

// The bytes of the result file: text and CR LF.
std::string ResultFileText(const std::string& text);
// Writes text and CR LF. Raises EInOutError.
void WriteResultFile(const std::string& path, const std::string& text);

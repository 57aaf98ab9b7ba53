// The data file (an order and its matrix) and the result file (one value).
#pragma once

#include <string>

#include "engine/determinant.h"

// Reads the data file at path into Order and Matrix. Nothing changes unless the whole read
// succeeds. Raises EInOutError, EConvertError, EOverflow or EDataFileError.
void ReadDataFile(const std::string& path);

// Writes order and matrix as a data file; an existing file is replaced only once the new
// one is complete. Raises EInOutError.
void WriteDataFile(const std::string& path, int order, const TMatrix& matrix);
// The same from Order and Matrix.
void WriteDataFile(const std::string& path);

// Writes text and CR LF. Raises EInOutError.
void WriteResultFile(const std::string& path, const std::string& text);

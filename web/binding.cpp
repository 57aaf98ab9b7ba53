// The page's way into the core: the store, the grid check of one cell, the determinant with
// its timing, the number text, the data file read from bytes and the two files as bytes.
// Every error comes back as a result ({error, message}) rather than an exception, so the
// page's handlers see the same messages the window's error box shows.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>

#include "engine/determinant.h"
#include "files/datafile.h"
#include "numtext/numtext.h"
#include "platform/double.h"
#include "platform/exceptions.h"
#include "platform/text_file.h"
#include "platform/tick_count.h"

using emscripten::val;

namespace {

// The order and matrix of the last successful computation: what "Salveaza" writes, whatever
// the grid shows since.
int lastOrder = 0;
TMatrix lastMatrix{};

// Bytes as a Uint8Array of their own (the page decodes messages as UTF-8, as the window does):
// a view into the module's memory would change under the page's feet.
val Bytes(const std::string& bytes) {
  const val view(emscripten::typed_memory_view(
      bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
  return val::global("Uint8Array").new_(view);
}

val Success() {
  val result = val::object();
  result.set("error", std::string());
  return result;
}

// The kind tells the page which of its boxes shows the message.
val Failure(const std::string& kind, const std::string& message) {
  val result = val::object();
  result.set("error", kind);
  result.set("message", Bytes(message));
  return result;
}

template <class Work>
val Guarded(Work work) {
  try {
    return work();
  } catch (const EConvertError& e) {
    return Failure("convert", e.Message());
  } catch (const EMathError& e) {
    return Failure("math", e.Message());
  } catch (const EInOutError& e) {
    return Failure("io", e.Message());
  } catch (const Exception& e) {
    return Failure("other", e.Message());
  }
}

void SetDecimalSeparator(const std::string& separator) {
  if (separator.size() == 1) DecimalSeparator = separator[0];
}
std::string GetDecimalSeparator() { return std::string(1, DecimalSeparator); }

int GetOrder() { return Order; }
void SetOrder(int order) { Order = order; }

// One cell of the grid check: its number into Matrix (row and column from 0), or the error
// that the conversion or the store raised; the entry keeps its value on either.
val StoreCell(int row, int col, const std::string& text) {
  return Guarded([&] {
    if (row < 0 || col < 0 || row >= MaxOrder || col >= MaxOrder) {
      return Failure("other", "No such cell");
    }
    At(Matrix, row, col) = ToDouble(StrToFloat(text));
    return Success();
  });
}

// The determinant of Order and Matrix, with its text and the whole milliseconds between
// the two tick readings that enclose the computation and its text.
val Calculate() {
  return Guarded([] {
    if (Order > MaxOrder) return Failure("other", "Order above MaxOrder");
    const std::uint32_t t1 = GetTickCount();
    const double value = Determinant(Order, Matrix);
    const std::string text = FloatToStr(value);
    const std::uint32_t t2 = GetTickCount();
    lastOrder = Order;
    lastMatrix = Matrix;
    val result = Success();
    result.set("text", text);
    result.set("milliseconds", IntToStr(static_cast<std::int64_t>(TickDifference(t1, t2))));
    return result;
  });
}

std::string EntryText(int row, int col) {
  if (row < 0 || col < 0 || row >= MaxOrder || col >= MaxOrder) return std::string();
  return FloatToStr(At(Matrix, row, col));
}

std::string IntegerText(int n) { return IntToStr(static_cast<std::int32_t>(n)); }

// Order and Matrix from a data file's bytes; nothing changes unless the whole read succeeds.
val ReadData(const std::string& bytes) {
  return Guarded([&] {
    TTextReader reader = TTextReader::FromBytes(bytes);
    ReadDataFile(reader);
    return Success();
  });
}

val LastDataFile() {
  return Guarded([] { return Bytes(DataFileText(lastOrder, lastMatrix)); });
}
val ResultFile(const std::string& text) { return Bytes(ResultFileText(text)); }

// The message of an I/O error code, for a file the browser could not read.
std::string IoErrorMessage(int code) { return InOutErrorMessage(code); }

}  // namespace

EMSCRIPTEN_BINDINGS(determinanti) {
  emscripten::constant("MaxOrder", MaxOrder);
  emscripten::constant("MaxDataLineLength", static_cast<double>(kMaxDataLineLength));
  emscripten::constant("DataFileReadLimit", static_cast<double>(kDataFileReadLimit));
  emscripten::function("setDecimalSeparator", &SetDecimalSeparator);
  emscripten::function("decimalSeparator", &GetDecimalSeparator);
  emscripten::function("order", &GetOrder);
  emscripten::function("setOrder", &SetOrder);
  emscripten::function("storeCell", &StoreCell);
  emscripten::function("calculate", &Calculate);
  emscripten::function("entryText", &EntryText);
  emscripten::function("integerText", &IntegerText);
  emscripten::function("readDataFile", &ReadData);
  emscripten::function("lastDataFile", &LastDataFile);
  emscripten::function("resultFile", &ResultFile);
  emscripten::function("ioErrorMessage", &IoErrorMessage);
}

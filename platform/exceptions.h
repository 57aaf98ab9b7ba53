// The error classes through which every failure reaches the user. Each carries the exact
// message that the error box shows.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Text that is no number in the accepted forms.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Floating-point errors.
class EMathError : public Exception {
 public:
  using Exception::Exception;
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};

// A failed file operation; ErrorCode selects the message (see text_file.h).
class EInOutError : public Exception {
 public:
  EInOutError(int errorCode, std::string message)
      : Exception(std::move(message)), ErrorCode(errorCode) {}
  int ErrorCode;
};

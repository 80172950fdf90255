// The exceptions a command raises for the user to read: the message is the whole report.
#pragma once

#include <stdexcept>

// Base of every failure a command reports to the user by its message.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a valid integer value.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An input the command cannot compute with, such as a negative radicand.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

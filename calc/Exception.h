// The exceptions a command raises for the user to read: the message is the whole report.
#pragma once

#include <stdexcept>
#include <string>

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

// A result that did not pass its check: never shown as a result. The message is the
// window's; Report() says what was found.
class EResultCheckFailed : public Exception {
public:
    explicit EResultCheckFailed(const std::string& report)
        : Exception("The result did not pass its check and was not added: " + report +
                    ". This points to a fault in the program or in the machine (memory, processor); please "
                    "report it."),
          report_(report) {}
    const std::string& Report() const { return report_; }

private:
    std::string report_;
};

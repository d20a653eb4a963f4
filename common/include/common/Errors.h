#pragma once
// The error kinds that the system names. Every layer raises these, so that a message text
// reaching a script or a log reads the same whichever layer raised it.
#include <stdexcept>
#include <string>

namespace common {

// Base of the named error kinds; what() is the error's message.
class Exception : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    // The kind's name as scripts and logs show it ("NullReferenceException").
    virtual const char* KindName() const noexcept { return "Exception"; }
};

#define HALL_DECLARE_ERROR(Name, Base, DefaultMessage)                   \
    class Name : public Base {                                           \
      public:                                                            \
        Name() : Base(DefaultMessage) {}                                 \
        explicit Name(const std::string& message) : Base(message) {}     \
        const char* KindName() const noexcept override { return #Name; } \
    };

HALL_DECLARE_ERROR(NullReferenceException, Exception, "Object reference not set to an instance of an object.")
HALL_DECLARE_ERROR(IndexOutOfRangeException, Exception, "Index was outside the bounds of the array.")
HALL_DECLARE_ERROR(InvalidCastException, Exception, "Specified cast is not valid.")
HALL_DECLARE_ERROR(FormatException, Exception, "Input string was not in a correct format.")
HALL_DECLARE_ERROR(OverflowException, Exception, "Arithmetic operation resulted in an overflow.")
HALL_DECLARE_ERROR(InvalidOperationException, Exception,
                   "Operation is not valid due to the current state of the object.")
HALL_DECLARE_ERROR(ArgumentException, Exception, "Value does not fall within the expected range.")
HALL_DECLARE_ERROR(ArgumentNullException, ArgumentException, "Value cannot be null.")
HALL_DECLARE_ERROR(ArgumentOutOfRangeException, ArgumentException,
                   "Specified argument was out of the range of valid values.")

#undef HALL_DECLARE_ERROR

}  // namespace common

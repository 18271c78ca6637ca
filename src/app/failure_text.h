#pragma once
// What a message box says about a failure.  The saver's own errors (a bad
// setting, a bad scene description, an OpenGL too old, a shell that cannot
// make its window) carry text written for the user and are shown as they
// are.  Anything else is a fault of the program: the box names what was
// being done in the program's own words, and the exception's raw text goes
// to standard error only.

#include <exception>
#include <string>
#include <string_view>

namespace app {

// during: what was being done, as in "while <during>" ("loading the
// settings", "starting").
std::string failureMessage(const std::exception& e, std::string_view during);
// The same for an exception of no standard type.
std::string unknownFailureMessage(std::string_view during);

}  // namespace app

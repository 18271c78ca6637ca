#pragma once
// What the Properties dialog needs from the desktop; each shell implements it.

#include <string>

namespace dialog {

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Opens an address with the desktop's default handler, in a normally
  // shown window.
  virtual void openAddress(const std::string& address) = 0;
  // The application's general error handling: a message box with the
  // error's message.
  virtual void showError(const std::string& message) = 0;
};

}  // namespace dialog

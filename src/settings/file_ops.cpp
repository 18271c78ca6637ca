/*
 * Reads a whole file as raw bytes; content changes only when the result is Read.
 */
#include "settings/file_ops.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace settings::fileops {

ReadResult readWholeFile(const std::filesystem::path& file, std::string& content) {
  std::error_code ec;
  // exists() is also false when the check itself fails; ec then tells Failed from Missing.
  if (!std::filesystem::exists(file, ec)) return ec ? ReadResult::Failed : ReadResult::Missing;
  std::ifstream in(file, std::ios::binary);
  if (!in) return ReadResult::Failed;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return ReadResult::Failed;
  content = buffer.str();
  return ReadResult::Read;
}

}  // namespace settings::fileops

#pragma once
// Files compiled into the program (the scene description and its images).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace embedded {

struct Entry {
  const char* name;
  const std::uint8_t* data;
  std::size_t size;
};

// The table of embedded files, ended by an entry whose name is nullptr.
const Entry* table();

// The bytes of the embedded file of that name; empty when there is none.
inline std::span<const std::uint8_t> find(std::string_view name) {
  for (const Entry* e = table(); e->name; ++e)
    if (name == e->name) return {e->data, e->size};
  return {};
}

inline bool contains(std::string_view name) {
  for (const Entry* e = table(); e->name; ++e)
    if (name == e->name) return true;
  return false;
}

}  // namespace embedded

#pragma once
// A KeyStore held in memory: for tests, and for the simulator when it is
// given its settings on the command line.

#include <map>
#include <string>
#include <vector>

#include "settings/key_store.h"

namespace settings {

class MemoryKeyStore : public KeyStore {
 public:
  struct Value {
    StoredValue::Type type = StoredValue::Type::Int32;
    std::int32_t value = 0;
    std::size_t size = 4;
  };

  bool openOrCreate(const std::string& keyPath) override {
    if (failOpen) return false;
    open_ = keyPath;
    keys[keyPath];
    return true;
  }
  StoredValue read(const std::string& name) override {
    auto& key = keys[open_];
    auto it = key.find(name);
    if (it == key.end()) return {};
    return {it->second.type, it->second.value, it->second.size};
  }
  bool writeInt32(const std::string& name, std::int32_t value) override {
    keys[open_][name] = Value{StoredValue::Type::Int32, value, 4};
    writes.push_back(name);
    return true;
  }
  void close() override {
    ++closes;
    open_.clear();
  }

  void setInt(const std::string& key, const std::string& name, std::int32_t v) {
    keys[key][name] = Value{StoredValue::Type::Int32, v, 4};
  }

  std::map<std::string, std::map<std::string, Value>> keys;
  std::vector<std::string> writes;  // value names in the order written
  int closes = 0;
  bool failOpen = false;

 private:
  std::string open_;
};

}  // namespace settings

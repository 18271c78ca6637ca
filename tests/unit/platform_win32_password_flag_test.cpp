// Reading the desktop's "ScreenSaveUsePassword" value: its type decides
// whether the close request asks for the password or reports the value.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/password.h"

namespace {

using Type = app::PasswordFlag::Type;

// A fresh key of its own under HKCU, removed afterwards.
class PasswordFlagTest : public testing::Test {
 protected:
  // The process id keeps two runs at the same time from sharing a key, where one run's cleanup
  // would delete the other's value.
  std::string path = "Software\\SaverTest\\PasswordFlag" + std::to_string(GetCurrentProcessId());
  // Also clears what an aborted run under the same process id left behind. The result is ignored,
  // since the key normally does not exist yet.
  void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str()); }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str()); }
  // Creates the key or opens the one already there, so a repeated call replaces the value, its
  // type included. A failed ASSERT leaves only put(), not the calling test.
  void put(DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "ScreenSaveUsePassword", 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Opens without creating, so the check cannot itself bring about the key it looks for.
  bool keyExists() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_F(PasswordFlagTest, MissingKeyIsMissingAndNotCreated) {
  EXPECT_EQ(win32::readScreenSaveUsePassword(path.c_str()).type, Type::Missing);
  EXPECT_FALSE(keyExists());
}

TEST_F(PasswordFlagTest, ReadsTheValueByItsType) {
  struct Case {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
    Type expected;
    std::int32_t value;
  };
  // DWORD bytes are stored lowest first: FE FF FF FF is 0xFFFFFFFE, which is -2 as a signed 32-bit
  // number. The value in a Type::Other row is filler and is not compared.
  const std::vector<Case> cases = {
      {"DWORD 1", REG_DWORD, {1, 0, 0, 0}, Type::Int32, 1},
      {"DWORD 0", REG_DWORD, {0, 0, 0, 0}, Type::Int32, 0},
      {"DWORD -2", REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}, Type::Int32, -2},
      {"text 1", REG_SZ, {'1', 0}, Type::Int32, 1},
      {"text 0", REG_SZ, {'0', 0}, Type::Int32, 0},
      {"text 12 without its end", REG_SZ, {'1', '2'}, Type::Int32, 12},
      {"text yes", REG_SZ, {'y', 'e', 's', 0}, Type::Other, 0},
      {"long text", REG_SZ, std::vector<BYTE>(100, '1'), Type::Other, 0},
      {"expandable text 1", REG_EXPAND_SZ, {'1', 0}, Type::Other, 0},
      {"QWORD 1", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, Type::Other, 0},
      {"long binary", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, Type::Other, 0},
      {"four binary bytes", REG_BINARY, {1, 0, 0, 0}, Type::Other, 0},
  };
  for (const auto& c : cases) {
    // The size is the vector's own, so '1', '2' is stored as two bytes with no terminating zero.
    put(c.type, c.data.data(), DWORD(c.data.size()));
    const app::PasswordFlag flag = win32::readScreenSaveUsePassword(path.c_str());
    EXPECT_EQ(flag.type, c.expected) << c.what;
    if (c.expected == Type::Int32) {
      EXPECT_EQ(flag.value, c.value) << c.what;
    }
  }
}

// Here the key exists, unlike in the missing key's test, but holds only a value of another name.
TEST_F(PasswordFlagTest, OtherValuesOfTheKeyDoNotCount) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExA(key, "ScreenSaveActive", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  EXPECT_EQ(win32::readScreenSaveUsePassword(path.c_str()).type, Type::Missing);
}

}  // namespace

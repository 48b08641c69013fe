#pragma once
// Helpers shared by the save-file tests: a scoped key text, a scratch folder, a disk that fails
// on demand, and an encryption written here independently of SaveUtility, to build files with a
// chosen IV.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/engine/FileSystem.h"
#include "support/FailingDisk.h"
#include "support/TempDir.h"

// Sets WRECKROOM_SAVE_KEY for the scope (or clears it with nullopt), restoring it afterwards.
class ScopedSaveKey {
 public:
  explicit ScopedSaveKey(const std::optional<std::string>& key) {
    if (const char* old = std::getenv("WRECKROOM_SAVE_KEY")) m_old = old;
    if (key) {
      ::setenv("WRECKROOM_SAVE_KEY", key->c_str(), 1);
    } else {
      ::unsetenv("WRECKROOM_SAVE_KEY");
    }
  }
  ~ScopedSaveKey() {
    if (m_old) {
      ::setenv("WRECKROOM_SAVE_KEY", m_old->c_str(), 1);
    } else {
      ::unsetenv("WRECKROOM_SAVE_KEY");
    }
  }
  ScopedSaveKey(const ScopedSaveKey&) = delete;
  ScopedSaveKey& operator=(const ScopedSaveKey&) = delete;

 private:
  std::optional<std::string> m_old;
};

using TempFolder = testsupport::TempDir;

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The key of a key text whose code units add up to 42: the first 16 bytes of the seeded
// generator for seed 42, as the file format fixes them.
inline constexpr std::array<std::uint8_t, 16> kKeyOfSeed42 = {
    0x3E, 0x17, 0xBA, 0x96, 0xAE, 0x04, 0xCD, 0x3B, 0x99, 0x86, 0x9E, 0x56, 0xF0, 0xAD, 0xBF, 0x3A};

// Base64 of AES-128-CBC/PKCS#7 of `plain`'s UTF-16LE bytes under `key` and `iv`.
inline std::string encryptForTest(const std::u16string& plain, const std::array<std::uint8_t, 16>& key,
                                  const std::array<std::uint8_t, 16>& iv) {
  std::vector<unsigned char> in;
  for (char16_t u : plain) {
    in.push_back(static_cast<unsigned char>(u & 0xFF));
    in.push_back(static_cast<unsigned char>(u >> 8));
  }
  std::vector<unsigned char> out(in.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  int last = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data());
  EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + n, &last);
  EVP_CIPHER_CTX_free(ctx);
  std::string b64(4 * ((n + last + 2) / 3) + 1, '\0');
  b64.resize(static_cast<std::size_t>(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), out.data(), n + last)));
  return b64;
}

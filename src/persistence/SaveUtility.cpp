/*
 * Turns a text into a save text and back, and moves save texts to and from files. EncryptAES draws
 * an IV, derives the key, encrypts the text's UTF-16LE bytes and puts the IV, as eight units,
 * before the Base64 ciphertext; DecryptAES undoes these steps in reverse. Both work through the
 * static ivBytes and keyBytes, so each call overwrites what the last one left there. The IV and
 * key must be in place before aes128Cbc runs. Failures of OpenSSL, text conversion and file access
 * all leave as SaveError.
 */
#include "persistence/SaveUtility.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "persistence/SubtractiveRandom.h"
#include "persistence/Utf.h"

namespace persistence {

std::array<std::uint8_t, 16> SaveUtility::ivBytes{};
std::array<std::uint8_t, 16> SaveUtility::keyBytes{};

namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = SaveError::Kind;

// Eight units of two bytes hold the 16 bytes of the IV, which is one AES block.
constexpr std::size_t kIvTextUnits = 8;
constexpr std::size_t kBlock = 16;
// Reports the oldest queued OpenSSL error and empties the queue, so that a later failure is not
// described by a stale entry.
std::string openSslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no detail";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// --- UTF-16LE, two bytes per code unit ---

Bytes toUtf16Le(std::u16string_view text) {
  Bytes out;
  out.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return out;
}

std::u16string fromUtf16Le(std::span<const std::uint8_t> bytes) {
  // Padding can verify by chance under a wrong key, so decrypted bytes may still have an odd
  // count; the loop below would then read past the end.
  if (bytes.size() % 2 != 0) {
    throw SaveError(Kind::Crypto, "decrypted text has an odd number of bytes (" +
                                      std::to_string(bytes.size()) + "), not UTF-16");
  }
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return out;
}

// --- Base64, standard alphabet with "=" fill ---

bool isBase64Space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool isBase64Digit(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'+' || c == u'/';
}

std::u16string base64Encode(std::span<const std::uint8_t> bytes) {
  // Every 3 bytes or part of them become 4 characters, and EVP_EncodeBlock adds a NUL, hence the
  // extra one. For 16 bytes that is 4 * 6 + 1 = 25; n is 24, and the resize drops the NUL.
  std::string ascii(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(ascii.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  ascii.resize(static_cast<std::size_t>(n));
  return std::u16string(ascii.begin(), ascii.end());
}

// White space anywhere is skipped; everything else must be well-formed Base64.
Bytes base64Decode(std::u16string_view text) {
  std::string ascii;
  ascii.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (isBase64Space(c)) continue;
    // Tested on the full 16-bit unit, before the cast to char: U+0141 would otherwise shrink to
    // 0x41 and pass as "A".
    if (!isBase64Digit(c) && c != u'=') {
      // The text starts after the IV, so the offset is added to give the position in the whole
      // save text.
      throw SaveError(Kind::Format, "Base64 text holds a character outside the alphabet at code unit " +
                                        std::to_string(kIvTextUnits + i));
    }
    ascii.push_back(static_cast<char>(c));
  }
  if (ascii.size() % 4 != 0) {
    throw SaveError(Kind::Format, "Base64 text is " + std::to_string(ascii.size()) +
                                      " characters long without white space, not a multiple of 4");
  }
  // "=" only as fill: at most two, at the very end.
  const std::size_t fill = ascii.size() - std::min(ascii.find('='), ascii.size());
  // The fill is counted from the first "=" to the end. In "AB=C" that makes 2, but a "C" stands
  // among them, so it is refused; without any "=" the count is 0.
  if (fill > 2 || ascii.find_first_not_of('=', ascii.size() - fill) != std::string::npos) {
    throw SaveError(Kind::Format, "Base64 text has \"=\" fill that is not at its end");
  }
  Bytes out(ascii.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(ascii.data()),
                                static_cast<int>(ascii.size()));
  if (n < 0) throw SaveError(Kind::Format, "Base64 text could not be decoded: " + openSslError());
  // Sixteen bytes arrive as 24 characters ending in "==": n is 18, and taking off 2 leaves 16.
  out.resize(static_cast<std::size_t>(n) - fill);  // the decoder counts fill as zero bytes
  return out;
}

// --- AES-128-CBC with PKCS#7 padding ---

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

Bytes aes128Cbc(bool encrypt, std::span<const std::uint8_t> input,
                const std::array<std::uint8_t, 16>& key, const std::array<std::uint8_t, 16>& iv) {
  // OpenSSL takes lengths as int; the margin of one block lets the padded output length fit as
  // well.
  if (input.size() > static_cast<std::size_t>(INT_MAX) - kBlock) {
    throw SaveError(Kind::Crypto, "text too long to encrypt in one step");
  }
  const std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(),
                                encrypt ? 1 : 0) != 1) {
    throw SaveError(Kind::Crypto, "AES-128-CBC could not be set up: " + openSslError());
  }
  // Padding adds 1 to 16 bytes, so the output may be up to one block longer: 32 bytes of text
  // become 48.
  Bytes out(input.size() + kBlock);
  int written = 0;
  int last = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(),
                       static_cast<int>(input.size())) != 1) {
    throw SaveError(Kind::Crypto, "AES-128-CBC failed: " + openSslError());
  }
  // Writes behind what the update produced. When decrypting, the last block is held back until
  // this call, which checks and removes its padding.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
    ERR_clear_error();
    if (encrypt) throw SaveError(Kind::Crypto, "AES-128-CBC failed on the last block");
    throw SaveError(Kind::Crypto,
                    "padding does not verify: the text was written under another key or is damaged");
  }
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace

bool SaveUtility::doesFileExist(const std::filesystem::path& fileName, engine::FileSystem& fileSystem) {
  return fileSystem.isFile(fileName);
}

void SaveUtility::GenerateIVBytes() {
  // Drawn from the system's random source, which reseeds itself; a unit in the surrogate
  // range is drawn again, so the IV text always encodes back to these bytes.
  for (std::size_t i = 0; i < ivBytes.size(); i += 2) {
    char16_t unit = 0;
    do {
      // A lone surrogate has no UTF-8 form, so encodeFileText would fail on it. The range covers
      // 2048 of 65536 values, so about one draw in 32 is repeated.
      if (RAND_bytes(&ivBytes[i], 2) != 1) {
        throw SaveError(Kind::Crypto, "no random bytes for the IV: " + openSslError());
      }
      unit = static_cast<char16_t>(ivBytes[i] | (ivBytes[i + 1] << 8));
    } while (unit >= 0xD800 && unit <= 0xDFFF);
  }
}

// The key is never stored: the same key text gives the same seed and so the same bytes. "AB", for
// example, gives the seed 65 + 66 = 131.
void SaveUtility::GenerateKeyBytes() {
  std::uint32_t sum = 0;  // wraps like the 32-bit seed it becomes
  for (const char16_t unit : nameOfGame()) sum += unit;
  // A new generator each time, because one that carried on from an earlier call would yield a
  // different key.
  SubtractiveRandom(static_cast<std::int32_t>(sum)).nextBytes(keyBytes);
}

std::u16string SaveUtility::EncryptAES(std::u16string_view data) {
  GenerateIVBytes();
  GenerateKeyBytes();
  const Bytes cipher = aes128Cbc(true, toUtf16Le(data), keyBytes, ivBytes);
  std::u16string saveText = fromUtf16Le(ivBytes);
  saveText += base64Encode(cipher);
  return saveText;
}

std::u16string SaveUtility::DecryptAES(std::u16string_view text) {
  GenerateKeyBytes();
  // Checked before the IV is cut off, as substr would throw std::out_of_range, not SaveError, on a
  // shorter text.
  if (text.size() < kIvTextUnits) {
    throw SaveError(Kind::OutOfRange, "save text is " + std::to_string(text.size()) +
                                          " code units long, shorter than its 8-unit IV text");
  }
  const Bytes iv = toUtf16Le(text.substr(0, kIvTextUnits));
  std::copy(iv.begin(), iv.end(), ivBytes.begin());
  const Bytes cipher = base64Decode(text.substr(kIvTextUnits));
  // Padding makes even an empty text one full block, so a ciphertext of zero bytes cannot come
  // from EncryptAES.
  if (cipher.empty() || cipher.size() % kBlock != 0) {
    throw SaveError(Kind::Crypto, "ciphertext is " + std::to_string(cipher.size()) +
                                      " bytes long, not a whole number of 16-byte blocks");
  }
  return fromUtf16Le(aes128Cbc(false, cipher, keyBytes, ivBytes));
}

std::string SaveUtility::encodeFileText(std::u16string_view saveText) {
  try {
    return utf16ToUtf8(saveText);
  } catch (const std::invalid_argument& e) {
    throw SaveError(Kind::Format, std::string("save text has no UTF-8 form: ") + e.what());
  }
}

std::u16string SaveUtility::decodeFileText(std::string_view fileBytes) {
  try {
    return utf8ToUtf16(fileBytes);
  } catch (const std::invalid_argument& e) {
    throw SaveError(Kind::Format, std::string("file is not UTF-8 text: ") + e.what());
  }
}

void SaveUtility::writeFile(engine::FileSystem& fileSystem, const std::filesystem::path& fileName,
                            std::string_view bytes) {
  try {
    fileSystem.replaceFile(fileName, bytes);
  } catch (const engine::FileError& e) {
    throw SaveError(Kind::File, e.what());
  }
}

std::string SaveUtility::readFile(engine::FileSystem& fileSystem, const std::filesystem::path& fileName) {
  try {
    // The size limit goes along with the request, so the file system applies it when reading.
    return fileSystem.readFile(fileName, kMaxFileBytes);
  } catch (const engine::FileError& e) {
    throw SaveError(Kind::File, e.what());
  }
}

}  // namespace persistence

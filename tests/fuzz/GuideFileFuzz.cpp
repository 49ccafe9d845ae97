// A guide file as a download or a copy-in delivers it (damaged bytes included): verified as a
// download is, then opened through the database object and checked throughout as a copy-in is.
//
// The first byte of an input says what the rest is. Even: the file's bytes as they are. A
// changed byte then fails its page's authentication, so these inputs try the refusals. Odd:
// the file's pages in the clear, which the target enciphers with the guide key before the app
// reads them. The key is in every copy of the app, so anyone can write a guide that reads with
// it and holds whatever they like; the clear form lets the mutations reach what such a guide
// reaches (the engine's reading of a damaged file, the app's queries on odd schemas and
// values), which enciphered bytes never do.
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "FuzzTarget.h"
#include "GuideSupport.h"
#include "platform/foundation/Log.h"

namespace {

// The engine's page format with its default settings (SQLCipher 3, as the app is built):
// pages of 1 KB; the first 16 bytes of the file are the salt (page 1 in the clear has the file
// header there); each page ends with 48 reserved bytes: the IV of its AES-256-CBC cipher, then
// the HMAC-SHA1 of its enciphered bytes, IV and page number (4 bytes, little-endian). The
// cipher key is derived from the passphrase and the salt (PBKDF2-HMAC-SHA1, `kKeyRounds`
// rounds), the HMAC key from the cipher key and the salt with every byte xor 0x3a (two rounds).
constexpr size_t kPageSize = 1024;
constexpr size_t kSaltSize = 16;
constexpr size_t kReserve = 48;
constexpr size_t kIvSize = 16;
constexpr char kClearHeader[kSaltSize + 1] = "SQLite format 3";

struct PageKeys {
  std::array<uint8_t, kSaltSize> salt{};
  std::array<uint8_t, 32> cipher{};
  std::array<uint8_t, 32> mac{};
};

PageKeys deriveKeys(const std::string& passphrase, const uint8_t* salt) {
  PageKeys keys;
  std::memcpy(keys.salt.data(), salt, kSaltSize);
  PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), int(passphrase.size()), salt, int(kSaltSize),
                         fuzz::kKeyRounds, int(keys.cipher.size()), keys.cipher.data());
  std::array<uint8_t, kSaltSize> macSalt{};
  for (size_t i = 0; i < kSaltSize; ++i) macSalt[i] = salt[i] ^ 0x3a;
  PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(keys.cipher.data()), int(keys.cipher.size()),
                         macSalt.data(), int(kSaltSize), 2, int(keys.mac.size()), keys.mac.data());
  return keys;
}

void aes(bool encipher, const PageKeys& keys, const uint8_t* iv, const uint8_t* in, size_t size,
         uint8_t* out) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          EVP_CIPHER_CTX_free);
  EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keys.cipher.data(), iv,
                    encipher ? 1 : 0);
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  int length = 0;
  EVP_CipherUpdate(context.get(), out, &length, in, int(size));
  EVP_CipherFinal_ex(context.get(), out + length, &length);
}

// Pages of `in` enciphered (or deciphered), page by page; a last part page is copied as it is.
std::string transformPages(bool encipher, const PageKeys& keys, std::string_view in) {
  std::string out(in);
  for (size_t start = 0; start + kPageSize <= in.size(); start += kPageSize) {
    const auto* from = reinterpret_cast<const uint8_t*>(in.data() + start);
    auto* to = reinterpret_cast<uint8_t*>(out.data() + start);
    const uint32_t number = uint32_t(start / kPageSize + 1);
    const size_t offset = number == 1 ? kSaltSize : 0;
    const size_t size = kPageSize - offset - kReserve;
    uint8_t* reserve = to + kPageSize - kReserve;
    if (encipher) {
      std::memset(reserve, 0, kReserve);
      std::memcpy(reserve, &number, sizeof number);  // the same IV every run: inputs replay
      aes(true, keys, reserve, from + offset, size, to + offset);
      std::string authenticated(reinterpret_cast<const char*>(to + offset), size + kIvSize);
      for (int byte = 0; byte < 4; ++byte) authenticated += char((number >> (8 * byte)) & 0xff);
      unsigned int macSize = 0;
      HMAC(EVP_sha1(), keys.mac.data(), int(keys.mac.size()),
           reinterpret_cast<const uint8_t*>(authenticated.data()), authenticated.size(),
           reserve + kIvSize, &macSize);
      if (number == 1) std::memcpy(to, keys.salt.data(), kSaltSize);
    } else {
      aes(false, keys, from + kPageSize - kReserve, from + offset, size, to + offset);
      std::memset(reserve, 0, kReserve);
      if (number == 1) std::memcpy(to, kClearHeader, kSaltSize);
    }
  }
  return out;
}

// The keys the clear inputs are enciphered with (a salt of the target's own).
const PageKeys& inputKeys() {
  static const PageKeys keys = deriveKeys(platform::deploymentSetting("GuideKey"),
                                          reinterpret_cast<const uint8_t*>("zarbuto fuzz slt"));
  return keys;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void fuzz::setUp() {
  setUpPlatform();
  useCheapKeyDerivation();
  inputKeys();
}

std::vector<std::string> fuzz::seeds() {
  const std::string guide = contents(pristineGuide());
  const PageKeys keys = deriveKeys(platform::deploymentSetting("GuideKey"),
                                   reinterpret_cast<const uint8_t*>(guide.data()));
  const std::string clear = transformPages(false, keys, guide);
  // The clear header says pages of 1 KB with 48 reserved bytes only when the format above is
  // the engine's: otherwise the clear inputs would all be refused, and the target stops here.
  if (clear.size() < 100 || clear.compare(16, 2, "\x04\x00", 2) != 0 ||
      uint8_t(clear[20]) != kReserve) {
    std::fprintf(stderr, "fuzz-GuideFile: the engine's page format is not the one enciphered\n");
    std::abort();
  }
  return {'\0' + guide, '\1' + clear};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::text(data + 1, size - 1);
  const std::string file =
      data[0] % 2 == 0 ? std::string(rest) : transformPages(true, inputKeys(), rest);
  platform::LogCapture quiet;
  fuzz::clearContainer();
  const std::string path = platform::documentsPath() + "/zarbuto-20170301.db";
  std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
  {
    std::shared_ptr<Restaurants> guide = Restaurants::create();
    fuzz::drain();
    guide->verifyDownloaded(path);
    guide->openCheckedThroughout();
    fuzz::drain();
    if (guide->ready()) {
      guide->databaseVersion();
      for (int64_t id = 1; id <= 3; ++id) guide->brief(id);
    }
  }
  fuzz::drain();
  return 0;
}

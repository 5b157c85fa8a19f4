/*
 * Implements the salted challenge-response password check with OpenSSL. A PBKDF2-HMAC-SHA256 key
 * is keyed into an HMAC under a fixed label, and the SHA-256 of that HMAC is the stored key.
 * MakePasswordVerifier builds what is stored, PasswordProof builds the client's answer, and
 * CheckPasswordProof checks that answer against the stored key. These three share SaltedPassword
 * and the label, so changing either affects both sides. The hex helpers carry raw bytes as text.
 */
#include "platform/dispatch/auth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "platform/rtl/errors.h"

namespace pellor {

namespace {

// Must be the same when verifiers are made and when proofs are built. Changing it makes every
// stored verifier fail.
constexpr char kClientKeyLabel[] = "Client Key";

std::string SaltedPassword(std::string_view password, std::string_view salt, int iterations) {
  // The range check runs both when a verifier is made and when a proof is built, before any
  // hashing.
  if (iterations < kMinPasswordIterations || iterations > kMaxPasswordIterations) {
    throw Exception("A password verifier of " + std::to_string(iterations) + " iterations is out of range " +
                    std::to_string(kMinPasswordIterations) + ".." + std::to_string(kMaxPasswordIterations));
  }
  // 32 bytes, the SHA-256 digest length, which is also the length CheckPasswordProof demands of
  // stored keys and proofs.
  std::string key(SHA256_DIGEST_LENGTH, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(key.size()),
                        reinterpret_cast<unsigned char*>(key.data())) != 1) {
    throw Exception("Cannot derive a key from the password: the hash function failed");
  }
  return key;
}

std::string Sha256(std::string_view data) {
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

// The output has a's length, and b repeats cyclically. Every call here passes two 32-byte values.
std::string Xor(std::string_view a, std::string_view b) {
  std::string out(a.size(), '\0');
  for (size_t i = 0; i < a.size(); ++i) out[i] = static_cast<char>(a[i] ^ b[i % b.size()]);
  return out;
}

}  // namespace

std::string HmacSha256(std::string_view key, std::string_view data) {
  std::string mac(SHA256_DIGEST_LENGTH, '\0');
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
           data.size(), reinterpret_cast<unsigned char*>(mac.data()), &length) == nullptr) {
    throw Exception("Cannot compute an HMAC: the hash function failed");
  }
  // Trimmed to the length HMAC reports, which is 32 for SHA-256.
  mac.resize(length);
  return mac;
}

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    throw Exception("Cannot draw random bytes: the system's random source failed");
  }
  return bytes;
}

TPasswordVerifier MakePasswordVerifier(std::string_view password, int iterations) {
  TPasswordVerifier verifier;
  verifier.iterations = iterations;
  verifier.salt = RandomBytes(kSaltBytes);
  verifier.storedKey = Sha256(HmacSha256(SaltedPassword(password, verifier.salt, iterations), kClientKeyLabel));
  return verifier;
}

std::string PasswordProof(std::string_view password, std::string_view salt, int iterations,
                          std::string_view nonce) {
  const std::string clientKey = HmacSha256(SaltedPassword(password, salt, iterations), kClientKeyLabel);
  // The mask is keyed by SHA-256 of the client key, which is exactly the stored key, so the server
  // can rebuild it without the password.
  return Xor(clientKey, HmacSha256(Sha256(clientKey), nonce));
}

bool CheckPasswordProof(const TPasswordVerifier& verifier, std::string_view nonce, std::string_view proof) {
  // Other algorithms and wrongly sized keys or proofs are rejected before any hashing.
  if (verifier.algorithm != kPasswordAlgorithm || verifier.storedKey.size() != SHA256_DIGEST_LENGTH ||
      proof.size() != SHA256_DIGEST_LENGTH) {
    return false;
  }
  // XOR with the same mask undoes it. When the proof is right, this recovers the client key whose
  // hash is stored.
  const std::string clientKey = Xor(proof, HmacSha256(verifier.storedKey, nonce));
  // CRYPTO_memcmp takes the same time wherever the bytes differ.
  return CRYPTO_memcmp(Sha256(clientKey).data(), verifier.storedKey.data(), SHA256_DIGEST_LENGTH) == 0;
}

std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // The high nibble comes first, so the byte 0xA5 gives "a5".
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::string FromHex(std::string_view hex) {
  auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // The message quotes at most the first 80 characters of the input.
    throw Exception("\"" + std::string(hex.substr(0, 80)) + "\" is no hexadecimal text");
  };
  // An odd length is rejected before any digit is read. Both cases of the letters a to f are
  // accepted.
  if (hex.size() % 2 != 0) throw Exception("A hexadecimal text of odd length " + std::to_string(hex.size()));
  std::string bytes(hex.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
  return bytes;
}

}  // namespace pellor

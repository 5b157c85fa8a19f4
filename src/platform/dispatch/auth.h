// Proving a user's password to the application server without sending it.
//
// A password is kept only as a verifier: a random salt, an iteration count
// and the stored key of a salted slow hash (PBKDF2-HMAC-SHA256):
//
//   salted  = PBKDF2(password, salt, iterations)
//   client  = HMAC(salted, "Client Key")
//   stored  = SHA-256(client)                      what the database holds
//
// At log-in the server sends a fresh random nonce with the user's salt and
// count; the client answers proof = client XOR HMAC(stored, nonce). The
// server recovers `client` from the proof and accepts when SHA-256 of it is
// the stored key. Neither the password nor anything that logs in travels or
// is stored: a copy of the database alone does not let anyone log in, and a
// recorded proof is worthless for another nonce. The link itself is not
// encrypted; this proves who connects, nothing more.
#ifndef PELLOR_DISPATCH_AUTH_H_
#define PELLOR_DISPATCH_AUTH_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace pellor {

// The only algorithm so far; its name is stored beside each verifier so
// that another may follow.
constexpr const char* kPasswordAlgorithm = "pbkdf2-sha256";
// Slow enough to make guessing a stolen verifier costly, quick enough for a
// log-in (a tenth of a second or so).
constexpr int kPasswordIterations = 210000;
constexpr int kMinPasswordIterations = 10000;
constexpr int kMaxPasswordIterations = 10000000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kNonceBytes = 32;

struct TPasswordVerifier {
  std::string algorithm = kPasswordAlgorithm;
  int iterations = kPasswordIterations;
  std::string salt;       // raw bytes
  std::string storedKey;  // raw bytes, 32
};

// A verifier of `password` with a fresh salt.
TPasswordVerifier MakePasswordVerifier(std::string_view password, int iterations = kPasswordIterations);

// The client's answer to `nonce` for the user whose verifier has `salt` and
// `iterations`. Raises pellor::Exception for an iteration count out of range.
std::string PasswordProof(std::string_view password, std::string_view salt, int iterations,
                          std::string_view nonce);

// True when `proof` answers `nonce` for `verifier`; takes the same time
// whatever bytes differ.
bool CheckPasswordProof(const TPasswordVerifier& verifier, std::string_view nonce, std::string_view proof);

// Cryptographically random bytes. Raises pellor::Exception when the system
// has none to give.
std::string RandomBytes(size_t count);
// HMAC-SHA256 of `data` under `key`.
std::string HmacSha256(std::string_view key, std::string_view data);

// Lower-case hexadecimal, and back; FromHex raises pellor::Exception for
// anything but an even number of hexadecimal digits.
std::string ToHex(std::string_view bytes);
std::string FromHex(std::string_view hex);

}  // namespace pellor

#endif  // PELLOR_DISPATCH_AUTH_H_

#include "platform/dispatch/auth.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/errors.h"

namespace pellor {
namespace {

// What a listener on the link or a copy of the database gives an attacker
// must not log in: a proof answers its own nonce only, and the stored key
// is no password.
TEST(PasswordProofTest, OnlyThePasswordAnswersAFreshNonce) {
  const TPasswordVerifier verifier = MakePasswordVerifier("correct horse", kMinPasswordIterations);
  EXPECT_EQ(verifier.salt.size(), kSaltBytes);
  EXPECT_NE(MakePasswordVerifier("correct horse", kMinPasswordIterations).salt, verifier.salt);
  const std::string nonce = RandomBytes(kNonceBytes);
  const std::string proof = PasswordProof("correct horse", verifier.salt, verifier.iterations, nonce);
  EXPECT_TRUE(CheckPasswordProof(verifier, nonce, proof));

  struct Case {
    const char* what;
    std::string proof;
    std::string nonce;
  };
  const Case refused[] = {
      {"wrong password", PasswordProof("correct hors", verifier.salt, verifier.iterations, nonce), nonce},
      {"replayed for another nonce", proof, RandomBytes(kNonceBytes)},
      {"stored key used as the password",
       PasswordProof(verifier.storedKey, verifier.salt, verifier.iterations, nonce), nonce},
      {"cut short", proof.substr(1), nonce},
      {"empty", "", nonce},
  };
  for (const Case& c : refused) EXPECT_FALSE(CheckPasswordProof(verifier, c.nonce, c.proof)) << c.what;

  TPasswordVerifier other = verifier;
  other.algorithm = "md5";
  EXPECT_FALSE(CheckPasswordProof(other, nonce, proof)) << "an unknown algorithm";
  EXPECT_THROW(PasswordProof("x", verifier.salt, kMinPasswordIterations - 1, nonce), Exception);
}

TEST(PasswordProofTest, HexRoundTripsAndRefusesWhatIsNotHex) {
  EXPECT_EQ(ToHex(std::string("\x00\xff\x10", 3)), "00ff10");
  EXPECT_EQ(FromHex("00FF10"), std::string("\x00\xff\x10", 3));
  EXPECT_THROW(FromHex("abc"), Exception);
  EXPECT_THROW(FromHex("zz"), Exception);
}

}  // namespace
}  // namespace pellor

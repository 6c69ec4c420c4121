// The AES cipher of one entry: keys from the password and the entry's salt
// (PBKDF2 with HMAC-SHA1, 1000 rounds), AES in counter mode with a
// little-endian counter that starts at 1, and HMAC-SHA1 over the encrypted
// bytes, of which the first 10 bytes are the authentication code. Every key,
// context and key stream block is wiped when the object goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/aes_format.h"

namespace engine {

using AesCode = std::array<std::uint8_t, kAesCodeSize>;
using AesVerifier = std::array<std::uint8_t, kAesVerifierSize>;

class AesEntryCipher {
public:
    // `salt` holds AesSaltSize(strength) bytes; `strength` is 1, 2 or 3.
    AesEntryCipher(const std::string& password, const std::uint8_t* salt, std::uint8_t strength);
    ~AesEntryCipher();
    AesEntryCipher(const AesEntryCipher&) = delete;
    AesEntryCipher& operator=(const AesEntryCipher&) = delete;

    // The two bytes stored after the salt; a password that derives others is wrong.
    const AesVerifier& Verifier() const;
    // In place, continuing the key stream; the encrypted bytes go into the code.
    void Encrypt(std::uint8_t* data, std::size_t size);
    void Decrypt(std::uint8_t* data, std::size_t size);
    // Encrypted bytes that are only authenticated (the rest of an entry the
    // decoder did not need).
    void Authenticate(const std::uint8_t* data, std::size_t size);
    // Bytes that went into the code so far.
    std::uint64_t Authenticated() const;
    // The code over every encrypted byte so far; ends the entry.
    AesCode Code();

private:
    struct State;
    void Crypt(std::uint8_t* data, std::size_t size);
    std::unique_ptr<State> state_;
};

// Compares two codes in a time that does not depend on where they differ.
bool SameCode(const AesCode& a, const std::uint8_t* stored);

}  // namespace engine

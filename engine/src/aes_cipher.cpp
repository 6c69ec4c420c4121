// AES entry cipher over Nettle: its contexts live in our own memory, so they
// are wiped here with everything derived from the password.
#include "engine/aes_cipher.h"

#include <nettle/aes.h>
#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/memxor.h>
#include <nettle/nettle-meta.h>
#include <nettle/pbkdf2.h>

#include <string.h>

#include <algorithm>

namespace engine {
namespace {

constexpr unsigned kKeyRounds = 1000;
// Key stream made ahead, in whole AES blocks.
constexpr std::size_t kStreamBytes = 4096;

}  // namespace

struct AesEntryCipher::State {
    union {
        aes128_ctx aes128;
        aes192_ctx aes192;
        aes256_ctx aes256;
    } aes;
    const nettle_cipher* cipher = nullptr;
    hmac_sha1_ctx mac;
    AesVerifier verifier{};
    std::uint64_t authenticated = 0;
    std::uint64_t blocks = 0;  // key stream blocks made so far; the counter of the next is blocks + 1
    std::uint8_t stream[kStreamBytes];
    std::size_t used = kStreamBytes;  // bytes of `stream` taken
};

AesEntryCipher::AesEntryCipher(const std::string& password, const std::uint8_t* salt, std::uint8_t strength)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    strength = std::clamp<std::uint8_t>(strength, 1, 3);
    const std::size_t keySize = AesKeySize(strength);
    // Encryption key, authentication key and verifier, in that order.
    std::uint8_t keys[2 * 32 + kAesVerifierSize];
    const std::size_t keysSize = 2 * keySize + kAesVerifierSize;
    hmac_sha1_set_key(&s.mac, password.size(), reinterpret_cast<const std::uint8_t*>(password.data()));
    PBKDF2(&s.mac, hmac_sha1_update, hmac_sha1_digest, SHA1_DIGEST_SIZE, kKeyRounds, AesSaltSize(strength), salt,
           keysSize, keys);
    s.cipher = strength == 1 ? &nettle_aes128 : strength == 2 ? &nettle_aes192 : &nettle_aes256;
    s.cipher->set_encrypt_key(&s.aes, keys);
    hmac_sha1_set_key(&s.mac, keySize, keys + keySize);
    std::copy_n(keys + 2 * keySize, kAesVerifierSize, s.verifier.begin());
    explicit_bzero(keys, sizeof keys);
}

AesEntryCipher::~AesEntryCipher() { explicit_bzero(state_.get(), sizeof(State)); }

const AesVerifier& AesEntryCipher::Verifier() const { return state_->verifier; }

void AesEntryCipher::Crypt(std::uint8_t* data, std::size_t size) {
    State& s = *state_;
    while (size > 0) {
        if (s.used == kStreamBytes) {
            // Counter blocks: the block number from 1, little-endian, in the first 8 of 16 bytes.
            std::fill_n(s.stream, kStreamBytes, 0);
            for (std::size_t at = 0; at < kStreamBytes; at += AES_BLOCK_SIZE) {
                std::uint64_t counter = ++s.blocks;
                for (int i = 0; i < 8; ++i, counter >>= 8) s.stream[at + i] = static_cast<std::uint8_t>(counter);
            }
            s.cipher->encrypt(&s.aes, kStreamBytes, s.stream, s.stream);
            s.used = 0;
        }
        const std::size_t n = std::min(size, kStreamBytes - s.used);
        memxor(data, s.stream + s.used, n);
        s.used += n;
        data += n;
        size -= n;
    }
}

void AesEntryCipher::Encrypt(std::uint8_t* data, std::size_t size) {
    Crypt(data, size);
    Authenticate(data, size);
}

void AesEntryCipher::Decrypt(std::uint8_t* data, std::size_t size) {
    Authenticate(data, size);
    Crypt(data, size);
}

void AesEntryCipher::Authenticate(const std::uint8_t* data, std::size_t size) {
    hmac_sha1_update(&state_->mac, size, data);
    state_->authenticated += size;
}

std::uint64_t AesEntryCipher::Authenticated() const { return state_->authenticated; }

AesCode AesEntryCipher::Code() {
    AesCode code{};
    hmac_sha1_digest(&state_->mac, code.size(), code.data());
    return code;
}

bool SameCode(const AesCode& a, const std::uint8_t* stored) { return memeql_sec(a.data(), stored, a.size()) != 0; }

}  // namespace engine

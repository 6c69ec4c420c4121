#include "token_decoder.h"

#include <stdexcept>

namespace packtest {
namespace {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class BitReader {
public:
    explicit BitReader(const std::vector<std::uint8_t>& s) : s_(s) {}
    unsigned Bits(int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i) {
            if (pos_ >= s_.size() * 8) throw DecodeError("stream ends early");
            v |= static_cast<unsigned>((s_[pos_ >> 3] >> (pos_ & 7)) & 1) << i;
            ++pos_;
        }
        return v;
    }
    std::size_t BytesUsed() const { return (pos_ + 7) / 8; }

private:
    const std::vector<std::uint8_t>& s_;
    std::size_t pos_ = 0;
};

// Canonical Huffman decoding, one bit at a time: slow and simple.
class Code {
public:
    explicit Code(const std::vector<std::uint8_t>& lengths) {
        count_.assign(16, 0);
        for (auto l : lengths) ++count_[l];
        count_[0] = 0;
        std::vector<unsigned> offs(16, 0);
        for (int l = 1; l < 16; ++l) offs[l] = offs[l - 1] + count_[l - 1];
        symbols_.resize(lengths.size());
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s]) symbols_[offs[lengths[s]]++] = static_cast<unsigned>(s);
    }
    unsigned Decode(BitReader& in) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= static_cast<int>(in.Bits(1));
            const int count = static_cast<int>(count_[len]);
            if (code - count < first) return symbols_[static_cast<std::size_t>(index + (code - first))];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        throw DecodeError("invalid code");
    }

private:
    std::vector<unsigned> count_;
    std::vector<unsigned> symbols_;
};

constexpr unsigned kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

void CheckComplete(const std::vector<std::uint8_t>& lengths, const char* what) {
    int used = 0;
    for (auto l : lengths) used += l != 0;
    if (used > 1 && KraftSum(lengths) != 32768) throw DecodeError(std::string("incomplete or oversubscribed ") + what);
}

void DecodeData(BitReader& in, const Code& lit, const Code& dist, Block& block, std::vector<std::uint8_t>& out) {
    for (;;) {
        const unsigned sym = lit.Decode(in);
        if (sym < 256) {
            out.push_back(static_cast<std::uint8_t>(sym));
            block.tokens.push_back({0, 0, static_cast<std::uint8_t>(sym), sym});
            continue;
        }
        if (sym == 256) return;
        if (sym > 285) throw DecodeError("bad length symbol");
        const unsigned length = kLengthBase[sym - 257] + in.Bits(kLengthExtra[sym - 257]);
        const unsigned dsym = dist.Decode(in);
        if (dsym >= 30) throw DecodeError("bad distance symbol");
        const unsigned distance = kDistBase[dsym] + in.Bits(kDistExtra[dsym]);
        if (distance > out.size()) throw DecodeError("distance too far back");
        for (unsigned i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
        block.tokens.push_back({length, distance, 0, sym});
    }
}

}  // namespace

std::uint32_t KraftSum(const std::vector<std::uint8_t>& lengths) {
    std::uint32_t sum = 0;
    for (auto l : lengths)
        if (l) sum += 32768u >> l;
    return sum;
}

std::optional<DecodedStream> DecodeTokens(const std::vector<std::uint8_t>& stream, std::string* error) {
    DecodedStream result;
    BitReader in(stream);
    try {
        for (bool final = false; !final;) {
            Block block;
            final = block.final = in.Bits(1) != 0;
            block.type = static_cast<int>(in.Bits(2));
            if (block.type == 1) {
                std::vector<std::uint8_t> litLengths(288), distLengths(30, 5);
                for (int n = 0; n < 288; ++n) litLengths[n] = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
                DecodeData(in, Code(litLengths), Code(distLengths), block, result.data);
            } else if (block.type == 2) {
                const unsigned hlit = in.Bits(5) + 257, hdist = in.Bits(5) + 1, hclen = in.Bits(4) + 4;
                std::vector<std::uint8_t> clLengths(19, 0);
                for (unsigned i = 0; i < hclen; ++i) clLengths[kOrder[i]] = static_cast<std::uint8_t>(in.Bits(3));
                CheckComplete(clLengths, "code-length code");
                const Code cl(clLengths);
                std::vector<std::uint8_t> lengths;
                while (lengths.size() < hlit + hdist) {
                    const unsigned sym = cl.Decode(in);
                    if (sym < 16) {
                        lengths.push_back(static_cast<std::uint8_t>(sym));
                    } else if (sym == 16) {
                        if (lengths.empty()) throw DecodeError("repeat without a previous length");
                        const std::uint8_t prev = lengths.back();
                        for (unsigned i = 3 + in.Bits(2); i; --i) lengths.push_back(prev);
                    } else {
                        const unsigned n = sym == 17 ? 3 + in.Bits(3) : 11 + in.Bits(7);
                        lengths.insert(lengths.end(), n, 0);
                    }
                }
                if (lengths.size() != hlit + hdist) throw DecodeError("code lengths overrun");
                block.literalLengths.assign(lengths.begin(), lengths.begin() + hlit);
                block.distanceLengths.assign(lengths.begin() + hlit, lengths.end());
                CheckComplete(block.literalLengths, "literal/length code");
                CheckComplete(block.distanceLengths, "distance code");
                DecodeData(in, Code(block.literalLengths), Code(block.distanceLengths), block, result.data);
            } else {
                throw DecodeError(block.type == 0 ? "stored block" : "reserved block type");
            }
            result.blocks.push_back(std::move(block));
        }
    } catch (const DecodeError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    result.bytesUsed = in.BytesUsed();
    return result;
}

}  // namespace packtest

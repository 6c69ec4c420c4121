#include "tree_header.h"

namespace velpack {
namespace {

// Walks the lengths 0..maxCode of a tree as runs and hands each code-length
// symbol to emit(symbol, extraValue, extraBits). The limits of a run depend on
// the length that follows it: runs of zeros may be long; a length repeated after
// a run of itself needs no leading copy.
template <typename Emit>
void WalkRuns(const CodeTree& tree, Emit emit) {
    int previous = -1;
    int next = tree.length[0];
    int count = 0;
    int maxCount = 7;
    int minCount = 4;
    if (next == 0) {
        maxCount = 138;
        minCount = 3;
    }
    for (int n = 0; n <= tree.maxCode; ++n) {
        const int current = next;
        next = n < tree.maxCode ? tree.length[n + 1] : -1;  // the end marker matches nothing
        if (++count < maxCount && current == next) continue;
        if (count < minCount) {
            while (count--) emit(current, 0, 0);
        } else if (current != 0) {
            if (current != previous) {
                emit(current, 0, 0);
                --count;
            }
            emit(kRepeatPrevious, count - 3, 2);
        } else if (count <= 10) {
            emit(kRepeatZero3, count - 3, 3);
        } else {
            emit(kRepeatZero11, count - 11, 7);
        }
        count = 0;
        previous = current;
        if (next == 0) {
            maxCount = 138;
            minCount = 3;
        } else if (current == next) {
            maxCount = 6;
            minCount = 3;
        } else {
            maxCount = 7;
            minCount = 4;
        }
    }
}

}  // namespace

void CountCodeLengths(const CodeTree& tree, CodeTree& codeLengthTree) {
    WalkRuns(tree, [&](int symbol, int, int) { ++codeLengthTree.freq[symbol]; });
}

int CodeLengthCount(const CodeTree& codeLengthTree) {
    int last = kCodeLengthSymbols - 1;
    while (last >= 3 && codeLengthTree.length[kCodeLengthOrder[last]] == 0) --last;
    return last + 1;
}

void EmitTreeHeader(const CodeTree& literalTree, const CodeTree& distanceTree, const CodeTree& codeLengthTree,
                    BitWriter& out) {
    const int codeLengths = CodeLengthCount(codeLengthTree);
    out.PutBits(static_cast<unsigned>(literalTree.maxCode + 1 - 257), 5);
    out.PutBits(static_cast<unsigned>(distanceTree.maxCode + 1 - 1), 5);
    out.PutBits(static_cast<unsigned>(codeLengths - 4), 4);
    for (int i = 0; i < codeLengths; ++i) out.PutBits(codeLengthTree.length[kCodeLengthOrder[i]], 3);
    auto send = [&](int symbol, int extra, int extraBits) {
        out.PutBits(codeLengthTree.code[symbol], codeLengthTree.length[symbol]);
        if (extraBits) out.PutBits(static_cast<unsigned>(extra), static_cast<unsigned>(extraBits));
    };
    WalkRuns(literalTree, send);
    WalkRuns(distanceTree, send);
}

}  // namespace velpack

// The dynamic block's tree header: the code lengths of both trees, run-length
// coded with the code-length code (symbols 0..15, 16, 17, 18).
#pragma once

#include "bit_writer.h"
#include "code_tree.h"

namespace velpack {

// Counts the code-length symbols that sending `tree`'s lengths takes.
void CountCodeLengths(const CodeTree& tree, CodeTree& codeLengthTree);

// Number of code-length lengths to send (4..19): up to the last non-zero one in
// the sending order.
int CodeLengthCount(const CodeTree& codeLengthTree);

// Writes the header of a dynamic block (after its 3 block-type bits).
void EmitTreeHeader(const CodeTree& literalTree, const CodeTree& distanceTree, const CodeTree& codeLengthTree,
                    BitWriter& out);

}  // namespace velpack

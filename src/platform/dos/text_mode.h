// The line-end conversion of text mode, on whole buffers: runs between line ends are
// found with memchr and moved in one piece, so the conversion costs about a copy.
#pragma once

#include <cstddef>

namespace zz::dos {

// Turns every CR LF inside `data` into LF, in place; a lone CR stays, and so does a CR
// in the last byte, whose partner may come with the next read. Returns the new length.
size_t FoldLineEnds(char* data, size_t size);

}  // namespace zz::dos

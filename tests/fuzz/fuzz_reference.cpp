// SPDX-License-Identifier: GPL-3.0-or-later
// The reference decoders on the fuzz target's flat file. Compiled without
// coverage or comparison tracing: they are the measure, not what is explored.
#include "tests/fuzz/flatfile.h"
#include "tests/support/reference.h"

namespace quillamet::fuzz {

test::Pixels referencePicture(TGenre genre, const FlatFile &file, std::int64_t base)
{
    return test::reference(genre, file, base);
}

}  // namespace quillamet::fuzz

// Fuzz target: small data files with catalogue positions near their ends, their
// records decoded by the decoding core from the bytes one read delivers, whose
// pictures must equal the reference decoders'.
//
// Input: byte 0 picks the genre and how the position is given, bytes 1-2 the
// position relative to the file's content, the rest is the content.
#include "picture/catalogue.h"
#include "picture/errors.h"
#include "tests/support/reference.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace quillamet;

namespace {

// The content lies at the face palette for faces, so that it is read; at 0 otherwise.
std::int64_t anchor(TGenre genre) { return genre == gnCharacter ? FacePaletteOffset : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const auto genre = TGenre(data[0] % 3);
    const bool textEntry = data[0] & 0x80;
    const std::int64_t delta = (data[1] | data[2] << 8) % (size + 64);
    const std::vector<std::uint8_t> content(data + 3, data + size);

    test::SparseFile f;
    if (!content.empty())
        f.put(anchor(genre), content);
    f.size = content.empty() ? 0 : anchor(genre) + std::int64_t(content.size());

    // Either a position near the content's end or, through the lookup, raw text.
    std::int64_t position = anchor(genre) + delta;
    if (textEntry) {
        try {
            position = StrToInt(std::string(content.begin(), content.begin() + std::min<std::size_t>(content.size(), 12)));
        } catch (const EConvertError &) {
            return 0;  // the lookup refused a text that is not a number
        }
    }
    if (test::decodeInMemory(genre, f, position) != test::reference(genre, f, position)) {
        std::fprintf(stderr, "picture differs from the reference: genre %d, position %lld\n", int(genre), (long long)position);
        std::abort();
    }
    return 0;
}

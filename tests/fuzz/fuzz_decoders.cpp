// Fuzz target: small data files with catalogue positions near their ends, fed
// to the three decoders, whose pictures must equal the reference decoders'.
//
// Input: byte 0 picks the genre and how the entry is given, bytes 1-2 the
// entry's position relative to the file's content, the rest is the content.
#include "picture/errors.h"
#include "tests/support/reference.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

using namespace quillamet;

namespace {

// The content lies at the face palette for faces, so that it is read; at 0 otherwise.
std::int64_t anchor(TGenre genre) { return genre == gnCharacter ? FacePaletteOffset : 0; }

// A data file in memory, reached through a path like any other.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("2", MFD_CLOEXEC)) { path_ = "/proc/self/fd/" + std::to_string(fd_); }
    ~MemoryFile() { ::close(fd_); }
    void write(const test::SparseFile &f)
    {
        if (::ftruncate(fd_, 0) != 0)
            std::abort();
        f.save(path_);
    }
    const std::string &path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static MemoryFile file;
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
    file.write(f);

    // Either a position near the content's end or, for the lookup, raw text.
    const std::int64_t base = anchor(genre) + delta;
    const std::string entry = textEntry ? std::string(content.begin(), content.begin() + std::min<std::size_t>(content.size(), 12))
                                        : std::to_string(base);
    TBitmap picture;
    test::Decoder decoder(entry);
    try {
        decoder.run(genre, picture, file.path());
    } catch (const EConvertError &) {
        return 0;  // the lookup refused a text that is not a number
    }
    if (DataStream)
        std::abort();  // the file must be closed on every way out
    const std::int64_t position = StrToInt(entry);
    if (test::pixelsOf(picture) != test::reference(genre, f, position)) {
        std::fprintf(stderr, "picture differs from the reference: genre %d, position %lld\n", int(genre), (long long)position);
        std::abort();
    }
    return 0;
}

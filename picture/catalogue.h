// SPDX-License-Identifier: GPL-3.0-or-later
// The picture catalogue: for each genre a fixed, ordered list of byte
// positions in the data file (as decimal texts) with a current entry.
#pragma once

#include "picture/datafile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillamet {

// An ordered list of texts with a current index, like a hidden combo box.
// Setting ItemIndex never starts a redraw.
class CatalogueList {
public:
    CatalogueList() = default;
    explicit CatalogueList(std::vector<std::string> items) : items_(std::move(items)) {}

    int Count() const { return static_cast<int>(items_.size()); }
    // The text of entry i; the empty text for an index that names no entry.
    std::string Item(int i) const;
    const std::vector<std::string> &Items() const { return items_; }

    int ItemIndex = -1;

private:
    std::vector<std::string> items_;
};

// The three lists indexed by TGenre.
using TGenreBoxes = std::array<CatalogueList *, 3>;

// The catalogue of one genre, entries in presentation order.
CatalogueList makeCatalogueList(TGenre genre);
const std::vector<std::int32_t> &cataloguePositions(TGenre genre);
// Bytes of one record from its base on: 286080, 72196 and 2304.
std::int32_t recordSize(TGenre genre);

// Signed decimal text to a 32-bit integer; EConvertError "'%s' は整数ではありません".
std::int32_t StrToInt(const std::string &text);

// The base position of the list's current entry.
inline std::int32_t lookupBase(const CatalogueList &list)
{
    return StrToInt(list.Item(list.ItemIndex));
}

}  // namespace quillamet

// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: the directory record of the file "2" in an ISO image the
// generator makes, found by its name "2.;1", for tests that read or change
// what it records; and the sector that holds bromide 1's first bytes.
#pragma once

#include "picture/catalogue.h"

#include <cstdint>
#include <string>

namespace quillamet::test {

// Where the record lies in the image, npos when it holds none.
inline std::size_t dataFileRecord(const std::string &iso)
{
    const auto name = iso.find(std::string("\x04"
                                           "2.;1",
                                           5),
                               16 * 2048);
    return name == std::string::npos || name < 32 ? std::string::npos : name - 32;
}

// The disc address of the extent of "2" (bytes 2 to 5 of its record, little-endian).
inline std::uint32_t dataFileLsn(const std::string &iso, std::size_t record)
{
    std::uint32_t lsn = 0;
    for (int i = 0; i < 4; ++i)
        lsn |= std::uint32_t(std::uint8_t(iso[record + 2 + std::size_t(i)])) << (8 * i);
    return lsn;
}

// The disc address of the sector of "2" that holds bromide 1's first bytes.
inline std::size_t bromideOneSector(const std::string &iso, std::size_t record)
{
    return dataFileLsn(iso, record) + std::size_t(cataloguePositions(gnBromide).front()) / 2048;
}

}  // namespace quillamet::test

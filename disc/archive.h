// SPDX-License-Identifier: GPL-3.0-or-later
// A disc image inside an archive (.zip, .7z, .tar.*, .gz, .xz and whatever
// else libarchive reads), read without unpacking anything to disk. A first
// pass lists the members and keeps the sheet; the second streams the data
// track forward once, up to the end of the file "2", keeping only the
// sectors of the ISO 9660 root lookup while it runs and then the bytes of
// "2", which may not exceed 256 MiB. A CHD, whose map lies past its hunks,
// is read whole into memory instead (at most 256 MiB), and let go once "2"
// is out of it.
#pragma once

#include "disc/iso9660.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillamet::disc {

inline constexpr std::int64_t MaxArchivedDataFile = std::int64_t(256) << 20;

// An archive known by its first bytes (at least 512 of them, for tar).
bool looksLikeArchive(std::string_view head);

struct ArchivedData {
    IsoRoot root;                     // as the image's root directory records "2"
    std::vector<std::uint8_t> bytes;  // the user data of its sectors, whole sectors, those the image holds
};

// Throws OpenError: ArchiveNoImage, ArchiveImages, ArchiveTooLarge,
// BadArchive, Compressed for a Nero image or a CHD of over 256 MiB, and the
// reasons of the image inside. name names the archive in them.
ArchivedData readArchivedDataFile(const std::string &path, const std::string &name);

}  // namespace quillamet::disc

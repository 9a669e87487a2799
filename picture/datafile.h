// The data file "2": where it is (DataPath), the one stream a decoder holds it
// open through (DataStream), the genres and the fixed record positions.
#pragma once

#include "picture/filestream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quillamet {

enum TGenre : int { gnBromide = 0, gnBattleScene = 1, gnCharacter = 2 };

// Set by a successful probe; read by a decoder when it opens the file.
extern std::string DataPath;
// Holds the data file open during one decode only.
extern std::unique_ptr<TFileStream> DataStream;

inline constexpr std::int32_t BattlePaletteOffset = 71684;  // relative to a background's base
inline constexpr std::int32_t FacePaletteOffset = 51640284; // absolute, shared by all faces
inline constexpr std::int64_t DataFileMinSize = 52172380;   // end of the last face

// Opens DataPath into DataStream for one decode and closes it on every way out.
class DataStreamScope {
public:
    DataStreamScope() { DataStream = std::make_unique<TFileStream>(DataPath); }
    ~DataStreamScope() { DataStream.reset(); }
    DataStreamScope(const DataStreamScope &) = delete;
    DataStreamScope &operator=(const DataStreamScope &) = delete;
    TFileStream &stream() const { return *DataStream; }
};

}  // namespace quillamet

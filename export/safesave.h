// Saving a whole file so that a failure loses nothing: the bytes go to a
// temporary file in the target's folder, which takes the target's place only
// once every byte has been written. A failed save leaves the existing file as
// it was and no partial or temporary file behind.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quillamet {

// One piece of a file's content, handed to one write.
struct WriteBlock {
    const void *data;
    std::size_t size;
};

// Writes size bytes from data to the open file fd and returns how many the
// file took; fewer than size means the medium refused the rest.
using WriteFunction = std::function<std::size_t(int fd, const void *data, std::size_t size)>;

// The program's write: the system's write, repeated until everything is
// written or the system delivers nothing more (a full medium, an I/O error).
std::size_t writeToFile(int fd, const void *data, std::size_t size);

// Replaces the file at path (a new one, or an existing one without a question)
// with the blocks in order, one write each. A symbolic link at path is followed.
//
// EFCreateError "ﾌｧｲﾙ %s を作成できません", %s the path as given, when the file
// cannot be created: a folder, a device or a FIFO at the path (never replaced),
// an existing file whose mode allows nobody to write it (also when running as
// root), a folder that does not exist or cannot be written, a read-only medium.
// EWriteError "ｽﾄﾘｰﾑへの書き込みｴﾗｰ" when a write delivers fewer bytes than
// asked or the system reports the file could not be completed (medium full).
void saveFileSafely(const std::string &path, const std::vector<WriteBlock> &blocks,
                    const WriteFunction &write = writeToFile);

}  // namespace quillamet

// The data file's module-level state.
#include "datafile.h"

namespace quillamet {

std::string DataPath;
std::unique_ptr<TFileStream> DataStream;

}  // namespace quillamet

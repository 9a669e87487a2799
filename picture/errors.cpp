// Message formatting for the program's errors.
#include "picture/errors.h"

#include <cstring>

namespace quillamet {

std::string formatMessage(const char *text, const std::string &arg)
{
    std::string out(text);
    const auto at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, arg);
    return out;
}

}  // namespace quillamet

// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers: a program of ours run as a user runs it, through the shell,
// with what it wrote to stdout and stderr.
#pragma once

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace quillamet::test {

struct Outcome {
    int status;  // the exit status, -1 when the program did not exit
    std::string out, err;
};

// An argument quoted for the shell.
inline std::string quoted(const std::string &arg)
{
    std::string q = "'";
    for (const char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string textOf(const std::string &path)
{
    const auto bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the program with stdout and stderr into files of dir (not a terminal).
inline Outcome runProgram(const std::string &program, const std::vector<std::string> &args, const TempDir &dir)
{
    std::string command = quoted(program);
    for (const auto &a : args)
        command += " " + quoted(a);
    command += " >" + quoted(dir / "out.txt") + " 2>" + quoted(dir / "err.txt");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, textOf(dir / "out.txt"), textOf(dir / "err.txt")};
}

// The first of the tools that is not on PATH, or nullptr.
inline const char *missingTool(std::initializer_list<const char *> tools)
{
    const char *const path = std::getenv("PATH");
    for (const char *tool : tools) {
        bool found = false;
        std::istringstream folders(path != nullptr ? path : "");
        for (std::string folder; !found && std::getline(folders, folder, ':');)
            found = !folder.empty() && ::access((folder + "/" + tool).c_str(), X_OK) == 0;
        if (!found)
            return tool;
    }
    return nullptr;
}

}  // namespace quillamet::test

// SPDX-License-Identifier: GPL-3.0-or-later
// The look-up of texts through gettext, and the filling in of arguments.
#include "text/translate.h"

#include <climits>
#include <clocale>
#include <cstdlib>

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillamet {

namespace {

constexpr char kDomain[] = "quillamet";

}  // namespace

std::string catalogueFolder()
{
    const char *folder = std::getenv("QUILLAMET_LOCALEDIR");
    if (folder && *folder)
        return folder;
    // Installed under another prefix than the build was told of (cmake
    // --install --prefix ~/.local), the catalogues lie where they do beside
    // the program's folder; a build tree has none there.
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        const std::string program(self, std::size_t(length));
        const std::string beside = program.substr(0, program.rfind('/') + 1) + QUILLAMET_LOCALEDIR_FROM_BINDIR;
        struct stat st {};
        if (::stat(beside.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return beside;
    }
    return QUILLAMET_LOCALEDIR;
}

void useCatalogue(const char *codeset)
{
    // A locale that is not installed leaves the C locale, whose texts are the
    // English ones; that is no failure.
    std::setlocale(LC_ALL, "");
    ::bindtextdomain(kDomain, catalogueFolder().c_str());
    if (codeset)
        ::bind_textdomain_codeset(kDomain, codeset);
    ::textdomain(kDomain);
}

const char *tr(const char *text)
{
    // The domain is named, so that the libraries' texts are found whatever
    // textdomain() a program chose.
    return ::dgettext(kDomain, text);
}

std::string fillIn(const char *pattern, const std::vector<std::string> &args)
{
    std::string out;
    for (const char *p = pattern; *p; ++p) {
        const std::size_t index = p[0] == '%' && p[1] >= '1' && p[1] <= '9' ? std::size_t(p[1] - '1') : args.size();
        if (index < args.size()) {
            out += args[index];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string say(const char *text, std::initializer_list<std::string> args)
{
    return fillIn(tr(text), args);
}

std::string versionNotice(const std::string &name)
{
    return name + " " QUILLAMET_VERSION "\n"
           + tr("Copyright (C) 2026 Quillamet developers\n"
                "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace quillamet

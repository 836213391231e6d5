#include "os/posix/settings_folder.h"

#include <pwd.h>

#include <sys/stat.h>
#include <unistd.h>

namespace skyvane::os::posix {

namespace {

bool exists(const core::Bytes& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

core::Bytes homeFolder(const char* home)
{
    if (home && home[0] == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// Makes the folders of path that are missing, each private to the user, as the base directory
// rules ask of a folder they make; folders that exist keep their modes.
void makeFolders(const core::Bytes& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const core::Bytes folder = path.substr(0, slash);
        if (!exists(folder))
            ::mkdir(folder.c_str(), 0700);
        if (slash == core::Bytes::npos)
            return;
    }
}

} // namespace

core::Bytes settingsFolderFor(const core::Bytes& programFolder, const char* configHome,
                              const char* home)
{
    if (!exists(programFolder + '/' + perUserMarker))
        return programFolder;
    core::Bytes base;
    // The base directory rules take an absolute path alone; a relative one is as if unset.
    if (configHome && configHome[0] == '/') {
        base = configHome;
    } else {
        const core::Bytes own = homeFolder(home);
        if (own.empty())
            return programFolder; // nobody's home: nowhere else to keep the file
        base = own + "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const core::Bytes folder = base + "/skyvane";
    // A folder that cannot be made shows as a settings file that cannot be created.
    makeFolders(folder);
    return folder;
}

} // namespace skyvane::os::posix

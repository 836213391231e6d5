#include "gui/xsmp/description.h"

#include <pwd.h>
#include <string>
#include <vector>

#include <unistd.h>

namespace skyvane::gui::xsmp {

namespace {

// One property of text values (SmLISTofARRAY8); a single value for SmARRAY8.
void setTextProperty(SetProperties setProperties, SmcConn connection, const char* name,
                     const std::vector<std::string>& values)
{
    std::vector<SmPropValue> parts;
    for (const std::string& value : values)
        parts.push_back({static_cast<int>(value.size()), const_cast<char*>(value.data())});
    SmProp property{const_cast<char*>(name),
                    const_cast<char*>(values.size() == 1 ? SmARRAY8 : SmLISTofARRAY8),
                    static_cast<int>(parts.size()), parts.data()};
    SmProp* list[] = {&property};
    setProperties(connection, 1, list);
}

} // namespace

void describe(SetProperties setProperties, SmcConn connection)
{
    // Both programs are told apart by their own file, which is what a restart would run.
    char path[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string program =
        length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string("skyvane");
    // The reentrant lookup: the background copy describes itself on a thread of its own.
    passwd entry{};
    passwd* user = nullptr;
    char strings[4096];
    ::getpwuid_r(::getuid(), &entry, strings, sizeof strings, &user);
    setTextProperty(setProperties, connection, SmProgram, {program});
    setTextProperty(setProperties, connection, SmUserID,
                    {user ? user->pw_name : std::to_string(::getuid())});
    setTextProperty(setProperties, connection, SmRestartCommand, {program});
    setTextProperty(setProperties, connection, SmCloneCommand, {program});
    char never = SmRestartNever;
    SmPropValue hintValue{1, &never};
    SmProp hint{const_cast<char*>(SmRestartStyleHint), const_cast<char*>(SmCARD8), 1, &hintValue};
    SmProp* list[] = {&hint};
    setProperties(connection, 1, list);
}

} // namespace skyvane::gui::xsmp

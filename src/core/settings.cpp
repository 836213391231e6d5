#include "core/settings.h"

namespace skyvane::core::settings {

Bytes pathIn(const Bytes& firstpath)
{
    return firstpath + fileName;
}

Result<Contents, Error> load(System& system, const Bytes& path, Bytes* room)
{
    if (const FileStatus created = system.createIfMissing(path); !created)
        return fail(Error{path, created.error(), {}, true});
    FileResult<Bytes> read = system.readFile(path);
    if (!read)
        return fail(Error{path, read.error(), {}});
    Contents contents = parse(read.value());
    if (room)
        *room = std::move(read.value());
    return contents;
}

Result<void, Error> write(System& system, const Bytes& path, Lent values, Bytes* room)
{
    for (const Bytes* value : {&values.target, &values.interval}) {
        if (holdsLineBreak(*value))
            return fail(Error{path, std::nullopt, *value});
    }
    for (const Bytes& entry : values.panoramas) {
        if (holdsLineBreak(entry))
            return fail(Error{path, std::nullopt, entry});
    }
    Bytes own;
    Bytes& bytes = room ? *room : own;
    serialiseInto(bytes, values);
    if (const FileStatus written = system.writeFile(path, bytes); !written)
        return fail(Error{path, written.error(), {}});
    return {};
}

} // namespace skyvane::core::settings

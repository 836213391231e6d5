#pragma once

#include "core/system.h"
#include "os/posix/instance_registry.h"

#include <optional>

namespace skyvane::os::posix {

// The core's System on Linux.
class PosixSystem final : public core::System {
public:
    core::Bytes programFolder() override;
    core::Bytes settingsFolder() override;
    char separator() const override { return '/'; }
    bool previousInstance() override;
    // Makes this copy the background one unless a background copy runs, whatever settings
    // windows are open (see InstanceRegistry); false when one runs.
    bool takeBackgroundRole();
    [[nodiscard]] core::FileStatus createIfMissing(const core::Bytes& path) override;
    [[nodiscard]] core::FileResult<core::Bytes> readFile(const core::Bytes& path) override;
    [[nodiscard]] core::FileResult<std::unique_ptr<core::FileReading>>
    openForReading(const core::Bytes& path) override;
    [[nodiscard]] core::FileStatus writeFile(const core::Bytes& path,
                                             const core::Bytes& content) override;
    [[nodiscard]] core::CopyStatus copyFile(const core::Bytes& source,
                                            const core::Bytes& target) override;
    void settleFile(const core::Bytes& path) override;
    void returnFreedMemory() override;
    bool isFolder(const core::Bytes& path) override;
    [[nodiscard]] core::FileResult<std::optional<core::Bytes>>
    drawFromFolder(const core::Bytes& folder, const core::Pick& pick) override;

    // The registration handed from one program of the install to the next as a copy goes on
    // as the other (see InstanceRegistry).
    int keepRegistrationAcrossExec();
    void takeOverRegistration(int fd);

private:
    std::optional<core::Bytes> settingsFolder_;
    std::optional<InstanceRegistry> registry_;
};

// The folder of the running program's file (/proc/self/exe), without a trailing separator.
core::Bytes programFolder();

} // namespace skyvane::os::posix

#pragma once

#include "core/system.h"

#include <optional>
#include <string>

namespace skyvane::os::win32 {

// The core's System on Windows.
class Win32System final : public core::System {
public:
    core::Bytes programFolder() override;
    char separator() const override { return '\\'; }
    bool previousInstance() override;
    // Makes this copy the background one unless a background copy runs, whatever settings
    // windows are open; false when one runs. The previous-instance question then answers
    // whether this copy is not the background one.
    bool takeBackgroundRole();
    // Whether a background copy of this folder runs.
    bool backgroundRuns() const;
    [[nodiscard]] core::FileStatus createIfMissing(const core::Bytes& path) override;
    [[nodiscard]] core::FileResult<core::Bytes> readFile(const core::Bytes& path) override;
    [[nodiscard]] core::FileStatus writeFile(const core::Bytes& path,
                                             const core::Bytes& content) override;
    void settleFile(const core::Bytes& path) override;
    [[nodiscard]] core::CopyStatus copyFile(const core::Bytes& source,
                                            const core::Bytes& target) override;
    bool namesAreText() const override { return true; }
    void valuesAreUtf8(bool utf8) override;
    void returnFreedMemory() override;
    bool isFolder(const core::Bytes& path) override;
    [[nodiscard]] core::FileResult<std::optional<core::Bytes>>
    drawFromFolder(const core::Bytes& folder, const core::Pick& pick) override;

private:
    // Unset is distinct from a stored false, so a "no" can be kept without looking like no answer.
    std::optional<bool> previous_;
};

// The folder of the running program's file, without a trailing separator.
std::wstring programFolderWide();

} // namespace skyvane::os::win32

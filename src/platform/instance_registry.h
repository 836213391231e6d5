#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace skyvane::platform {

// Tells whether another copy of the program runs in the same scope: the same user and the same
// program folder. Each copy holds a lock file of its own for as long as it lives, in a folder
// under the user's private runtime directory, so nothing that other users can write takes part.
// A copy that dies leaves a lock whose holder is gone; QLockFile recognises those as stale.
class InstanceRegistry {
public:
    // runtimeRoot: a folder only this user can write (empty: the standard runtime location).
    explicit InstanceRegistry(QString programFolder, QString runtimeRoot = {});
    ~InstanceRegistry();
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    // Checks for other live copies, then registers this one; both under a start-up lock, so that
    // of several copies started together exactly one sees no other. Asking again returns the
    // first answer.
    bool previousInstance();

    // The folder that holds the locks of this scope.
    QString scopeFolder() const { return scope_; }

private:
    bool checkAndRegister();

    QString scope_;
    std::unique_ptr<QLockFile> own_;
    bool asked_ = false;
    bool answer_ = false;
};

} // namespace skyvane::platform

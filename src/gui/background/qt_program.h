#pragma once

#include "core/bytes.h"
#include "core/window.h"

#include <optional>
#include <vector>

#include <sys/types.h>

// The Qt program of the same install, skyvane-qt in this program's folder. The background copy
// shows nothing itself: the settings window is the Qt program, which this copy becomes, and a
// message is a short-lived process of it, so that the toolkit is loaded only while there is
// something to show and is let go of with it.
namespace skyvane::gui::background::qtProgram {

core::Bytes path();

// Becomes the Qt program as a settings copy (exec, so that the PID stays), handing it the
// registration on registrationFd (-1: none) and the words of the command line after the
// program's name. Returns only when the exec failed, with errno set.
void becomeSettingsCopy(int registrationFd, const std::vector<core::Bytes>& words);

// One message shown by a process of the Qt program, which gives the answer back as its exit
// status (100 + the answer's code) and ends.
class Message {
public:
    // Starts it; nothing when no process could be started (errno says why).
    static std::optional<Message> show(const core::Bytes& prompt, core::MessageStyle style,
                                       const core::Bytes& title,
                                       const std::vector<core::Bytes>& words);
    Message(Message&& other) noexcept;
    Message& operator=(Message&&) = delete;
    Message(const Message&) = delete;
    ~Message();

    // Readable once the process has ended; -1 where the system has no process descriptors,
    // and the end is then waited for in ended().
    int endFd() const { return pidFd_; }
    // Whether the process has ended, waiting for it when it has no descriptor.
    bool ended();
    // What the person answered; nothing when the process ended without showing the message.
    std::optional<core::Answer> answer() const { return answer_; }
    // Ends the message unanswered.
    void close();

private:
    Message(pid_t pid, int pidFd) : pid_(pid), pidFd_(pidFd) {}
    void reap(bool wait);

    pid_t pid_ = -1;
    int pidFd_ = -1;
    std::optional<core::Answer> answer_;
};

} // namespace skyvane::gui::background::qtProgram

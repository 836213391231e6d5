#include "gui/background/qt_program.h"

#include "core/message_request.h"
#include "os/posix/fd.h"
#include "os/posix/posix_system.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <utility>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace skyvane::gui::background::qtProgram {

namespace {

// The Qt program's exit status after a message: this plus the answer's code.
constexpr int answeredStatus = 100;

// argv for execv: the program, then the words; the strings stay the caller's.
std::vector<char*> argumentsOf(const core::Bytes& program, const std::vector<core::Bytes>& words)
{
    std::vector<char*> arguments;
    arguments.push_back(const_cast<char*>(program.c_str()));
    for (const core::Bytes& word : words)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    return arguments;
}

// The message in a file of memory rather than a pipe, so that a long prompt never waits for
// the reader.
os::posix::Fd request(const core::Bytes& prompt, core::MessageStyle style, const core::Bytes& title)
{
    os::posix::Fd fd(::memfd_create("skyvane-message", MFD_CLOEXEC));
    if (!fd.valid())
        return fd;
    const core::Bytes message = core::messageRequest::format({style, title, prompt});
    if (os::posix::writeAll(fd.get(), message.data(), message.size()) != 0 ||
        ::lseek(fd.get(), 0, SEEK_SET) != 0)
        return os::posix::Fd();
    return fd;
}

// The copy's environment, less what belongs to it alone: its place in the session manager's
// session (the message is no client of its own), and the launcher's start-up notice and
// activation token, with which a desktop would give the message the focus.
std::vector<char*> messageEnvironment()
{
    std::vector<char*> kept;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable = *entry;
        const std::string_view name = variable.substr(0, variable.find('='));
        if (name != "SESSION_MANAGER" && name != "DESKTOP_STARTUP_ID" &&
            name != "XDG_ACTIVATION_TOKEN")
            kept.push_back(*entry);
    }
    kept.push_back(nullptr);
    return kept;
}

} // namespace

core::Bytes path()
{
    const core::Bytes folder = os::posix::programFolder();
    return (folder == "/" ? folder : folder + '/') + "skyvane-qt";
}

void becomeSettingsCopy(int registrationFd, const std::vector<core::Bytes>& words)
{
    const core::Bytes program = path();
    std::vector<core::Bytes> handed{"--settings-copy", std::to_string(registrationFd)};
    handed.insert(handed.end(), words.begin(), words.end());
    std::vector<char*> arguments = argumentsOf(program, handed);
    ::execv(program.c_str(), arguments.data());
}

std::optional<Message> Message::show(const core::Bytes& prompt, core::MessageStyle style,
                                     const core::Bytes& title,
                                     const std::vector<core::Bytes>& words)
{
    const core::Bytes program = path();
    std::vector<core::Bytes> handed{"--message"};
    handed.insert(handed.end(), words.begin(), words.end());
    std::vector<char*> arguments = argumentsOf(program, handed);
    std::vector<char*> environment = messageEnvironment();
    os::posix::Fd input = request(prompt, style, title);
    if (!input.valid())
        return std::nullopt;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        // A message of a copy that has ended is nobody's: it goes with the copy, however the
        // copy ended.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            ::_exit(127);
        const bool moved = input.get() == STDIN_FILENO
                               ? os::posix::setCloseOnExec(STDIN_FILENO, false)
                               : ::dup2(input.get(), STDIN_FILENO) == STDIN_FILENO;
        if (!moved)
            ::_exit(127);
        ::close_range(STDERR_FILENO + 1, ~0U, 0);
        ::execve(program.c_str(), arguments.data(), environment.data());
        ::_exit(127);
    }
    // Where the kernel has no process descriptors (before Linux 5.3), the message is waited
    // for at once, and the copy's other events wait with it.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return Message(pid, pidFd);
}

Message::Message(Message&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidFd_(std::exchange(other.pidFd_, -1)),
      answer_(other.answer_)
{
}

Message::~Message()
{
    close();
}

bool Message::ended()
{
    if (pid_ > 0)
        reap(pidFd_ < 0);
    return pid_ <= 0;
}

void Message::close()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        reap(true);
    }
}

void Message::reap(bool wait)
{
    int status = 0;
    pid_t got = 0;
    do
        got = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    while (got < 0 && errno == EINTR);
    if (got == 0)
        return; // still showing
    if (got == pid_ && WIFEXITED(status)) {
        const int code = WEXITSTATUS(status) - answeredStatus;
        for (const core::Answer answer :
             {core::Answer::Ok, core::Answer::Cancel, core::Answer::Yes, core::Answer::No}) {
            if (code == static_cast<int>(answer))
                answer_ = answer;
        }
    }
    pid_ = -1;
    if (pidFd_ >= 0)
        ::close(pidFd_);
    pidFd_ = -1;
}

} // namespace skyvane::gui::background::qtProgram

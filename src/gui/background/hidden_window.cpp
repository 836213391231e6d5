#include "gui/background/hidden_window.h"

#include "gui/background/qt_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace skyvane::gui::background {

HiddenWindow::HiddenWindow(EventLoop& loop, std::function<void()> showSettings,
                           std::vector<core::Bytes> words)
    : loop_(loop), showSettings_(std::move(showSettings)), words_(std::move(words)),
      Timer1(loop, [this] {
          if (tick_)
              tick_();
      })
{
    Timer1.start();
}

void HiddenWindow::makeVisible()
{
    showSettings_();
}

void HiddenWindow::setTimerEnabled(bool enabled)
{
    if (enabled)
        Timer1.start();
    else
        Timer1.stop();
}

void HiddenWindow::restartTimer()
{
    Timer1.start();
}

core::Answer HiddenWindow::messageBox(const core::Bytes& prompt, core::MessageStyle style,
                                      const core::Bytes& title)
{
    const core::Answer unanswered =
        style == core::MessageStyle::YesNoCancelQuestion ? core::Answer::Cancel : core::Answer::Ok;
    std::optional<qtProgram::Message> message =
        qtProgram::Message::show(prompt, style, title, words_);
    if (message) {
        // The copy's loop goes on while the message waits for a person: the end of the session
        // still ends it, and the ticks that come meanwhile reach the rules, which count none.
        if (message->endFd() >= 0) {
            bool over = false;
            loop_.watch(message->endFd(), [&] { over = message->ended(); });
            loop_.runUntil([&] { return over; });
            loop_.unwatch(message->endFd());
        }
        if (!message->ended())
            message->close(); // the copy is ending
        if (message->answer())
            return *message->answer();
    }
    // Nothing could show it: the session's log has it at least.
    std::fprintf(stderr, "skyvane: %s: %s (the message could not be shown: %s)\n", title.c_str(),
                 prompt.c_str(),
                 message ? "the Qt program ended without showing it" : std::strerror(errno));
    return unanswered;
}

void HiddenWindow::endNow()
{
    loop_.end(0);
}

} // namespace skyvane::gui::background

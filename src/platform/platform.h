#pragma once

#include <QString>

namespace skyvane::platform {

// Message box styles and answers keep the numeric codes of the run time the program was first
// written for (style 0: OK alone; 35: Yes, No and Cancel with a question mark; answers 1 OK,
// 2 Cancel, 6 Yes, 7 No), so that stored and compared values mean the same everywhere.
enum class MessageStyle : int {
    OkOnly = 0,
    YesNoCancelQuestion = 35,
};

enum class Answer : int {
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7,
};

// The state of a file Open dialog: what it shows, and the chosen file once it closes.
struct FileDialog {
    QString title;
    QString filter; // Qt filter form, e.g. "Bitmaps (*.bmp)"
    QString fileName;
};

// Everything the program needs from the window system that waits for a person or ends the
// process. Tests replace it with a scripted fake.
class Platform {
public:
    virtual ~Platform() = default;

    // The folder of the running program's file, without a trailing separator.
    virtual QString programFolder() const = 0;

    // True when another copy started from the same folder by the same user is alive.
    virtual bool previousInstance() = 0;

    // Modal.
    virtual Answer messageBox(const QString& prompt, MessageStyle style, const QString& title) = 0;

    // Modal Open dialog. On a choice dialog.fileName holds the chosen file's full path, which
    // need not exist yet; on cancel it keeps the value it had.
    virtual void showOpen(FileDialog& dialog) = 0;

    // Ends the program without close requests or other events.
    virtual void endNow() = 0;
};

} // namespace skyvane::platform

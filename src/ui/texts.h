#pragma once

#include "files/file_error.h"
#include "rotation/update.h"
#include "settings/settings_file.h"

#include <QString>
#include <QStringList>

// Every word the program says that is not drawn in a .ui file: titles and prompts of its
// messages, the reasons it gives for a failure, and the credits, notices and addresses of the
// About and Help windows that are ours to choose.
namespace skyvane::windows::texts {

// Titles.
inline const QString errorTitle = QStringLiteral("Skyvane error");
inline const QString updateFailedTitle = QStringLiteral("Update failed...");
inline const QString noTargetTitle = QStringLiteral("No Signature file specified...");
inline const QString exitTitle = QStringLiteral("Exit");

// Prompts.
inline const QString saveQuestion = QStringLiteral("Do you want to save changes?");

struct Message {
    QString prompt;
    QString title;
};

// The message of an update that finds no target.
Message emptyTarget(rotation::Caller caller);
// The message of an update whose copy failed.
Message copyFailed(rotation::Caller caller, const rotation::CopyError& error);
// "read" or "save" failed for the settings file.
QString settingsFailed(const char* verb, const settings::Error& error);
// A name chosen in the file dialog that no line of the settings file could hold.
QString lineBreakInName(const QString& name);

// Why a file operation failed, in words a user can act on; a path the message names already
// is not named again.
QString reason(const files::Error& error, const QStringList& named = {});

// Credits and addresses.
inline const QString email = QStringLiteral("skyvane@example.org");
inline const QString homePage = QStringLiteral("https://skyvane.example.org");
inline const QString panoramaPage = QStringLiteral("https://skyvane.example.org/panoramas");
inline const QString activeWorldsSite = QStringLiteral("www.activeworlds.com");

inline QString authorCredit()
{
    return QStringLiteral("Written by the Skyvane developers");
}

inline QString passingOnNotice()
{
    return QStringLiteral("Skyvane is free. You may copy it and give it to others, as long as "
                          "you pass it on whole and unchanged and ask nothing for it.");
}

inline QString commentsInvitation()
{
    return QStringLiteral("Comments and fault reports are welcome by e-mail at %1.").arg(email);
}

inline QString trademarkNotice()
{
    return QStringLiteral("Active Worlds is a trademark of its owners: %1").arg(activeWorldsSite);
}

inline QString cacheFolderParagraph()
{
    return QStringLiteral(
               "This is the bmp file in your Alpha World Cache that the world reads for the "
               "panorama. It is usually called fall_day1.bmp but depending on what world you are "
               "changing it may vary. If you are unsure, launch Active Worlds, teleport to the "
               "world that you want and choose Options|World. Then look at the filename of the "
               "'Backdrop'. The file usually lies in the textures folder of the world server's "
               "folder inside the art folder of the Active Worlds cache, such as "
               "cache\\art\\%1\\textures.")
        .arg(QStringLiteral("objects.example.org"));
}

inline QString downloadParagraph()
{
    return QStringLiteral("Never heard of Active Worlds? (Why then did you download this? =)) I "
                          "Seriously recommend it. You can download it free from %1.")
        .arg(activeWorldsSite);
}

inline QString authorEmailLine()
{
    return QStringLiteral("E-mail: %1").arg(email);
}

inline QString homePageLine()
{
    return QStringLiteral("Home page: %1").arg(homePage);
}

inline QString latestVersionLine()
{
    return QStringLiteral("You can get the latest version of Skyvane or download some custom "
                          "panoramas to use at: %1")
        .arg(panoramaPage);
}

} // namespace skyvane::windows::texts

/*
 * Builds the wording of the credit, notice and address lines. The constants hold the addresses,
 * and functions insert them at a %1 marker on each call, so editing a constant changes each line
 * built from it.
 */
#pragma once

#include <QString>

// The words of the About and Help windows that are ours to choose: credits, notices and
// addresses, kept together so they change in one place.
namespace skyvane::ui::credits {

// inline makes each of these strings one object shared by the whole program; a plain const would
// give every source file that includes this header its own copy.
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
    // The compiler joins adjacent literals with nothing between them, so each piece but the last
    // must keep its trailing space or two words run together.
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
    // Each doubled backslash is a single one in the shown text, and arg puts the server's folder
    // name between art and textures.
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
    // Shares activeWorldsSite with trademarkNotice, so a new address must read well in both
    // sentences.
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
    // Quotes panoramaPage, not homePage, so changing homePage alone leaves this line as it was.
    return QStringLiteral("You can get the latest version of Skyvane or download some custom "
                          "panoramas to use at: %1")
        .arg(panoramaPage);
}

} // namespace skyvane::ui::credits

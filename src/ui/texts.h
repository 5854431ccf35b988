#pragma once

#include <QString>

namespace morvessa::texts {

// Message boxes separate their lines with a carriage return alone.
inline const QString kGameTitle = QStringLiteral("SLOT MORVESSA");
inline const QString kDesignCaption = QStringLiteral("Slot_Morvessa");
inline const QString kCaptionPrefix = QStringLiteral("Current Player       ");
inline const QString kGoodLuck = QStringLiteral("Good Luck");
inline const QString kNoWin = QStringLiteral("No Win");
inline const QString kNotEnoughCredit = QStringLiteral("Not enough credit !");

inline const QString kNoteLimit = QStringLiteral(
    "Sorry... You've reached the limit, \r"
    "Please lose some first\r"
    "(Shouldn't take long !!!)");

// The caption for a player's name. Qt reads "[*]" in a title as the
// modified-document mark; doubled, it shows literally, as the player typed it.
inline QString playerCaption(const QString& name)
{
    QString escaped = name;
    escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return kCaptionPrefix + escaped;
}

inline const QString kLargeFontsTitle = QStringLiteral("               LARGE FONTS BEING USED !!!");
inline const QString kLargeFontsText = QStringLiteral(
    "You are still using Large Fonts!!,This Game Will Not Run Correctly.\r"
    "There is no facility in this software to change them.\r"
    "To Change Manually :-\r"
    "Right Click On DeskTop\r"
    "Select Properties\r"
    "Select Settings\r"
    "Click Advanced Button\r"
    "Select SMALL Fonts (or 96 DPI)\r"
    "A Re-Boot Is Then Required\r"
    "\r"
    "To Change Back After Do The Reverse :-\r");

} // namespace morvessa::texts

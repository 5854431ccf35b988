#pragma once

#include <QString>
#include <QStringList>

namespace morvessa::optionstexts {

inline const QString kCaption = QStringLiteral("Morvessa Options");
// Message boxes of the options window carry this title; the main window's
// carry the game's.
inline const QString kMessageTitle = QStringLiteral("Slots_Morvessa");
inline const QString kNothingEntered = QStringLiteral("Nothing Entered");
inline const QString kNameTooLong = QStringLiteral("Name Too Long");
inline const QString kResetQuestion = QStringLiteral("Are you sure you want to Delete Current Player's Details ?");
inline const QString kAlready800x600 = QStringLiteral("Already 800 X 600 resolution !!\r");
// The current-player label after a name entry (the statistics use their own).
inline const QString kEnteredPlayerPrefix = QStringLiteral("Current Player  ");
inline const QString kSpeedPrefix = QStringLiteral("Current Speed =   ");
// The win counter's buttons: only the chosen one carries a caption. Opening
// the window writes " ON " (trailing space) before it selects the button.
inline const QString kCounterOn = QStringLiteral(" ON");
inline const QString kCounterOnAtOpening = QStringLiteral(" ON ");
inline const QString kCounterOff = QStringLiteral(" OFF");

inline const QString kFrameMain = QStringLiteral("Morvessa");
inline const QString kNamePrompt = QStringLiteral("Input Player Name                                  Then Enter");
inline const QString kDelete = QStringLiteral("Delete Current Player");
inline const QString kOk = QStringLiteral("O.K. Close and save changes");
inline const QString kWinCounter = QStringLiteral("Win Counter");
inline const QString kToggleSound = QStringLiteral("toggle sound");
inline const QString kSoundOn = QStringLiteral(" ON");
inline const QString kSoundOff = QStringLiteral(" OFF");
inline const QString kReelSpeed = QStringLiteral("Reel Speed");
inline const QString kFastSlow = QStringLiteral("<<<Faster                       Slower>>>");
inline const QString kPayout = QStringLiteral("Payout %");
inline const QStringList kPayouts = {QStringLiteral("Realistic"), QStringLiteral("Loose"), QStringLiteral("Looser")};
inline const QString kScreenSize = QStringLiteral("Screen Size");
inline const QString kOriginalSize = QStringLiteral("Origonal Screen Size");
inline const QString kLargeSize = QStringLiteral("Large Size 800X600");
inline const QString kScreenNote = QStringLiteral("Note :- Some machines\nmay not support this\noption.");

} // namespace morvessa::optionstexts

#pragma once

#include <QString>
#include <QStringList>

#include "engine/money.h"
#include "engine/spoken.h"
#include "engine/suits.h"

#include <cstdint>
#include <string_view>

namespace morvessa::texts {

// A suit's or guess's name as a caption or a control's name: "Hearts".
inline QString capitalised(std::string_view word)
{
    QString t = QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
    if (!t.isEmpty())
        t[0] = t[0].toUpper();
    return t;
}

// Message boxes separate their lines with a carriage return alone.
inline const QString kGameTitle = QStringLiteral("SLOT MORVESSA");
inline const QString kDesignCaption = QStringLiteral("Slot_Morvessa");
inline const QString kCaptionPrefix = QStringLiteral("Current Player       ");
inline const QString kGoodLuck = QStringLiteral("Good Luck");
inline const QString kNoWin = QStringLiteral("No Win");
// Spoken when F2 or F3 comes with the gamble open: what they will do.
inline const QString kRecallAfterGamble = QStringLiteral("Last Games opens once the gamble is over");
inline const QString kOutlookAfterGamble = QStringLiteral("Session Outlook opens between spins, after the gamble");
inline const QString kNotEnoughCredit = QString::fromLatin1(spoken::kNotEnoughCredit);

inline const QString kNoteLimit = QStringLiteral("Sorry... You've reached the limit, \r"
                                                 "Please lose some first\r"
                                                 "(Shouldn't take long !!!)");

// Money refused whole: a coin, a note or a spin that a meter could not take.
inline const QString kMetersFull = QStringLiteral("Sorry... The machine's meters are full.\r"
                                                  "This cannot be booked without losing count.\r"
                                                  "(Reset the player in Options to start afresh)");

inline QString saveFailedText(const QString& file, const QString& reason)
{
    return QStringLiteral("Your record could not be saved to\r%1\r(%2).\r\r"
                          "Play goes on: the game tries again after every game.")
        .arg(file, reason);
}

inline QString closingSaveFailedText(const QString& file, const QString& reason)
{
    return QStringLiteral("Your record could not be saved to\r%1\r(%2).\r\r"
                          "Retry, or close and lose what was not saved?")
        .arg(file, reason);
}

inline QString unreadableRecordText(const QString& file, const QString& copy)
{
    return QStringLiteral("Some of your record in\r%1\rcould not be read; those values start afresh.\r\r"
                          "The record as it was is kept in\r%2")
        .arg(file, copy);
}

// The record brought forward at start to where the game's journal shows it
// was, after the game ended before it could save the last events.
inline QString journalRestoredText(const QString& player, int events)
{
    return QStringLiteral("The record of %1 was %2 behind the game's journal: the game ended before it could save %3.\r"
                          "%4 restored from the journal.")
        .arg(player, events == 1 ? QStringLiteral("one event") : QStringLiteral("%1 events").arg(events),
             events == 1 ? QStringLiteral("it") : QStringLiteral("them"),
             events == 1 ? QStringLiteral("It was") : QStringLiteral("They were"));
}

// A record the journal cannot lead to: the game changes neither.
inline QString journalDiffersText(const QString& player)
{
    return QStringLiteral("The record of %1 does not follow from the game's journal, so it was left as it is.\r"
                          "(morvessa-history --audit shows where they part.)")
        .arg(player);
}

inline QString unusableRecordText(const QString& file, const QString& reason)
{
    return QStringLiteral("Your record\r%1\rcannot be used (%2).\r\r"
                          "Morvessa has not touched it. Move it away to start a new record.")
        .arg(file, reason);
}

inline const QString kAlreadyRunning = QStringLiteral("Morvessa is already running for this player record.\r"
                                                      "Only one game at a time can keep it.");

// The caption for a player's name. Qt reads "[*]" in a title as the
// modified-document mark; doubled, it shows literally, as the player typed it.
inline QString playerCaption(const QString& name)
{
    QString escaped = name;
    escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return kCaptionPrefix + escaped;
}

inline const QString kLargeFontsTitle = QStringLiteral("               LARGE FONTS BEING USED !!!");
inline const QString kLargeFontsText =
    QStringLiteral("You are still using Large Fonts!!,This Game Will Not Run Correctly.\r"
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

// The options window's own texts.
namespace morvessa::optionstexts {

inline const QString kCaption = QStringLiteral("Morvessa Options");
// Message boxes of the options window carry this title; the main window's
// carry the game's.
inline const QString kMessageTitle = QStringLiteral("Slots_Morvessa");
inline const QString kNothingEntered = QStringLiteral("Nothing Entered");
inline const QString kNameTooLong = QStringLiteral("Name Too Long");
inline const QString kResetQuestion = QStringLiteral("Are you sure you want to Delete Current Player's Details ?");
inline const QString kAlready800x600 = QStringLiteral("Already 800 X 600 resolution !!\r");
inline const QString kSwitchFailed = QStringLiteral("This screen could not be switched to 800 X 600.\r"
                                                    "It is as it was.");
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

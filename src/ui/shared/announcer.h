#pragma once

#include "engine/timings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <string>

class QWidget;

namespace morvessa {

class AnnouncementNote;

// What the game says to a screen reader of its own accord: a win, a lost
// gamble, a refused bet. Each announcement shows an invisible notification
// on the window it belongs to; Qt's bridge sends that to the accessibility
// bus as a notification coming into view, carrying the text as its name,
// which is what Orca speaks. (Qt 6.4 forwards no plain alert event, and a
// changed label is spoken only while it has the focus.)
class Announcer : public QObject {
    Q_OBJECT
public:
    // `host` is the window whose notification it is; the announcer lives as
    // long as the host.
    explicit Announcer(QWidget* host);

    void announce(const QString& text);
    void announce(const std::string& text) { announce(QString::fromStdString(text)); }

    // The last text announced, and every text in order, for tests.
    QString lastText() const;
    const QStringList& history() const { return m_history; }

    // How long a note stays in the window's tree after it is spoken; then it
    // goes, so that a reader who walks the window later finds only what the
    // screen shows now, never an old "You won".
    static constexpr int kShownMs = timings::kAnnouncementShownMs;

private:
    // Notes in turn: a reader asks a note for its name when the event
    // reaches it, which can be after the game has announced again (the
    // bus waits while a spin's animation holds the game). Each note keeps
    // its text until its turn comes round again.
    std::array<QPointer<AnnouncementNote>, 4> m_notes;
    std::size_t m_next = 0;
    QStringList m_history;
};

} // namespace morvessa

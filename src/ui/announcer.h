#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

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

    // The last text announced, for tests.
    QString lastText() const;

private:
    QPointer<AnnouncementNote> m_note;
};

} // namespace morvessa

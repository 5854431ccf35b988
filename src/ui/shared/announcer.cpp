#include "ui/shared/announcer.h"

#include "ui/shared/accessiblefactory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>
#include <QWidget>

namespace morvessa {

// A widget that paints nothing (so the window looks the same with it), takes neither mouse nor focus, and shows to
// accessibility as a notification named by the text announced.
class AnnouncementNote : public QWidget {
    Q_OBJECT
public:
    explicit AnnouncementNote(QWidget* host)
        : QWidget(host)
    {
        setObjectName(QStringLiteral("announcement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        hide();
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(Announcer::kShownMs);
        connect(&m_quiet, &QTimer::timeout, this, &QWidget::hide);
    }
    void say(const QString& said)
    {
        // Hidden and shown again, so that a text announced twice in a row
        // (two equal wins) is heard twice.
        hide();
        text = said;
        show();
        m_quiet.start();
    }
    QString text;

private:
    QTimer m_quiet;
};

namespace {

class NoteInterface : public QAccessibleWidget {
public:
    explicit NoteInterface(AnnouncementNote* note)
        : QAccessibleWidget(note, QAccessible::Notification)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<AnnouncementNote*>(widget())->text;
        return QAccessibleWidget::text(t);
    }
};

} // namespace

Announcer::Announcer(QWidget* host)
    : QObject(host)
{
    // Factories installed later are asked first; the widgets' own factory
    // comes with the application object, so ours goes in after it (installing
    // twice is ignored).
    QAccessible::installFactory(&accessibleAs<AnnouncementNote, NoteInterface>);
    setObjectName(QStringLiteral("announcer"));
    for (auto& note : m_notes)
        note = new AnnouncementNote(host);
}

void Announcer::announce(const QString& text)
{
    m_history << text;
    AnnouncementNote* note = m_notes[m_next];
    m_next = (m_next + 1) % m_notes.size();
    if (note)
        note->say(text);
}

QString Announcer::lastText() const { return m_history.isEmpty() ? QString() : m_history.last(); }

} // namespace morvessa

#include "announcer.moc"

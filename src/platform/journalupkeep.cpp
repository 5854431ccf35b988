// The upkeep after the start, on a thread of its own: the whole-file check,
// the trim in slices between the window's events, and a damaged file set
// aside with what was journaled meanwhile carried into the new one.
#include "platform/journalstore.h"
#include "platform/journalrows.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QSqlDriver>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace morvessa {

using namespace journalrows;

void JournalStore::startBackground(Job job)
{
    if (m_closing)
        return;
    if (m_background) {
        // One at a time: this one starts when the one under way is taken in
        // (the larger of two asked for: a check trims, a trim checkpoints).
        m_again = std::max(m_again.value_or(job), job);
        return;
    }
    auto b = std::make_unique<Background>();
    b->job = job;
    b->generation = m_generation;
    Background* work = b.get();
    QObject* context = m_context.get();
    const QString path = QFileInfo(m_path).absoluteFilePath();
    const int cap = m_gameCap;
    work->thread = std::thread([work, context, path, cap, this] {
        // A small share of the processor (nice 10): on two busy cores the
        // check must not take time from the window being drawn, yet it
        // should be done within seconds, not whenever the machine is idle.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        while (m_held && !m_closing)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        backgroundWork(*work, path, cap);
        work->done = true;
        QMetaObject::invokeMethod(
            context, [this] { takeBackgroundResult(); }, Qt::QueuedConnection);
    });
    m_background = std::move(b);
}

void JournalStore::backgroundWork(Background& b, const QString& path, int cap)
{
    const QString name = connectionName();
    const bool check = b.job == Job::Check;
    {
        // Its own connection, beside the game's: write-ahead logging lets it
        // read a steady picture, or copy the log into the file, while the
        // game commits.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        if (b.job == Job::Checkpoint) {
            db.setDatabaseName(path);
        } else {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"));
        }
        QSqlQuery q(db);
        const auto closing = [&] {
            const std::lock_guard<std::mutex> lock(b.handleLock);
            return b.interrupted;
        };
        bool opened = db.open();
        // Opening reads the file's first page: a read that fails there is
        // tried again like the check's own.
        for (int attempt = 1; !opened && check && !isUnreadable(db.lastError()) && attempt < kCheckTries && !closing();
             ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kCheckPauseMs * attempt));
            opened = db.open();
        }
        if (opened) {
            // Kept where the store's closing can interrupt a long check.
            const QVariant handle = db.driver()->handle();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
                const std::lock_guard<std::mutex> lock(b.handleLock);
                b.handle = *static_cast<sqlite3* const*>(handle.constData());
                if (b.interrupted)
                    sqlite3_interrupt(b.handle);
            }
        }
        if (!opened) {
            b.error = db.lastError().text();
            b.damaged = isUnreadable(db.lastError());
            b.ioError = check && !b.damaged && !closing();
        } else if (closing()) {
            b.error = QStringLiteral("left for the next start");
        } else if (b.job == Job::Checkpoint) {
            // Passive: it copies what no reader still needs and never holds
            // up the game's commits.
            if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
                b.error = q.lastError().text();
        } else if (WholeFileCheck whole;
                   check && !(whole = checkWholeFile(q, closing, {kCheckTries, kCheckPauseMs, true})).whole) {
            b.error = closing() ? QStringLiteral("left for the next start") : whole.error;
            b.damaged = whole.damaged && !closing();
            b.ioError = !whole.damaged && !closing();
        } else {
            q.finish();
            // Each slot's oldest game kept, and what came before it.
            for (int slot = 1; slot <= kSlotCount && b.error.isEmpty(); ++slot) {
                q.prepare(QStringLiteral(
                    "SELECT seq FROM entries WHERE slot = ? AND kind = ? ORDER BY seq DESC LIMIT 1 OFFSET ?"));
                q.addBindValue(slot);
                q.addBindValue(static_cast<int>(JournalKind::Game));
                q.addBindValue(cap - 1);
                if (!q.exec()) {
                    b.error = q.lastError().text();
                    break;
                }
                if (!q.next())
                    continue;
                const qlonglong oldestKept = q.value(0).toLongLong();
                q.finish();
                q.prepare(QStringLiteral("SELECT seq FROM entries WHERE slot = ? AND seq < ?"));
                q.addBindValue(slot);
                q.addBindValue(oldestKept);
                if (!q.exec()) {
                    b.error = q.lastError().text();
                    break;
                }
                while (q.next())
                    b.doomed.push_back(q.value(0).toLongLong());
            }
        }
        q.finish();
        const std::lock_guard<std::mutex> lock(b.handleLock);
        b.handle = nullptr;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void JournalStore::takeBackgroundResult()
{
    if (!m_background || !m_background->done)
        return;
    if (m_background->thread.joinable())
        m_background->thread.join();
    const std::unique_ptr<Background> b = std::move(m_background);
    if (b->generation == m_generation && m_open) {
        if (b->damaged) {
            // Found after play began: set aside as at the start, and what was
            // journaled since the start carried into the new journal.
            const auto told = restartAfterDamage(b->error, nullptr);
            if (m_onNotice)
                m_onNotice(told);
            else
                m_pendingNotice = told;
        } else {
            if (b->ioError) {
                // The disk, not the file: it stays where it is, and is
                // checked again at the next start.
                const auto told = *fail(QStringLiteral("The game's journal %1 could not be read whole (%2). It is "
                                                       "kept where it is and checked again at the next start.")
                                            .arg(QDir::toNativeSeparators(m_path), b->error),
                                        true);
                if (m_onNotice)
                    m_onNotice(told);
                else
                    m_pendingNotice = told;
            } else if (!b->error.isEmpty()) {
                fail(QStringLiteral("the journal's work after the start: %1").arg(b->error), false);
            }
            // A check that could not run is logged above and not waited
            // for again: what was kept to carry over is let go either way.
            if (b->job == Job::Check) {
                m_checked = true;
                m_sinceOpen.clear();
            }
            if (b->job != Job::Checkpoint) {
                m_doomed.insert(m_doomed.end(), b->doomed.begin(), b->doomed.end());
                if (m_doomed.empty())
                    m_again = std::max(m_again.value_or(Job::Checkpoint), Job::Checkpoint);
                else
                    scheduleTrimSlice();
            }
        }
    }
    if (const auto again = std::exchange(m_again, std::nullopt); again && m_open)
        startBackground(*again);
}

void JournalStore::scheduleTrimSlice()
{
    if (m_sliceScheduled || m_doomed.empty())
        return;
    m_sliceScheduled = true;
    // A pause between slices lets the window's events through.
    QTimer::singleShot(kTrimPauseMs, m_context.get(), [this] {
        m_sliceScheduled = false;
        trimSlice();
        if (m_doomed.empty())
            startBackground(Job::Checkpoint); // what the trim wrote, into the file
        else
            scheduleTrimSlice();
    });
}

QString JournalStore::restartAfterDamage(const QString& error, JournalEntry* entry)
{
    // Until the whole file was checked, what was journaled since the start
    // is carried over too: the damage may have been there before it.
    std::vector<JournalEntry> carried = m_checked ? std::vector<JournalEntry>{} : std::move(m_sinceOpen);
    m_sinceOpen.clear();
    close();
    const QString aside = renameAside(QStringLiteral("damaged"));
    QString again;
    bool stillUnreadable = false;
    bool reopened = !aside.isEmpty() && openFile(again, stillUnreadable);
    if (reopened) {
        std::vector<JournalEntry> taken = gapEntries();
        taken.insert(taken.end(), carried.begin(), carried.end());
        if (entry)
            taken.push_back(*entry);
        std::vector<JournalEntry> rows = startsBesides(taken);
        rows.insert(rows.end(), carried.begin(), carried.end());
        if (!rows.empty())
            reopened = insertRows(rows, again, stillUnreadable);
    }
    if (reopened && entry)
        reopened = insert(entry, again, stillUnreadable);
    if (!reopened) {
        close();
        for (JournalEntry& e : carried)
            if (e.kind != JournalKind::Gap)
                missed(e);
        if (entry)
            missed(*entry);
    }
    m_failing = !reopened;
    QString carriedText;
    if (reopened && !carried.empty())
        carriedText =
            QStringLiteral(" The %1 events journaled since the game started were carried over.").arg(carried.size());
    return *fail(QStringLiteral("The game's journal %1 was damaged (%2). %3%4")
                     .arg(QDir::toNativeSeparators(m_path), error,
                          aside.isEmpty()
                              ? QStringLiteral("It could not be moved aside; play goes on without it.")
                              : QStringLiteral("It was kept as %1 and %2")
                                    .arg(QDir::toNativeSeparators(aside),
                                         reopened ? QStringLiteral("a new journal was started.")
                                                  : QStringLiteral("a new one could not be started: ") + again),
                          carriedText),
                 true);
}

void JournalStore::trimSlice()
{
    if (!m_open || m_doomed.empty())
        return;
    const auto started = std::chrono::steady_clock::now();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // Whatever came before a slot's oldest game kept goes with the games
    // before it, a few hundred rows a transaction.
    // A trim lost to a crash is done again at the next start: its commits
    // need not wait for the disk. The next event's commit, synchronous
    // again, takes them along.
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    q.prepare(QStringLiteral("DELETE FROM entries WHERE seq = ?"));
    bool ok = db.transaction();
    for (int i = 0; ok && i < kTrimSlice && !m_doomed.empty(); ++i) {
        q.addBindValue(m_doomed.front());
        ok = q.exec();
        m_doomed.pop_front();
    }
    q.finish();
    if (!ok || !db.commit()) {
        fail(QStringLiteral("trim: %1").arg(q.lastError().isValid() ? q.lastError().text() : db.lastError().text()),
             false);
        db.rollback();
        m_doomed.clear(); // tried again at the next trim
    }
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    m_longestSlice = std::max(
        m_longestSlice, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
}

void JournalStore::startDeferred()
{
    if (const auto job = std::exchange(m_deferred, std::nullopt))
        startBackground(*job);
}

void JournalStore::setNoticeHandler(std::function<void(const QString&)> handler) { m_onNotice = std::move(handler); }

void JournalStore::finishBackgroundWork()
{
    startDeferred();
    while (m_background) {
        if (m_background->thread.joinable())
            m_background->thread.join();
        takeBackgroundResult();
    }
    while (m_open && !m_doomed.empty())
        trimSlice();
    startBackground(Job::Checkpoint);
    while (m_background) {
        if (m_background->thread.joinable())
            m_background->thread.join();
        takeBackgroundResult();
    }
}

void JournalStore::holdBackgroundWork(bool hold) { m_held = hold; }

bool JournalStore::backgroundWorkDone() const { return !m_deferred && !m_background && m_doomed.empty(); }

} // namespace morvessa

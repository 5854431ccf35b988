#pragma once

#include <QString>

namespace morvessa {

// One game per record: a second copy would overwrite the first one's money
// when it saves. The lock is the kernel's advisory lock on the record's
// folder, which exists whenever there is a record to protect: it needs no
// file of its own (so a full or read-only disk cannot stop it being taken),
// nothing a crash or a power cut leaves behind can hold it, and the kernel
// lets go of it the moment its holder ends, however it ends.
class RecordLock {
public:
    enum class State {
        Held,          // this copy plays the record
        HeldElsewhere, // another copy that is running plays it
        Unavailable,   // no folder to lock, or a file system without locks
    };

    // Takes the lock of the folder that holds the record.
    explicit RecordLock(const QString& folder);
    ~RecordLock();
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    State state() const { return m_state; }

    // Whether a running game holds the lock of `folder` now, asked without
    // writing anything (a reader's shared lock, let go at once).
    static bool heldByAGame(const QString& folder);

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
};

} // namespace morvessa

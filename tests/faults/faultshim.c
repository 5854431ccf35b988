// Loaded into the real game with LD_PRELOAD, this makes chosen system calls
// fail on chosen files, as a full, failing or read-only disk would, while the
// game runs. The file named by MORVESSA_FAULTS lists the faults in force, a
// line each: "<call> <errno> <part of the path> [<times> [<after>]]", where
// <call> is one of open (opening to write, or making a temporary file),
// write, fdatasync, fsync, dirsync (fsync of a folder), rename, read and
// bgread (reads on the other threads only). With <times> (-1: no end) the
// fault passes after failing that many calls; with <after> it first lets
// that many matching calls through. The test rewrites that file to switch
// faults on and off. Every fault made is appended to the file named by
// MORVESSA_FAULTS_LOG, so the test knows that the call was really made.
// Calls on other threads than the game's main one are left alone, but for
// reads: the journal's whole-file check reads on a thread of its own.
// A line "random <seed> <per-mille> <part of the path>" instead fails every
// call above on such paths (reads on any thread) with that chance, EIO or
// ENOSPC, drawn from a generator seeded with <seed> when the line is read.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kMaxFaults = 16, kLine = 512 };

struct fault {
    char call[16];
    int error;
    char part[kLine];
    int times;   // fails left; -1: every call
    int after;   // calls still let through before it fails
};

static struct fault faults[kMaxFaults];
static int faultCount;
static int randomPerMille;
static char randomPart[kLine];
static unsigned long long randomState;

static unsigned long long nextRandom(void)
{
    // xorshift64*
    randomState ^= randomState >> 12;
    randomState ^= randomState << 25;
    randomState ^= randomState >> 27;
    return randomState * 2685821657736338717ULL;
}
static struct timespec loadedAt;
static long loadedSize = -1;

static int errnoNamed(const char* name)
{
    static const struct { const char* name; int value; } names[] = {
        {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}, {"EROFS", EROFS}, {"EACCES", EACCES},
    };
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (strcmp(names[i].name, name) == 0)
            return names[i].value;
    return 0;
}

// Raw system calls only: this runs inside write() and open() themselves.
static void reload(void)
{
    const char* control = getenv("MORVESSA_FAULTS");
    if (!control)
        return;
    struct stat st;
    if (syscall(SYS_newfstatat, AT_FDCWD, control, &st, 0) != 0) {
        faultCount = 0;
        loadedSize = -1;
        return;
    }
    if (st.st_mtim.tv_sec == loadedAt.tv_sec && st.st_mtim.tv_nsec == loadedAt.tv_nsec && st.st_size == loadedSize)
        return;
    loadedAt = st.st_mtim;
    loadedSize = st.st_size;
    faultCount = 0;
    randomPerMille = 0;
    char text[kMaxFaults * kLine];
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, control, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const long n = syscall(SYS_read, fd, text, sizeof text - 1);
    syscall(SYS_close, fd);
    if (n <= 0)
        return;
    text[n] = '\0';
    char* save = NULL;
    for (char* line = strtok_r(text, "\n", &save); line && faultCount < kMaxFaults; line = strtok_r(NULL, "\n", &save)) {
        struct fault f;
        char error[32];
        unsigned long long seed;
        int perMille;
        if (sscanf(line, "random %llu %d %511s", &seed, &perMille, randomPart) == 3) {
            randomPerMille = perMille;
            randomState = seed * 0x9E3779B97F4A7C15ULL + 1;
            continue;
        }
        f.times = -1;
        f.after = 0;
        if (sscanf(line, "%15s %31s %511s %d %d", f.call, error, f.part, &f.times, &f.after) >= 3
            && (f.error = errnoNamed(error)) != 0)
            faults[faultCount++] = f;
    }
}

static void logFault(const char* call, const char* path, int error)
{
    const char* log = getenv("MORVESSA_FAULTS_LOG");
    if (!log)
        return;
    char line[kLine + 64];
    const int len = snprintf(line, sizeof line, "%s %d %s\n", call, error, path);
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    syscall(SYS_write, fd, line, len > 0 && len < (int)sizeof line ? (size_t)len : 0);
    syscall(SYS_close, fd);
}

// The game writes from several threads (sound, Qt's own).
static pthread_mutex_t faultsLock = PTHREAD_MUTEX_INITIALIZER;

// The error to fail `call` on `path` with, or 0 to let it run. Only the
// game's own thread is failed: its saves and commits are what the tests
// judge, and the journal's reader that checks the file after the start, on
// a thread of its own, would otherwise take a fault meant for a commit,
// depending on how soon after the start the test struck.
static int faultFor(const char* call, const char* path)
{
    const int mainThread = syscall(SYS_gettid) == getpid();
    const int reading = strcmp(call, "read") == 0;
    if (!path || (!mainThread && !reading))
        return 0;
    int error = 0;
    pthread_mutex_lock(&faultsLock);
    reload();
    if (randomPerMille > 0 && strstr(path, randomPart) && (int)(nextRandom() % 1000) < randomPerMille) {
        error = (nextRandom() & 1) ? EIO : ENOSPC;
        logFault(call, path, error);
    }
    for (int i = 0; i < faultCount && !error; ++i)
        if ((strcmp(faults[i].call, call) == 0 || (reading && !mainThread && strcmp(faults[i].call, "bgread") == 0))
            && faults[i].times != 0 && strstr(path, faults[i].part)) {
            if (faults[i].after > 0) {
                --faults[i].after;
                continue;
            }
            logFault(call, path, faults[i].error);
            error = faults[i].error;
            if (faults[i].times > 0)
                --faults[i].times;
        }
    pthread_mutex_unlock(&faultsLock);
    return error;
}

// Whether any fault of `call` is in force: reads are far too many (the X
// server's socket among them) to look up the path of each.
static int anyFault(const char* call)
{
    int any = 0;
    pthread_mutex_lock(&faultsLock);
    reload();
    any = randomPerMille > 0;
    for (int i = 0; i < faultCount && !any; ++i)
        any = strstr(faults[i].call, call) != NULL && faults[i].times != 0;
    pthread_mutex_unlock(&faultsLock);
    return any;
}

static const char* pathOfFd(int fd, char* buffer, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const long n = syscall(SYS_readlinkat, AT_FDCWD, link, buffer, size - 1);
    if (n <= 0)
        return NULL;
    buffer[n] = '\0';
    return buffer;
}

static int fdFault(const char* call, int fd)
{
    char path[4096];
    return faultFor(call, pathOfFd(fd, path, sizeof path));
}

static int isFolder(int fd)
{
    struct stat st;
    return syscall(SYS_fstat, fd, &st) == 0 && S_ISDIR(st.st_mode);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))
#define FAIL_WITH(e) do { errno = (e); return -1; } while (0)

static int writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0; }

// The mode argument that comes with O_CREAT and O_TMPFILE.
#define TAKE_MODE(mode, flags)                          \
    do {                                                \
        if ((flags) & (O_CREAT | O_TMPFILE)) {          \
            va_list args;                               \
            va_start(args, flags);                      \
            mode = va_arg(args, mode_t);                \
            va_end(args);                               \
        }                                               \
    } while (0)
#define FAIL_OPEN(path, flags)                                       \
    do {                                                             \
        const int e = writes(flags) ? faultFor("open", path) : 0;   \
        if (e)                                                       \
            FAIL_WITH(e);                                            \
    } while (0)

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    TAKE_MODE(mode, flags);
    FAIL_OPEN(path, flags);
    return NEXT(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    TAKE_MODE(mode, flags);
    FAIL_OPEN(path, flags);
    return NEXT(open64)(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    TAKE_MODE(mode, flags);
    FAIL_OPEN(path, flags);
    return NEXT(openat)(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    TAKE_MODE(mode, flags);
    FAIL_OPEN(path, flags);
    return NEXT(openat64)(dirfd, path, flags, mode);
}

// Fails the call when a fault names the file behind `fd`, or `path`.
#define FAIL_FD(call, fd)                     \
    do {                                      \
        const int e = fdFault(call, fd);      \
        if (e)                                \
            FAIL_WITH(e);                     \
    } while (0)
#define FAIL_PATH(call, path)                 \
    do {                                      \
        const int e = faultFor(call, path);   \
        if (e)                                \
            FAIL_WITH(e);                     \
    } while (0)

// glibc makes temporary files with an internal open that cannot be
// interposed: the template names the file instead.
int mkostemp(char* templ, int flags)
{
    FAIL_PATH("open", templ);
    return NEXT(mkostemp)(templ, flags);
}

int mkstemp(char* templ)
{
    FAIL_PATH("open", templ);
    return NEXT(mkstemp)(templ);
}

ssize_t write(int fd, const void* data, size_t size)
{
    FAIL_FD("write", fd);
    return NEXT(write)(fd, data, size);
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    FAIL_FD("write", fd);
    return NEXT(writev)(fd, iov, count);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    FAIL_FD("write", fd);
    return NEXT(pwrite)(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    FAIL_FD("write", fd);
    return NEXT(pwrite64)(fd, data, size, offset);
}

#define FAIL_READ(fd)                                \
    do {                                             \
        if (anyFault("read")) {                      \
            const int e = fdFault("read", fd);       \
            if (e)                                   \
                FAIL_WITH(e);                        \
        }                                            \
    } while (0)

ssize_t read(int fd, void* data, size_t size)
{
    FAIL_READ(fd);
    return NEXT(read)(fd, data, size);
}

ssize_t readv(int fd, const struct iovec* iov, int count)
{
    FAIL_READ(fd);
    return NEXT(readv)(fd, iov, count);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset)
{
    FAIL_READ(fd);
    return NEXT(pread)(fd, data, size, offset);
}

ssize_t pread64(int fd, void* data, size_t size, off64_t offset)
{
    FAIL_READ(fd);
    return NEXT(pread64)(fd, data, size, offset);
}

int fdatasync(int fd)
{
    FAIL_FD("fdatasync", fd);
    return NEXT(fdatasync)(fd);
}

int fsync(int fd)
{
    FAIL_FD(isFolder(fd) ? "dirsync" : "fsync", fd);
    return NEXT(fsync)(fd);
}

int rename(const char* from, const char* to)
{
    FAIL_PATH("rename", to);
    return NEXT(rename)(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    FAIL_PATH("rename", to);
    return NEXT(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    FAIL_PATH("rename", to);
    return NEXT(renameat2)(fromDir, from, toDir, to, flags);
}

/*
 * Spawns a program directly from its argument vector and either waits for it inside a local event
 * loop or leaves it to a background timer. Both ways poll waitpid without blocking, so the
 * interface stays alive.
 */
#include "RunProgram.h"

#include <QEventLoop>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Programs not waited for are reaped later, so none is left as a zombie.
void ReapLater(pid_t pid) {
    // The timer has no parent and deletes itself once the child is reaped, or once ECHILD says
    // there is none left to wait for.
    auto* timer = new QTimer;
    timer->setInterval(500);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid] {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) timer->deleteLater();
    });
    timer->start();
}

}  // namespace

bool RunProgram(const QStringList& argv, bool /*minimized*/, bool wait, int* exitStatus) {
    if (argv.isEmpty() || argv.front().isEmpty()) return false;
    std::vector<std::string> words;
    words.reserve(static_cast<size_t>(argv.size()));
    for (const QString& a : argv) words.push_back(a.toStdString());
    // Pointers are taken only after words is complete, as growing it could move the strings they
    // point into.
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    if (!wait) {
        ReapLater(pid);
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    int ended = -1;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // An exit with 3 gives 3, an end by signal 9 gives 137; -1 remains if no status could be
        // collected.
        if (r == pid) ended = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        if (r == pid || (r < 0 && errno != EINTR)) loop.quit();
    });
    poll.start();
    loop.exec();
    if (exitStatus) *exitStatus = ended;
    return true;
}

// The diskette prompt of tarvo-cli on a terminal (a pseudo-terminal here):
// OK, Cancel, or the name of an image file the user puts into the drive.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "span_fixture.h"

namespace span_testing {
namespace {

// tarvo-cli with a pseudo-terminal as its controlling terminal, stdin and
// stdout/stderr, talked to as a user would.
class TerminalSession {
public:
    explicit TerminalSession(const std::vector<std::string>& args) {
        std::vector<std::string> argv{TARVO_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            std::vector<char*> raw;
            for (auto& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
    }
    ~TerminalSession() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    bool started() const { return pid_ > 0 && master_ >= 0; }

    // Reads until one of `texts` has appeared after what was matched before;
    // the index of the one found, -1 on timeout or end of output.
    int waitFor(const std::vector<std::string>& texts, int seconds = 20) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            std::size_t best = std::string::npos;
            int which = -1;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                auto at = output_.find(texts[i], seen_);
                if (at != std::string::npos && at < best) best = at, which = static_cast<int>(i);
            }
            if (which >= 0) {
                seen_ = best + texts[static_cast<std::size_t>(which)].size();
                return which;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return -1;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return -1;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return -1;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    void type(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    int exitCode() {
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            // Drain what the child still prints; once its side is closed the master
            // reads fail at once, so wait a little rather than spin through the budget.
            char buffer[4096];
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0 && ::read(master_, buffer, sizeof buffer) > 0) continue;
            ::usleep(100000);
        }
        return -1;
    }
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    std::string output_;
    std::size_t seen_ = 0;
};

const std::string kPrompt = "[o/c, or an image file for drive A:] ";

class DisketteTerminalPrompt : public SpanFixture {
protected:
    void SetUp() override {
        SpanFixture::SetUp();
        useSettings("[Drives]\nA=" + scratch.file("disk%03d.img") + "\n");
        sourceFile("alpha.bin", 1700000, 31);
        sourceFile("beta.bin", 1600000, 32);
        auto made = testing_support::runPeer({TARVO_CLI, "span", "a:SET.ZIP", scratch.file("src"), "--format", "--yes"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // The first diskette of the set sits under a name of the user's own.
        firstImage = scratch.file("monday.img");
        ASSERT_EQ(::rename(image(1).c_str(), firstImage.c_str()), 0);
    }
    std::string firstImage;
};

TEST_F(DisketteTerminalPrompt, AnImageFileNamedAtThePromptGoesIntoTheDrive) {
    TerminalSession session({"test", "a:SET.ZIP"});
    ASSERT_TRUE(session.started());
    ASSERT_EQ(session.waitFor({"Please insert disk #1"}), 0) << session.output();
    ASSERT_EQ(session.waitFor({kPrompt}), 0) << session.output();

    session.type(scratch.file("none.img"));  // no such file: asked again
    ASSERT_EQ(session.waitFor({"No image file: " + scratch.file("none.img")}), 0) << session.output();
    ASSERT_EQ(session.waitFor({kPrompt}), 0) << session.output();
    session.type(image(2));  // a diskette of the set, but not the first: its label tells
    ASSERT_EQ(session.waitFor({"Please insert disk #1"}), 0) << session.output();
    ASSERT_EQ(session.waitFor({kPrompt}), 0) << session.output();
    session.type("  " + firstImage + " ");

    // The later diskettes are where the set's numbering puts them.
    for (;;) {
        const int got = session.waitFor({kPrompt, "Zip file verified !", "Zip file has errors !"});
        ASSERT_GE(got, 0) << session.output();
        if (got > 0) {
            EXPECT_EQ(got, 1) << session.output();
            break;
        }
        EXPECT_EQ(session.output().find("Please insert disk #1", session.output().rfind(firstImage)),
                  std::string::npos)
            << session.output();
        session.type("o");
    }
    EXPECT_EQ(session.exitCode(), 0) << session.output();
}

// The first diskette offered again at the prompt for the second is refused,
// saying so, and the set the user completes then tests clean.
TEST_F(DisketteTerminalPrompt, AnEarlierDisketteOfTheSetBeingWrittenIsRefused) {
    for (unsigned n = 1; n <= 3; ++n) ::unlink(image(n).c_str());
    TerminalSession session({"span", "a:NEW.ZIP", scratch.file("src"), "--format"});
    ASSERT_TRUE(session.started());
    ASSERT_EQ(session.waitFor({"Please insert disk #1"}), 0) << session.output();
    ASSERT_EQ(session.waitFor({kPrompt}), 0) << session.output();
    session.type("o");
    ASSERT_EQ(session.waitFor({"Please insert disk #2"}), 0) << session.output();
    ASSERT_EQ(session.waitFor({kPrompt}), 0) << session.output();
    session.type(image(1));
    ASSERT_EQ(session.waitFor({"Please insert disk #2"}), 0) << session.output();
    ASSERT_EQ(session.waitFor({"Drive A: holds disk #1 of the set being written !"}), 0) << session.output();
    for (;;) {
        const int got = session.waitFor({kPrompt, "files on 3 diskettes"});
        ASSERT_GE(got, 0) << session.output();
        if (got == 1) break;
        session.type("o");
    }
    EXPECT_EQ(session.exitCode(), 0) << session.output();
    EXPECT_EQ(session.output().find("Format it and erase them ?"), std::string::npos) << session.output();
    auto tested = testing_support::runPeer({TARVO_CLI, "test", "a:NEW.ZIP", "--yes"});
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
}

TEST_F(DisketteTerminalPrompt, CancelEndsTheCommand) {
    TerminalSession session({"test", "a:SET.ZIP"});
    ASSERT_TRUE(session.started());
    ASSERT_EQ(session.waitFor({kPrompt}), 0) << session.output();
    session.type("C");
    EXPECT_EQ(session.exitCode(), 1) << session.output();
    EXPECT_EQ(session.output().find(kPrompt, session.output().find(kPrompt) + 1), std::string::npos)
        << session.output();
}

}  // namespace
}  // namespace span_testing

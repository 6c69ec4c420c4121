// The one status line tarvo-cli keeps on stderr while long work runs on a
// terminal: the overall percentage, the engine's status text (the file in
// hand) and the percentage of the current step, redrawn in place a few times a
// second and wiped before anything else is written to the terminal.
#pragma once

#include <chrono>
#include <string>

namespace cli {

class ProgressLine {
public:
    // The process's one line.
    static ProgressLine& Instance();

    // Shows the line from now on, when stderr is a terminal.
    void Start();
    // Wipes the line and shows no more of it.
    void Stop();
    // Whether the line is shown (a terminal, and no -q).
    bool Active() const { return active_; }

    void Status(const std::string& text);
    void Overall(unsigned percent);
    void Step(unsigned percent);
    // Both figures at once, drawn together.
    void StepAndOverall(unsigned step, unsigned overall);

    // Wipes what is drawn, so other output starts on a clean line; the next
    // update draws it again.
    void Wipe();

private:
    void Draw();

    bool active_ = false;
    bool drawn_ = false;
    std::string status_;
    unsigned overall_ = 0;
    unsigned step_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace cli

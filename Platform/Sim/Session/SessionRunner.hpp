#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Sim/Desktop/SimDesktop.hpp"
#include "Platform/Sim/Session/ProgramScreen.hpp"
#include "Platform/Sim/Session/SessionScript.hpp"

namespace lv::sim {

// Plays a session script on a simulated desktop in virtual time: the person's hand feeds the
// event stream (so the program hears it only through its tap), checks look at what a person
// would see, and a transcript says, one line each, what a person would notice and when.
class SessionRunner {
public:
    SessionRunner(SimDesktop& desktop, std::vector<ScriptCommand> commands,
                  std::filesystem::path outDir, std::ostream& out);
    ~SessionRunner();
    SessionRunner(const SessionRunner&) = delete;
    SessionRunner& operator=(const SessionRunner&) = delete;

    // Plays the whole script; 0 when every command and check held, 1 otherwise, 2 when the
    // clock would pass kLongestRunSeconds.
    int run();

    // 100 years of virtual time: far beyond any session, well before the clock's own end.
    static constexpr double kLongestRunSeconds = 100 * 365.25 * 24 * 60 * 60;

private:
    struct Seen;

    void execute(const ScriptCommand& c);
    bool check(const ScriptCommand& c, std::string& found);

    // The hand.
    void moveTo(Point p);
    void press(const SimKey& key);
    void lift(const SimKey& key);
    void click(bool right, int count);
    void drag(Point to);
    void wheel(int notches);
    void feed(platform::Event event);
    void pause(double seconds);
    std::uint64_t heldFlags() const;

    std::optional<Point> placeOfText(const std::string& text, int nth);
    Point globalInContent(const SimWindow& window, Point local);
    ProgramScreen programScreen();

    // The transcript.
    void observe();
    void say(const std::string& line);
    void fail(const ScriptCommand& c, const std::string& why);

    SimDesktop& desktop_;
    std::vector<ScriptCommand> commands_;
    std::filesystem::path outDir_;
    std::ostream& out_;
    std::vector<SimKey> held_;
    int clickState_ = 0;
    double lastClickAt_ = -1;
    Point lastClickPoint_;
    int failures_ = 0;
    std::unique_ptr<Seen> seen_;
};

}  // namespace lv::sim

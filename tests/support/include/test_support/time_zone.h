// Runs a stretch of a test in another time zone: TZ is set for the lifetime
// of the guard and the previous zone restored afterwards.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace test_support {

class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    std::string saved_;
    bool had_ = false;
};

}  // namespace test_support

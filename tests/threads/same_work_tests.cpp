// Adding, recompressing, testing and extracting with worker threads against the
// same work on the calling thread alone. Whether the work runs to its end, meets
// a member that fails, cannot write, or is cancelled at a random moment, what it
// leaves on disk (the archive's bytes, the files written, the temporary folder),
// its result and everything it shows (status texts, gauges, boxes with their
// answers, each on the calling thread) must be the same.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_list.h"
#include "engine/zip_file.h"
#include "platform/file_faults.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"
#include "test_support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Every run is compared with the run on one thread at these counts.
constexpr unsigned kThreadCounts[] = {2, 5};
// Random moments at which a run is cancelled, for the cases that are: at any
// report, and at the last report of an entry.
constexpr int kCancelsPerCase = 3;
constexpr int kCancelsAtAnEnd = 2;
constexpr unsigned kCancelSeed = 28;

std::string Text(std::size_t size, unsigned seed) {
    static const char* const words[] = {"archive ", "entry ", "deflate ", "header ", "central ", "record\n", "stub ", "window "};
    std::string out;
    out.reserve(size + 16);
    while (out.size() < size) out += words[(seed = seed * 1103515245u + 12345u) >> 16 & 7];
    out.resize(size);
    return out;
}

std::string Noise(std::size_t size, unsigned seed) {
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return out;
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void SetTime(const fs::path& path, long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

constexpr long kTreeTime = 1683356890;  // 2023-05-06, an even second
constexpr long kLaterTime = kTreeTime + 86400;

// The folders of a tree get its time (again after a listing read them, which
// may have made their access time the listing's).
void StampFolders(const fs::path& top) {
    // All are read before any is stamped: reading one would make it the read's time again.
    std::vector<fs::path> folders = {top};
    for (const auto& e : fs::recursive_directory_iterator(top))
        if (e.is_directory()) folders.push_back(e.path());
    for (const auto& folder : folders) SetTime(folder, kTreeTime);
}

// The tree below "src" the adds take: text of many sizes in folders, noise
// that is stored (enough compressed data for several workers to expand it), a
// large text, empty files and folders. The second version has every third
// text and one noise file rewritten a day later, and a folder of new files.
void MakeTree(const fs::path& root, int version) {
    struct File {
        std::string name;
        std::string bytes;
        long time;
    };
    std::vector<File> files;
    for (unsigned i = 0; i < 30; ++i) {
        const bool changed = version == 1 && i % 3 == 0;
        char name[32];
        std::snprintf(name, sizeof name, "src/%c/t%02u.txt", "abc"[i % 3], i);
        files.push_back({name, Text(100 + i * i * 40, i + (changed ? 500 : 0)), changed ? kLaterTime : kTreeTime});
    }
    for (unsigned k = 0; k < 3; ++k) {
        const bool changed = version == 1 && k == 1;
        files.push_back({"src/n/noise" + std::to_string(k) + ".bin", Noise(760000, k + (changed ? 50 : 0)),
                         changed ? kLaterTime : kTreeTime});
    }
    files.push_back({"src/big.txt", Text(1500000, 99), kTreeTime});
    files.push_back({"src/c/empty.txt", "", kTreeTime});
    files.push_back({"src/c/deep/one.txt", "x", kTreeTime});
    if (version == 1)
        for (unsigned k = 0; k < 4; ++k) files.push_back({"src/e/new" + std::to_string(k) + ".txt", Text(900 * k + 5, k), kLaterTime});
    for (const File& f : files) Write(root / f.name, f.bytes);
    fs::create_directories(root / "src/d");
    for (const File& f : files) SetTime(root / f.name, f.time);
    StampFolders(root / "src");
}

engine::FileList ListOf(const std::string& folder) {
    engine::FileList files;
    engine::BuildFileList(files, folder, "*.*", true, engine::kListFiles);
    return files;
}

// What a run left and showed.
struct Outcome {
    bool result = false;
    bool cancelled = false;
    std::vector<std::string> notAdded;
    std::vector<std::string> events;
    // Every file and folder below the run's folder afterwards: bytes and time of a file.
    std::map<std::string, std::string> files;
};

void ExpectSame(const Outcome& one, const Outcome& many, const std::string& what) {
    EXPECT_EQ(one.result, many.result) << what;
    EXPECT_EQ(one.cancelled, many.cancelled) << what;
    EXPECT_EQ(one.notAdded, many.notAdded) << what;
    // The first difference is the telling one; whole logs would bury it.
    const std::size_t common = std::min(one.events.size(), many.events.size());
    std::size_t at = 0;
    while (at < common && one.events[at] == many.events[at]) ++at;
    EXPECT_TRUE(at == common && one.events.size() == many.events.size())
        << what << ": event " << at << " of " << one.events.size() << " / " << many.events.size() << " is\n  "
        << (at < one.events.size() ? one.events[at] : "(none)") << "\nwith one thread, and\n  "
        << (at < many.events.size() ? many.events[at] : "(none)");
    std::vector<std::string> differing;
    for (const auto& [name, bytes] : one.files) {
        const auto other = many.files.find(name);
        if (other == many.files.end()) differing.push_back(name + " (only with one thread)");
        else if (other->second != bytes) differing.push_back(name);
    }
    for (const auto& [name, bytes] : many.files)
        if (!one.files.count(name)) differing.push_back(name + " (only with more threads)");
    EXPECT_TRUE(differing.empty()) << what << ": " << ::testing::PrintToString(differing);
}

// One piece of work: what its folder holds before, and what it does there (the
// folder being the current one, the engine given its threads), with the answer
// it gives to every question.
struct Work {
    std::string name;
    std::function<void(const fs::path& folder)> setUp;
    std::function<bool(engine::TZipFile& zip)> act;
    int answer = IDYES;
    bool cancelled = false;  // also cancelled at random moments
    // What the run on one thread must show (a part of a box's text, or of what
    // it did not add), so that the failure the case is about is known to have happened.
    std::string shows;
};

void PrintTo(const Work& work, std::ostream* out) { *out << work.name; }

class SameWork : public ::testing::TestWithParam<Work> {
protected:
    // The work done in a fresh folder (the same path every time, as status
    // texts name it) on `threads` threads, cancelled at the `cancelAt`-th gauge
    // report (0: never).
    Outcome Run(unsigned threads, long cancelAt = 0) {
        const Work& work = GetParam();
        const fs::path folder = fs::path(scratch_.path()) / "run";
        fs::remove_all(folder);
        fs::create_directories(folder / "tmp");
        work.setUp(folder);
        // What the work writes is told from what it found by the time.
        if (fs::exists(folder / "a.zip")) SetTime(folder / "a.zip", kTreeTime - 7);
        const long started = static_cast<long>(::time(nullptr)) - 1;
        Outcome outcome;
        {
            const fs::path before = fs::current_path();
            fs::current_path(folder);
            const char* oldTmp = std::getenv("TMPDIR");
            const std::string keptTmp = oldTmp ? oldTmp : "";
            ::setenv("TMPDIR", (folder / "tmp").c_str(), 1);
            engine::TZipFile zip;
            zip.Threads = threads;
            Watch watch(zip, outcome.events, work.answer, cancelAt);
            outcome.result = work.act(zip);
            outcome.cancelled = zip.Cancel;
            outcome.notAdded = zip.NotAdded;
            zip.Close();
            platform::faults::Reset();
            if (oldTmp) ::setenv("TMPDIR", keptTmp.c_str(), 1);
            else ::unsetenv("TMPDIR");
            fs::current_path(before);
            ticks_ = watch.Ticks();
            lastReports_ = watch.LastReports();
        }
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string name = fs::relative(e.path(), folder).string();
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            const std::string time = st.st_mtime >= started ? "written" : std::to_string(st.st_mtime);
            outcome.files[name] = e.is_directory() ? std::string("folder") : time + " " + Read(e.path());
        }
        return outcome;
    }
    // The gauge reports of the last run.
    long ticks_ = 0;
    // Those of them that were an entry's last gauge report (100 %).
    std::vector<long> lastReports_;

private:
    // Records every report and box of an engine while it lives, answering each
    // question with `answer` (a box without that button with its first).
    class Watch {
    public:
        Watch(engine::TZipFile& zip, std::vector<std::string>& events, int answer, long cancelAt)
            : zip_(zip), events_(events), cancelAt_(cancelAt), thread_(std::this_thread::get_id()) {
            zip.OnStatusMessage = [this](engine::TZipFile*, const std::string& text) { Event("status " + text); };
            zip.OnProgress = [this](engine::TZipFile*, std::uint16_t p) { Tick("gauge " + std::to_string(p)); };
            zip.OnOVerallProgress = [this](engine::TZipFile*, std::uint16_t p) { Tick("overall " + std::to_string(p)); };
            previousBox_ = platform::SetMessageBoxHook([this, answer](const platform::MessageBoxRequest& r) {
                const unsigned buttons = r.type & MB_BUTTONS_MASK;
                const bool yesNo = buttons == MB_YESNO || buttons == MB_YESNOCANCEL;
                const int given = buttons == MB_OK                             ? IDOK
                                  : yesNo && (answer == IDYES || answer == IDNO) ? answer
                                  : buttons == MB_YESNOCANCEL && answer == IDCANCEL ? IDCANCEL
                                  : yesNo                                        ? IDYES
                                  : buttons == MB_RETRYCANCEL                    ? IDRETRY
                                                                                 : IDOK;
                Event("box " + r.caption + " [" + std::to_string(r.type) + "] " + r.text + " -> " + std::to_string(given));
                return given;
            });
            previousPassword_ = platform::SetPasswordHook([this](const platform::PasswordRequest&) {
                Event("password asked");
                return std::optional<std::string>();
            });
        }
        ~Watch() {
            platform::SetMessageBoxHook(previousBox_);
            platform::SetPasswordHook(previousPassword_);
        }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        long Ticks() const { return ticks_; }
        const std::vector<long>& LastReports() const { return lastReports_; }

    private:
        void Event(std::string text) {
            if (std::this_thread::get_id() != thread_) {
                ADD_FAILURE() << "reported on another thread: " << text;
                text = "(on another thread) " + text;
            }
            events_.push_back(std::move(text));
        }
        void Tick(std::string text) {
            if (text == "gauge 100") lastReports_.push_back(ticks_ + 1);
            Event(std::move(text));
            if (++ticks_ == cancelAt_) {
                zip_.Cancel = true;
                events_.push_back("cancel");
            }
        }

        engine::TZipFile& zip_;
        std::vector<std::string>& events_;
        long cancelAt_;
        long ticks_ = 0;
        std::vector<long> lastReports_;
        std::thread::id thread_;
        platform::MessageBoxHook previousBox_;
        platform::PasswordHook previousPassword_;
    };

    test_support::ScratchDir scratch_;
};

TEST_P(SameWork, AsOnOneThread) {
    const Outcome one = Run(1);
    ASSERT_FALSE(one.events.empty()) << "the work showed nothing";
    const std::string& shows = GetParam().shows;
    auto has = [&](const std::vector<std::string>& texts) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& e) { return e.find(shows) != std::string::npos; });
    };
    if (!shows.empty()) {
        EXPECT_TRUE(has(one.events) || has(one.notAdded)) << "nothing showed \"" << shows << "\"";
    }
    for (unsigned threads : kThreadCounts) ExpectSame(one, Run(threads), std::to_string(threads) + " threads");
}

// The cases that are also cancelled.
class CancelledWork : public SameWork {};

TEST_P(CancelledWork, AtRandomMomentsAsOnOneThread) {
    Run(1);
    const long ticks = ticks_;
    ASSERT_GT(ticks, 2) << "too few reports to cancel at";
    ASSERT_FALSE(lastReports_.empty()) << "no entry reported its end";
    // Any report, and an entry's last: its data came out whole before the cancel.
    std::mt19937 random(kCancelSeed);
    std::vector<long> moments;
    for (int k = 0; k < kCancelsPerCase; ++k) moments.push_back(std::uniform_int_distribution<long>(1, ticks)(random));
    const std::vector<long> lastReports = lastReports_;
    for (int k = 0; k < kCancelsAtAnEnd; ++k)
        moments.push_back(lastReports[std::uniform_int_distribution<std::size_t>(0, lastReports.size() - 1)(random)]);
    for (const long at : moments) {
        const Outcome one = Run(1, at);
        EXPECT_TRUE(one.cancelled);
        for (unsigned threads : kThreadCounts)
            ExpectSame(one, Run(threads, at),
                       std::to_string(threads) + " threads, cancelled at report " + std::to_string(at) + " of " +
                           std::to_string(ticks));
    }
}

// Archives the cases start from, made once on one thread.
std::string ArchiveOf(int version, const std::string& password = "", int level = 6) {
    static std::map<std::string, std::string> made;
    const std::string key = std::to_string(version) + "/" + password + "/" + std::to_string(level);
    if (auto found = made.find(key); found != made.end()) return found->second;
    test_support::ScratchDir dir;
    MakeTree(dir.path(), version);
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    {
        engine::TZipFile zip;
        EXPECT_TRUE(zip.CreateNew("a.zip"));
        zip.CompressionLevel = static_cast<std::uint8_t>(level);
        engine::FileList files = ListOf("src");
        EXPECT_TRUE(zip.AddFiles(files, false, false, true, true, false, false, password));
        zip.Close();
    }
    fs::current_path(before);
    return made[key] = Read(fs::path(dir.path()) / "a.zip");
}

// The version-0 archive with a byte of two members' data changed: a text's
// deflated stream and a stored noise file, which then fail their CRC or stream.
std::string DamagedArchive() {
    std::string bytes = ArchiveOf(0);
    test_support::ScratchDir dir;
    Write(dir.file("a.zip"), bytes);
    engine::TZipFile zip;
    EXPECT_TRUE(zip.Open(dir.file("a.zip")));
    for (std::size_t i = 0; i < zip.Count(); ++i) {
        const std::string_view name = zip.Catalogue[i].StoredName();
        if (name != "src/a/t27.txt" && name != "src/n/noise1.bin") continue;
        const auto& c = zip.Catalogue[i].Central;
        const std::size_t local = c.localHeaderOffset;
        const std::size_t data = local + 30 + (static_cast<unsigned char>(bytes[local + 26]) | static_cast<unsigned char>(bytes[local + 27]) << 8) +
                                 (static_cast<unsigned char>(bytes[local + 28]) | static_cast<unsigned char>(bytes[local + 29]) << 8);
        bytes[data + c.compressedSize / 2] ^= 0x5A;
    }
    return bytes;
}

void Place(const fs::path& folder, const std::string& archive) { Write(folder / "a.zip", archive); }

bool AddTree(engine::TZipFile& zip, bool update, bool freshen, const std::function<void()>& afterListing = {}) {
    if (!fs::exists("a.zip") && !zip.CreateNew("a.zip")) return false;
    zip.Close();
    if (!zip.Open("a.zip")) return false;
    zip.CompressionLevel = 6;
    engine::FileList files = ListOf("src");
    if (afterListing) afterListing();
    StampFolders("src");
    return zip.AddFiles(files, false, freshen, !update && !freshen, true, update, false, "");
}

bool Open(engine::TZipFile& zip) { return zip.Open("a.zip") && zip.IsOpen; }

bool TestAll(engine::TZipFile& zip) {
    if (!Open(zip)) return false;
    engine::ExtractWorkList list;
    for (std::size_t i = 0; i < zip.Count(); ++i) list.push_back({"", i, ""});
    std::string password;
    return zip.ExtractList(nullptr, list, password, 255, true);
}

bool ExtractAll(engine::TZipFile& zip) {
    if (!Open(zip)) return false;
    std::string password;
    return zip.ExtractMatching(nullptr, (fs::current_path() / "out").string(), "", "*.*", 1, password, 255);
}

// Files in the way of an extraction: one to replace (or keep), one folder where a file goes.
void FilesInTheWay(const fs::path& folder) {
    Write(folder / "out/src/b/t01.txt", "older bytes");
    SetTime(folder / "out/src/b/t01.txt", kTreeTime - 86400);
    fs::create_directories(folder / "out/src/c/t05.txt/inside");
    SetTime(folder / "out/src/c/t05.txt", kTreeTime - 86400);  // the question shows it
}

const Work kWorks[] = {
    {"AddANewArchive", [](const fs::path& f) { MakeTree(f, 0); },
     [](engine::TZipFile& zip) { return AddTree(zip, false, false); }, IDYES, true, ""},
    {"AddFilesThatChangedAfterListing", [](const fs::path& f) { MakeTree(f, 0); },
     [](engine::TZipFile& zip) {
         return AddTree(zip, false, false, [] {
             fs::remove("src/a/t03.txt");
             Write("src/b/t04.txt", Text(33333, 4444));
             SetTime("src/b/t04.txt", kTreeTime);
             fs::remove("src/n/noise0.bin");
             fs::create_directories("src/n/noise0.bin");
         });
     },
     IDYES, false, "Cannot read file, not added : src/a/t03.txt"},
    {"UpdateAnArchive",
     [](const fs::path& f) {
         MakeTree(f, 1);
         Place(f, ArchiveOf(0));
     },
     [](engine::TZipFile& zip) { return AddTree(zip, true, false); }, IDYES, true, ""},
    {"FreshenAnArchive",
     [](const fs::path& f) {
         MakeTree(f, 1);
         Place(f, ArchiveOf(0));
     },
     [](engine::TZipFile& zip) { return AddTree(zip, false, true); }, IDYES, false, ""},
    {"AddOntoADiskThatFills",
     [](const fs::path& f) {
         MakeTree(f, 1);
         Place(f, ArchiveOf(0));
     },
     [](engine::TZipFile& zip) {
         platform::faults::FailWritesFrom(60);
         return AddTree(zip, true, false);
     },
     IDYES, false, "Temporary Disk full !"},
    {"RecompressAtAnotherLevel", [](const fs::path& f) { Place(f, ArchiveOf(0)); },
     [](engine::TZipFile& zip) { return Open(zip) && zip.Recompress("", "", 1); }, IDYES, true, ""},
    {"RecompressAwayAPassword", [](const fs::path& f) { Place(f, ArchiveOf(0, "old")); },
     [](engine::TZipFile& zip) { return Open(zip) && zip.Recompress("old", "", 3); }, IDYES, false, ""},
    {"RecompressWithTheWrongPassword", [](const fs::path& f) { Place(f, ArchiveOf(0, "old")); },
     [](engine::TZipFile& zip) { return Open(zip) && zip.Recompress("wrong", "", 3); },
     IDYES, false, "CRC error !"},
    {"RecompressADamagedArchive", [](const fs::path& f) { Place(f, DamagedArchive()); },
     [](engine::TZipFile& zip) { return Open(zip) && zip.Recompress("", "", 6); },
     IDYES, false, "CRC error !"},
    {"TestASoundArchive", [](const fs::path& f) { Place(f, ArchiveOf(1)); }, TestAll, IDYES, true, ""},
    {"TestADamagedArchiveGoingOn", [](const fs::path& f) { Place(f, DamagedArchive()); }, TestAll, IDNO, false,
     "Crc mismatch"},
    {"TestADamagedArchiveStopping", [](const fs::path& f) { Place(f, DamagedArchive()); }, TestAll, IDYES, false,
     "The compressed data is invalid"},
    {"TestWithTheWrongPassword", [](const fs::path& f) { Place(f, ArchiveOf(0, "old")); },
     [](engine::TZipFile& zip) {
         if (!Open(zip)) return false;
         engine::ExtractWorkList list;
         for (std::size_t i = 0; i < zip.Count(); ++i) list.push_back({"", i, ""});
         std::string password = "wrong";
         return zip.ExtractList(nullptr, list, password, 255, true);
     },
     IDNO, false, "Wrong password for"},
    {"ExtractReplacingWhatIsInTheWay",
     [](const fs::path& f) {
         Place(f, ArchiveOf(1));
         FilesInTheWay(f);
     },
     ExtractAll, IDYES, true, "Replace file"},
    {"ExtractKeepingWhatIsInTheWay",
     [](const fs::path& f) {
         Place(f, ArchiveOf(1));
         FilesInTheWay(f);
     },
     ExtractAll, IDNO, false, "Replace file"},
    {"ExtractADamagedArchive", [](const fs::path& f) { Place(f, DamagedArchive()); }, ExtractAll, IDNO, false,
     "Crc mismatch"},
    {"ExtractOntoADiskThatFills", [](const fs::path& f) { Place(f, ArchiveOf(1)); },
     [](engine::TZipFile& zip) {
         platform::faults::FailWritesFrom(45);
         return ExtractAll(zip);
     },
     IDNO, false, "The target disk is full"},
};

std::vector<Work> Cancellable() {
    std::vector<Work> works;
    for (const Work& work : kWorks)
        if (work.cancelled) works.push_back(work);
    return works;
}

std::string NameOf(const ::testing::TestParamInfo<Work>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Threads, SameWork, ::testing::ValuesIn(kWorks), NameOf);
INSTANTIATE_TEST_SUITE_P(Threads, CancelledWork, ::testing::ValuesIn(Cancellable()), NameOf);

}  // namespace

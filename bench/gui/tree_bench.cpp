// Time to fill and expand the archive tree from a 20,000-entry catalogue
// (about 200 directories over three levels), offscreen.
#include "TzipViewer.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

class NameList : public ArchiveCatalog {
public:
    explicit NameList(std::vector<std::string> names) : names_(std::move(names)) {}
    bool Open(const std::string&) override { return true; }
    void Close() override {}
    int Count() const override { return static_cast<int>(names_.size()); }
    std::string EntryName(int i) const override { return names_[static_cast<size_t>(i)]; }
    void SetEvents(ArchiveEvents*) override {}

private:
    std::vector<std::string> names_;
};

std::vector<std::string> Names(int n) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        names.push_back("PROJECT\\MODULE" + std::to_string((i * 7919) % 20) + "\\SUB" + std::to_string(i % 10) +
                        "\\FILE" + std::to_string(i) + ".TXT");
    return names;
}

void BM_ReadFileNames(benchmark::State& state) {
    TzipViewer tree;
    tree.resize(400, 600);
    tree.show();
    tree.SetZipFile(std::make_unique<NameList>(Names(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        tree.ReadFileNames();
        benchmark::DoNotOptimize(tree.ItemCount());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ReadFileNames)->Arg(20000)->Arg(65000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

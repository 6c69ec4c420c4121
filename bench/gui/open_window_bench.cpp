// Time from OpenArchiveWindow to a filled, expanded and laid-out archive tree for
// a real archive made by Info-ZIP zip (20,000 entries, or --entries=N), offscreen,
// beside the time `unzip -l` takes to list the same archive.
#include "TMDIChild.h"
#include "TMainForm.h"
#include "TZipFileEngine.h"
#include "TarvoSettings.h"
#include "TzipViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QTemporaryDir* workDir = nullptr;
QString archivePath;
int entries = 20000;

// Directories over two levels, 100 small files in each.
bool MakeArchive() {
    const QString root = workDir->filePath(QStringLiteral("tree"));
    for (int d = 0; d < entries / 100; ++d) {
        const QString dir = root + QStringLiteral("/module%1/part%2").arg(d % 20).arg(d / 20);
        QDir().mkpath(dir);
        for (int f = 0; f < 100; ++f) {
            QFile file(dir + QStringLiteral("/file%1.txt").arg(f));
            if (!file.open(QIODevice::WriteOnly)) return false;
            file.write(QByteArray::number(d * 100 + f));
        }
    }
    archivePath = workDir->filePath(QStringLiteral("big.zip"));
    QProcess zip;
    zip.setWorkingDirectory(root);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archivePath, QStringLiteral(".")});
    return zip.waitForFinished(300000) && zip.exitCode() == 0;
}

void BM_OpenArchiveWindow(benchmark::State& state) {
    InstallZipFileEngine();
    TMainForm form;
    form.resize(900, 700);
    form.show();
    QCoreApplication::processEvents();
    int items = 0;
    for (auto _ : state) {
        TMDIChild* window = form.OpenArchiveWindow(archivePath, false, 0);
        if (!window) {
            state.SkipWithError("the archive did not open");
            break;
        }
        QCoreApplication::processEvents();  // the tree's layout runs here
        items = window->ZipTree()->ItemCount();
        state.PauseTiming();
        delete window->parentWidget();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_OpenArchiveWindow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_UnzipList(benchmark::State& state) {
    for (auto _ : state) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), archivePath});
        unzip.waitForFinished(60000);
        benchmark::DoNotOptimize(unzip.readAllStandardOutput().size());
    }
}
BENCHMARK(BM_UnzipList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--entries=", 10) == 0) {
            entries = std::atoi(argv[i] + 10);
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    QTemporaryDir dir;
    workDir = &dir;
    if (!MakeArchive()) {
        std::fprintf(stderr, "could not make the archive with zip\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

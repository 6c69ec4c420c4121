// Filtering and sorting the archive window's views of a 100,000-entry archive
// (or --entries=N), offscreen, beside the time `unzip -l` takes to list the
// same archive in the same rounds. The filter is timed from a keystroke to the
// narrowed tree and details view, laid out; sorting from a click on a header's
// column to the table in its new order.
#include "ArchiveDetailsModel.h"
#include "ArchiveDetailsView.h"
#include "TMDIChild.h"
#include "TMainForm.h"
#include "TZipFileEngine.h"
#include "TarvoSettings.h"
#include "TzipViewer.h"

#include "support/interleaved_rounds.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kTargetSeconds = 0.2;

// Python's zipfile writes the archive: 100 folders of two levels, files of
// sizes that differ, so that sorting by size has work to do.
bool MakeArchive(const QString& path, int entries) {
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "n = int(sys.argv[2])\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
        "    for i in range(n):\n"
        "        name = 'module%d/part%d/file%d.txt' % (i % 20, (i // 20) % 5, i)\n"
        "        z.writestr(name, b'x' * ((i * 7919) % 97))\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, QString::number(entries)});
    return python.waitForFinished(600000) && python.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int entries = 100000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--entries=", 10) == 0) entries = std::atoi(argv[i] + 10);
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("views.zip"));
    if (!MakeArchive(archive, entries)) {
        std::fprintf(stderr, "could not make the archive with python3\n");
        return 1;
    }

    InstallZipFileEngine();
    Settings().ArchiveView = 1;  // the details view is filled and filtered too
    TMainForm form;
    form.resize(1200, 800);
    form.show();
    TMDIChild* window = form.OpenArchiveWindow(archive, false, 0);
    if (!window) {
        std::fprintf(stderr, "the archive did not open\n");
        return 1;
    }
    QCoreApplication::processEvents();
    ArchiveDetailsView* details = window->DetailsView();
    ArchiveDetailsModel* model = details->Model();
    QLineEdit* filter = window->FilterField();

    // One keystroke of the filter field, and the views laid out for it.
    auto type = [&](const QString& text) {
        filter->setText(text);
        QCoreApplication::processEvents();
    };
    auto click = [&](int column, Qt::SortOrder order) {
        details->sortByColumn(column, order);
        QCoreApplication::processEvents();
    };
    int shownRows = 0;
    bench::InterleavedRounds rounds;
    const std::size_t narrow = rounds.Add(
        [&] {
            type(QStringLiteral("file123"));
            shownRows = model->rowCount();
        },
        [&] { type(QString()); });
    // A text most names hold: most items change, across every folder.
    const std::size_t broad = rounds.Add([&] { type(QStringLiteral("5")); }, [&] { type(QString()); });
    const std::size_t widen = rounds.Add([&] { type(QString()); }, [&] { type(QStringLiteral("file123")); });
    const std::size_t bySize = rounds.Add([&] { click(ArchiveDetailsModel::Size, Qt::DescendingOrder); },
                                          [&] { click(-1, Qt::AscendingOrder); });
    const std::size_t byName = rounds.Add([&] { click(ArchiveDetailsModel::Name, Qt::AscendingOrder); },
                                          [&] { click(-1, Qt::AscendingOrder); });
    const std::size_t unzip = rounds.Add([&] {
        QProcess lister;
        lister.start(QStringLiteral("unzip"), {QStringLiteral("-l"), archive});
        lister.waitForFinished(120000);
        lister.readAllStandardOutput();
    });
    rounds.Run(9, 5.0);

    std::printf("%d entries (%d rows shown by the filter \"file123\"); medians of interleaved rounds\n",
                model->Entries(), shownRows);
    std::printf("%-34s %10s %16s %8s\n", "", "seconds", "/ unzip -l", "< 0.2 s");
    const struct {
        const char* what;
        std::size_t index;
    } rows[] = {{"filter: narrow to \"file123\"", narrow},
                {"filter: narrow to \"5\"", broad},
                {"filter: cleared again", widen},
                {"sort by size (descending)", bySize},
                {"sort by name", byName},
                {"unzip -l (the peer)", unzip}};
    bool allFast = true;
    for (const auto& row : rows) {
        const double seconds = rounds.MedianSeconds(row.index);
        const bool fast = seconds < kTargetSeconds;
        if (row.index != unzip) allFast = allFast && fast;
        std::printf("%-34s %10.4f %16.3f %8s\n", row.what, seconds, rounds.MedianRatio(row.index, unzip),
                    row.index == unzip ? "" : fast ? "yes" : "NO");
    }
    return allFast ? 0 : 2;
}

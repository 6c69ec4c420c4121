/*
 * Forwards list building to the engine and turns its progress texts into status texts for one
 * shared sink.
 */
#include "FileLists.h"

namespace {

StatusSink& Sink() {
    static StatusSink sink;
    return sink;
}

}  // namespace

void SetStatusSink(StatusSink sink) { Sink() = std::move(sink); }

void ShowStatus(const QString& text) {
    // Calling an empty std::function throws, so a text without a sink is dropped here.
    if (Sink()) Sink()(text);
}

void BuildFileList(engine::FileList& list, const QString& directory, const QString& mask, bool recurse,
                   std::uint8_t attributes, const engine::ListRule& rule) {
    engine::BuildFileList(list, directory.toStdString(), mask.toStdString(), recurse, attributes,
                          [](const std::string& text) { ShowStatus(QString::fromStdString(text)); }, rule);
}

// The real engine behind an archive window, for the tests that look at its state.
#pragma once

#include "TMDIChild.h"
#include "TZipFileEngine.h"

inline engine::TZipFile* RealZip(const TMDIChild& window) {
    auto* real = dynamic_cast<TZipFileEngine*>(window.Engine());
    return real ? &real->ZipFile() : nullptr;
}

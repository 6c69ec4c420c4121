#include "NameFilter.h"

NameFilter::NameFilter(const QString& text) {
    for (const QString& piece : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty()) continue;
        const bool mask = trimmed.contains(QLatin1Char('*')) || trimmed.contains(QLatin1Char('?'));
        parts_.append({Fold(trimmed), mask});
    }
}

bool NameFilter::MatchesFolded(const QString& folded) const {
    if (parts_.isEmpty()) return true;
    for (const Part& part : parts_) {
        if (part.mask ? MaskMatches(part.text, folded) : folded.contains(part.text)) return true;
    }
    return false;
}

// "*" stands for any run of characters, "?" for one; the whole name must match.
// After a "*" a failed attempt resumes one character further on, which keeps
// the work linear in the name for each star.
bool NameFilter::MaskMatches(QStringView mask, QStringView name) {
    qsizetype m = 0, n = 0, starAt = -1, resumeAt = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == QLatin1Char('?') || (mask[m] != QLatin1Char('*') && mask[m] == name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starAt = m++;
            resumeAt = n;
        } else if (starAt >= 0) {
            m = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == QLatin1Char('*')) ++m;
    return m == mask.size();
}

// What the filter field of the archive window lets through: names that hold
// the typed text, or, when it has a "*" or "?", names that match it as a
// mask; several masks or texts are separated by ";". Letters of any case
// match, in every script.
#pragma once

#include <QString>
#include <QStringList>

class NameFilter {
public:
    NameFilter() = default;
    explicit NameFilter(const QString& text);

    // True when the filter lets every name through (an empty or blank text).
    bool IsEmpty() const { return parts_.isEmpty(); }
    bool Matches(const QString& name) const { return IsEmpty() || MatchesFolded(Fold(name)); }
    // For a name already folded with Fold (lists that fold their names once).
    bool MatchesFolded(const QString& folded) const;

    static QString Fold(const QString& name) { return name.toCaseFolded(); }

private:
    struct Part {
        QString text;  // folded
        bool mask = false;
    };
    static bool MaskMatches(QStringView mask, QStringView name);

    QList<Part> parts_;
};

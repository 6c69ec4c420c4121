// Passwords of encrypted entries: asked when needed (without echo), checked
// against the entry's encryption header, kept for the next entry while it
// opens them, and wiped when no longer needed.
#pragma once

#include <string>

#include "sfx/zip_layout.h"

namespace sfx {

// Whether `password` decrypts the entry's 12-byte header to its check byte (the
// high byte of the CRC, or of the time when sizes follow the data). A wrong
// password passes with a chance of 1 in 256; the CRC catches it then.
bool PasswordOpens(ByteSource& source, const Entry& entry, const std::string& password);

class PasswordBook {
public:
    PasswordBook() = default;
    ~PasswordBook();
    PasswordBook(const PasswordBook&) = delete;
    PasswordBook& operator=(const PasswordBook&) = delete;

    // The password for an encrypted entry: the one that opened the last entry
    // if it opens this one, else the user's answer (three tries). Nothing when
    // the user gives none; once the input has ended nobody is asked again.
    // The text stays valid until the next call.
    const std::string* For(ByteSource& source, const Entry& entry, const std::string& shownName);

private:
    std::string known_;
    bool haveKnown_ = false;
    bool inputEnded_ = false;
};

// Overwrites the text's characters before it is released.
void Wipe(std::string& secret);

}  // namespace sfx

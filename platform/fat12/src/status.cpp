#include "platform/fat12/status.h"

namespace platform::fat12 {

std::string describe(Status status) {
    switch (status) {
        case Status::Ok: return "ok";
        case Status::NotFound: return "file not found";
        case Status::PathNotFound: return "path not found";
        case Status::Exists: return "name already exists";
        case Status::InvalidName: return "invalid file name";
        case Status::DirectoryFull: return "root directory full";
        case Status::DiskFull: return "diskette full";
        case Status::NotEmpty: return "directory not empty";
        case Status::IsDirectory: return "is a directory";
        case Status::NotDirectory: return "not a directory";
        case Status::AccessDenied: return "access denied";
        case Status::WriteProtected: return "diskette write-protected";
        case Status::IoError: return "sector read or write failed";
        case Status::Damaged: return "diskette file system damaged";
    }
    return "unknown error";
}

}  // namespace platform::fat12

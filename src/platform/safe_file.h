#pragma once
// Writing a file whole or not at all, for the writers below Qt (libsndfile,
// the command line); Qt's own writers use QSaveFile, which does the same.
// The content goes to a new file in the target's folder, which replaces the
// target only once it is complete and on the disk. Until then the target
// stays byte for byte as it was, and a failure or an abandoned write leaves
// no file behind.
//     SafeFile out(path);
//     if (!out.open()) return false;
//     ... write the whole content to out.temporary() ...
//     return out.commit();
#include <filesystem>
#include <string>

class SafeFile {
public:
    explicit SafeFile(std::filesystem::path target);
    ~SafeFile();  // removes the temporary file unless it was committed
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Creates the temporary file, empty, beside the target (beside the file
    // a link points to). Fails when the folder can't take a new file, or when
    // the target exists and is read-only: it stays protected.
    bool open();
    // Where to write the content between open() and commit().
    const std::filesystem::path& temporary() const { return temporary_; }
    // Puts the temporary file on the disk and renames it over the target, in
    // one step: a reader sees the old file or the new one, never a part. On
    // failure the temporary file is removed and the target kept.
    bool commit();
    // Why open() or commit() failed (English, for tests and developers).
    const std::string& error() const { return error_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::string error_;
    bool committed_ = false;
};

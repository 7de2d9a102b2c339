// The kernel's notice that a file has changed (inotify). The file's folder
// is watched, not the file, because editors save in many ways: over the
// file in place, into a new file renamed over the old one, by deleting it
// and making it again; all of them show in the folder under the file's
// name. A file reached through a symbolic link is watched in its target's
// folder too, and the target is looked up again after every change, so a
// link pointed elsewhere is followed.
//
// Nothing is polled: the descriptor becomes readable when something came,
// and the caller waits on it with the rest of its input.
#pragma once
#include <string>
#include <vector>

class FileWatch {
public:
    // Watches path from now on; trouble() says why when it cannot.
    explicit FileWatch(const std::string& path);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& trouble() const { return trouble_; }
    // Readable when an event has come; -1 when the watch could not be made.
    int descriptor() const { return fd_; }

    // Reads every event that has come, without waiting; true when one of
    // them was about the file.
    bool take_events();
    // After a change: waits until the file has been left alone for
    // settle_ms (a burst of saves, a file still being written), so that it
    // is read once, whole, after the last of them. When the last thing seen
    // was a save finished (the file closed after writing, or renamed into
    // place) a few milliseconds of quiet are enough. A file written without
    // pause for longer than most_ms is read then all the same.
    void settle(int settle_ms, int most_ms = 1000);

private:
    struct Watched {
        int wd;
        std::string name;  // the file's name in the watched folder
    };
    void watch_folder_of(const std::string& path);
    void follow_link();

    int fd_ = -1;
    std::string path_;
    std::string trouble_;
    std::vector<Watched> watched_;
    bool save_finished_ = false;  // the file's last event ended a save
};

// SPDX-License-Identifier: GPL-3.0-or-later
// SaveQueue: saves pictures on a thread of its own, in the order given, while
// the caller decodes the next ones. Up to a few decoded pictures wait, so that
// neither side stalls on the other's every step.
#pragma once

#include "export/safesave.h"
#include "picture/errors.h"
#include "picture/surface.h"

#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillamet::cli {

// An error as the exporter reports it: naming the file (path, unless the
// message names it already) and the system's reason where there is one.
std::string failureText(const std::string &path, const Exception &error);

class SaveQueue {
public:
    // Saves into folder, never replacing the file options.keep names.
    SaveQueue(const SaveFolder &folder, bool png, const SaveOptions &options);
    ~SaveQueue();  // waits for every picture handed in
    SaveQueue(const SaveQueue &) = delete;
    SaveQueue &operator=(const SaveQueue &) = delete;

    // A surface to decode into: one whose save has finished, or a new one.
    TBitmap spare();
    // Hands in a picture to save as the folder's entry name, shown as path;
    // waits while the queue is full.
    void push(TBitmap picture, std::string name, std::string path);
    // Waits until every picture handed in has been saved or has failed.
    void finish();
    // The messages of the saves that failed since the last call, in order,
    // one for each file, naming it and the system's reason.
    std::vector<std::string> takeErrors();

private:
    struct Item {
        TBitmap picture;
        std::string name, path;
    };
    static constexpr std::size_t kDepth = 4;

    // SIGINT, SIGTERM and SIGHUP blocked in the calling thread while the queue
    // lives, so that they reach the saving thread: their handler then runs
    // between that thread's own steps and finds every temporary name it made.
    class SignalsToTheSaver {
    public:
        SignalsToTheSaver();
        ~SignalsToTheSaver();
        SignalsToTheSaver(const SignalsToTheSaver &) = delete;
        SignalsToTheSaver &operator=(const SignalsToTheSaver &) = delete;
        static void takeThem();  // in the saving thread

    private:
        sigset_t previous_;
    };

    void work();
    void save(const Item &item) const;

    const SaveFolder &folder_;
    const bool png_;
    const SaveOptions options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> waiting_;
    std::vector<TBitmap> spares_;
    std::vector<std::string> errors_;
    bool busy_ = false;
    bool closing_ = false;
    SignalsToTheSaver signals_;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace quillamet::cli
